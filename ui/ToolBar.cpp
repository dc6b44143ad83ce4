/*
 * Lays out tool buttons by their index among the bar's ToolButton children. Buttons() filters
 * Children() on every call, Index() searches that list for this button, and ButtonBounds turns an
 * index into a fixed-size slot along the bar's orientation, so PlacedBounds follows the children's
 * current order. Each setter notifies Change::State only when a value really changes.
 */
#include "ui/ToolBar.h"

#include <stdexcept>

namespace qv {

std::vector<ToolButton*> ToolBar::Buttons() const {
  std::vector<ToolButton*> buttons;
  for (Control* child : Children()) {
    if (auto* button = dynamic_cast<ToolButton*>(child)) buttons.push_back(button);
  }
  return buttons;
}

// The list is built anew on each call. Example: index 3 on a bar with two buttons throws "<name>:
// button 3 of 2".
ToolButton& ToolBar::Button(int index) const {
  const std::vector<ToolButton*> buttons = Buttons();
  if (index < 0 || index >= static_cast<int>(buttons.size())) {
    throw std::out_of_range(Name() + ": button " + std::to_string(index) + " of " +
                            std::to_string(buttons.size()));
  }
  return *buttons[static_cast<std::size_t>(index)];
}

void ToolBar::SetOrientation(qv::Orientation orientation) {
  if (orientation_ == orientation) return;
  orientation_ = orientation;
  Notify(Change::State);
}

void ToolBar::SetButtonSize(int width, int height) {
  if (buttonWidth_ == width && buttonHeight_ == height) return;
  buttonWidth_ = width;
  buttonHeight_ = height;
  Notify(Change::State);
}

Bounds ToolBar::ButtonBounds(int index) const {
  // Example: with the default 23x22 buttons, index 2 lies at (0, 44) on a vertical bar and at (46,
  // 0) on a horizontal one.
  if (orientation_ == qv::Orientation::Vertical) return {0, index * buttonHeight_, buttonWidth_, buttonHeight_};
  return {index * buttonWidth_, 0, buttonWidth_, buttonHeight_};
}

void ToolBar::SetImages(ImageList* images) {
  if (images_ == images) return;
  images_ = images;
  Notify(Change::State);
}

ToolButton::ToolButton(ToolBar* bar, std::string name) : Control(bar, std::move(name)) {}

int ToolButton::Index() const {
  const ToolBar* bar = Bar();
  if (bar == nullptr) return -1;
  const std::vector<ToolButton*> buttons = bar->Buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == this) return static_cast<int>(i);
  }
  return -1;
}

Bounds ToolButton::PlacedBounds() const {
  const ToolBar* bar = Bar();
  return bar != nullptr ? bar->ButtonBounds(Index()) : GetBounds();
}

void ToolButton::SetImageIndex(int index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  Notify(Change::State);
}

void ToolButton::SetFlat(bool flat) {
  if (flat_ == flat) return;
  flat_ = flat;
  Notify(Change::State);
}

void ToolButton::Click() {
  if (OnClick) OnClick();
}

}  // namespace qv

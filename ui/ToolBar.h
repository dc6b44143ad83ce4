#pragma once
// A tool bar and its buttons. The buttons are the ToolButton children of the
// bar in creation order; a button's index is its position among them. A
// vertical bar stacks them from the top, each with its icon above or beside
// its caption.
#include <vector>

#include "ui/Control.h"

namespace qv {

class ImageList;
class ToolButton;

enum class Orientation { Horizontal, Vertical };

class ToolBar : public Control {
 public:
  using Control::Control;
  std::vector<ToolButton*> Buttons() const;
  ToolButton& Button(int index) const;  // throws std::out_of_range

  qv::Orientation GetOrientation() const { return orientation_; }
  void SetOrientation(qv::Orientation orientation);
  // The size of every button.
  int ButtonWidth() const { return buttonWidth_; }
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonSize(int width, int height);
  // Where the button at index lies in the bar: stacked from the top of a
  // vertical bar, from the left of a horizontal one, every one ButtonWidth x
  // ButtonHeight.
  qv::Bounds ButtonBounds(int index) const;
  ImageList* Images() const { return images_; }
  void SetImages(ImageList* images);  // not owned

 private:
  qv::Orientation orientation_ = qv::Orientation::Horizontal;
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  ImageList* images_ = nullptr;
};

// A tool bar button: caption, icon, and whether it is drawn flat (the
// resting look) or raised (the active page's button).
class ToolButton : public Control {
 public:
  explicit ToolButton(ToolBar* bar, std::string name = {});
  ToolBar* Bar() const { return dynamic_cast<ToolBar*>(Parent()); }
  int Index() const;  // its position among the bar's buttons; -1 without a bar
  // Where it is drawn: the place its bar gives it (ToolBar::ButtonBounds);
  // its own bounds without a bar.
  qv::Bounds PlacedBounds() const;

  int ImageIndex() const { return imageIndex_; }  // -1: no icon
  void SetImageIndex(int index);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);

  EventHandler OnClick;
  void Click();

 private:
  int imageIndex_ = -1;
  bool flat_ = true;
};

}  // namespace qv

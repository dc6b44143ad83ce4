/*
 * Holds a context menu's commands in order and runs them on request.
 */
#include "ui/PopupMenu.h"

#include <stdexcept>

namespace qv {

int PopupMenu::Add(const std::string& caption, EventHandler onClick) {
  items_.push_back(MenuItem{caption, std::move(onClick), true});
  Notify(Change::Items);
  // Items are never removed here, so the returned index stays valid.
  return static_cast<int>(items_.size()) - 1;
}

MenuItem& PopupMenu::Item(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    throw std::out_of_range(Name() + ": menu item " + std::to_string(index));
  }
  return items_[static_cast<std::size_t>(index)];
}

void PopupMenu::SetItemEnabled(int index, bool enabled) {
  MenuItem& item = Item(index);
  if (item.enabled == enabled) return;
  item.enabled = enabled;
  // Notifies only on a real change, naming the item.
  Notify(Change::Items, index);
}

void PopupMenu::Click(int index) {
  // A copy: the command may change the menu.
  const MenuItem item = Item(index);
  if (item.enabled && item.onClick) item.onClick();
}

void PopupMenu::Click(const std::string& caption) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // The first item with that exact caption wins.
    if (items_[i].caption == caption) {
      Click(static_cast<int>(i));
      return;
    }
  }
  throw std::invalid_argument(Name() + " has no command \"" + caption + "\"");
}

}  // namespace qv

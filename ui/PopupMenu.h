#pragma once
// A context menu: commands with captions, shown by the binding where the
// user right-clicks a control that names this menu.
#include <string>
#include <vector>

#include "ui/Control.h"

namespace qv {

struct MenuItem {
  std::string caption;
  EventHandler onClick;
  bool enabled = true;
};

class PopupMenu : public Control {
 public:
  using Control::Control;
  int Add(const std::string& caption, EventHandler onClick);  // returns its index
  const std::vector<MenuItem>& Items() const { return items_; }
  MenuItem& Item(int index);  // throws std::out_of_range
  void SetItemEnabled(int index, bool enabled);
  // Runs before the menu is shown, so its commands can enable themselves
  // for what was clicked.
  EventHandler OnPopup;
  void Popup() {
    if (OnPopup) OnPopup();
  }
  // Runs the command at index, as choosing it does (nothing when disabled).
  void Click(int index);
  // The command whose caption equals caption exactly, as choosing it does;
  // throws std::invalid_argument when there is none.
  void Click(const std::string& caption);

 private:
  std::vector<MenuItem> items_;
};

}  // namespace qv

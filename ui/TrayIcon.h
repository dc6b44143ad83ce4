#pragma once
// The notification-area icon of a form: its picture and hint, shown while
// Visible. When MinimizeToTray is set the binding hides the form instead of
// minimising it to the task bar, and a click on the icon brings it back
// (OnClick runs after that).
#include "ui/Control.h"
#include "ui/Graphics.h"

namespace qv {

class TrayIcon : public Control {
 public:
  // Hidden at first, as forms are.
  explicit TrayIcon(Control* parent, std::string name = {});

  const Bitmap& Icon() const { return icon_; }
  void SetIcon(Bitmap icon);
  bool MinimizeToTray() const { return minimizeToTray_; }
  void SetMinimizeToTray(bool on);

  EventHandler OnClick;
  EventHandler OnDblClick;
  void Click();
  void DoubleClick();

 private:
  Bitmap icon_;
  bool minimizeToTray_ = false;
};

}  // namespace qv

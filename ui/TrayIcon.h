#pragma once
// The notification-area icon of a form: its picture and hint, shown while
// Visible. With MinimizeToTray set, the visible icon takes its form's place
// when the user minimises it: the form is hidden instead (Form::UserMinimize)
// and a click on the icon brings it back.
#include "ui/Control.h"
#include "ui/Graphics.h"

namespace qv {

class Form;

class TrayIcon : public Control {
 public:
  // Hidden at first, as forms are.
  explicit TrayIcon(Control* parent, std::string name = {});

  const Bitmap& Icon() const { return icon_; }
  void SetIcon(Bitmap icon);
  bool MinimizeToTray() const { return minimizeToTray_; }
  void SetMinimizeToTray(bool on);
  // True when minimising the form should hide it here: the icon is in view
  // and set to minimise to the tray.
  bool TakesMinimizedForm() const { return Visible() && minimizeToTray_; }

  // Starting in the tray: on, the icon is shown and the message loop does not
  // show the main form when it starts, so the program runs with only the icon
  // in view; off lets the loop show the main form again. Without a current
  // application only the icon changes.
  void SetStartInTray(bool on);

  // The form the icon belongs to, or null.
  Form* OwnerForm() const;

  EventHandler OnClick;
  EventHandler OnDblClick;
  // The user's click: with MinimizeToTray, first shows the form when it is
  // hidden; then OnClick runs.
  void Click();
  void DoubleClick();

 private:
  Bitmap icon_;
  bool minimizeToTray_ = false;
};

}  // namespace qv

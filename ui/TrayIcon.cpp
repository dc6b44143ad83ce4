#include "ui/TrayIcon.h"

namespace qv {

TrayIcon::TrayIcon(Control* parent, std::string name) : Control(parent, std::move(name)) {
  SetVisible(false);
}

void TrayIcon::SetIcon(Bitmap icon) {
  icon_ = std::move(icon);
  Notify(Change::State);
}

void TrayIcon::SetMinimizeToTray(bool on) {
  if (minimizeToTray_ == on) return;
  minimizeToTray_ = on;
  Notify(Change::State);
}

void TrayIcon::Click() {
  if (OnClick) OnClick();
}

void TrayIcon::DoubleClick() {
  if (OnDblClick) OnDblClick();
}

}  // namespace qv

/*
 * Holds the tray icon's picture and flag as model state, notifying Change::State, and turns clicks
 * into a form restore and the handler calls.
 */
#include "ui/TrayIcon.h"

#include "ui/Application.h"
#include "ui/Form.h"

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

void TrayIcon::SetStartInTray(bool on) {
  // Turning it off leaves the icon visible; only the main form's showing at start-up is restored.
  if (on) SetVisible(true);
  if (Application* app = Application::CurrentOrNull()) app->SetShowMainForm(!on);
}

Form* TrayIcon::OwnerForm() const { return FindOwner<Form>(); }

void TrayIcon::Click() {
  Form* form = OwnerForm();
  if (minimizeToTray_ && form != nullptr && !form->Visible()) form->Show();
  if (OnClick) OnClick();
}

void TrayIcon::DoubleClick() {
  if (OnDblClick) OnDblClick();
}

}  // namespace qv

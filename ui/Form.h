#pragma once
// The framework's form: the base class of every window of the program
// (TRoutinedForm and through it TMainForm, TfmOptions, TfmAddItem, the splash
// window). A form class declares its controls as members, each constructed
// with the form (or a page or group on it) as parent, and puts its behaviour
// in handlers. Showing a form goes through the current Application, which
// creates the native window (Win32) or records it (headless).
#include <string>

#include "ui/Control.h"

namespace qv {

enum class ModalResult { None, Ok, Cancel, Yes, No };

enum class BorderStyle {
  Sizeable,    // a normal window
  Single,      // fixed size, caption with minimise and close
  Dialog,      // fixed size, caption with close only
  ToolWindow,  // small caption, no caption buttons
  None,        // no frame at all (the splash window)
};

enum class FormPosition { Designed, ScreenCenter, OwnerCenter };

class Form : public Control {
 public:
  // owner: the form this one belongs to (modal dialogs centre on it); may be null.
  explicit Form(std::string name, Form* owner = nullptr);
  ~Form() override;

  Form* OwnerForm() const { return owner_; }
  // Before the form is first shown: its window takes its owner then.
  void SetOwnerForm(Form* owner) { owner_ = owner; }

  // The size of the area inside the frame; Bounds() holds the position.
  int ClientWidth() const { return GetBounds().width; }
  int ClientHeight() const { return GetBounds().height; }
  void SetClientSize(int width, int height);

  qv::BorderStyle Border() const { return border_; }
  void SetBorder(qv::BorderStyle style);
  FormPosition Position() const { return position_; }
  void SetPosition(FormPosition position);
  // 255 opaque; below that the window is drawn see-through.
  int AlphaBlend() const { return alpha_; }
  void SetAlphaBlend(int alpha);

  // Forms start hidden (a control's Visible starts true; a form's false).
  void Show();
  void Hide();
  // Shows the form modally and returns when it closes: its ModalResult, or
  // Cancel when it was closed without one. Throws std::logic_error when the
  // form is already shown modally.
  qv::ModalResult ShowModal();
  bool IsModal() const { return modal_; }
  qv::ModalResult GetModalResult() const { return modalResult_; }
  // Setting a result other than None closes a modal form.
  void SetModalResult(qv::ModalResult result);
  // A modal form ends its modal state with Cancel unless a result is set;
  // a modeless one is hidden; the main form ends the application's run.
  void Close();
  // The user minimises the form. A tray icon on it that takes minimised
  // forms (TrayIcon::TakesMinimizedForm) hides the form instead: returns true
  // then, and the window must not stay minimised on the task bar; false lets
  // the window minimise as usual.
  bool UserMinimize();
  // Paints the form at once, without waiting for the message loop.
  void Repaint() { Notify(Change::Repaint); }

  // The control that last took the focus through SetFocus, or null.
  Control* ActiveControl() const { return activeControl_; }

  // Alt+key, as a Windows dialog answers it: the showing, enabled control
  // whose caption marks key with "&" (AcceleratorKey) is clicked (a button,
  // a check or radio box), selected (a page, by its tab) or, for a label,
  // the control it names (Label::FocusControl) takes the focus. When several
  // controls mark the key, nothing is clicked: the focus moves to the next of
  // them after focused (null: ActiveControl()), in the order the controls
  // were made. False when no control marks the key.
  bool DialogChar(char key, const Control* focused = nullptr);

  // Run when the form becomes visible and when it closes.
  EventHandler OnShow;
  EventHandler OnClose;

 private:
  friend class Application;
  friend class Control;
  void SetModal(bool modal) { modal_ = modal; }
  void FocusSet(Control& control) { activeControl_ = &control; }
  void ControlGone(const Control& control) {
    if (activeControl_ == &control) activeControl_ = nullptr;
  }

  Form* owner_;
  qv::BorderStyle border_ = qv::BorderStyle::Sizeable;
  FormPosition position_ = FormPosition::Designed;
  int alpha_ = 255;
  bool modal_ = false;
  qv::ModalResult modalResult_ = qv::ModalResult::None;
  Control* activeControl_ = nullptr;
};

// The key a caption marks with "&", upper-cased; '\0' for none. "&&" is an
// ampersand shown as such.
char AcceleratorKey(const std::string& caption);

}  // namespace qv

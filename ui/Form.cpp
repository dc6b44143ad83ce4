/*
 * A Form is a parentless Control that starts hidden. Its border, position and alpha setters all
 * report Change::State. Show and Close go through the current Application when there is one. Close
 * on a modal form only settles the result for the modal loop and does not hide it. UserMinimize
 * hides the form when a tray icon anywhere below it takes minimised forms.
 */
#include "ui/Form.h"

#include "ui/Application.h"
#include "ui/TrayIcon.h"

namespace qv {

namespace {
// Depth-first over every descendant, so a tray icon inside a page or group counts as well as a
// direct child.
bool HasTrayTakingMinimize(const Control& parent) {
  for (const Control* child : parent.Children()) {
    const auto* tray = dynamic_cast<const TrayIcon*>(child);
    if ((tray != nullptr && tray->TakesMinimizedForm()) || HasTrayTakingMinimize(*child)) return true;
  }
  return false;
}
}  // namespace

Form::Form(std::string name, Form* owner) : Control(nullptr, std::move(name)), owner_(owner) {
  // Control starts visible; no observer can be attached yet, so this only flips the flag.
  SetVisible(false);
}

Form::~Form() = default;

void Form::SetClientSize(int width, int height) {
  SetBounds(GetBounds().left, GetBounds().top, width, height);
}

void Form::SetBorder(qv::BorderStyle style) {
  if (border_ == style) return;
  border_ = style;
  Notify(Change::State);
}

void Form::SetPosition(FormPosition position) {
  if (position_ == position) return;
  position_ = position;
  Notify(Change::State);
}

void Form::SetAlphaBlend(int alpha) {
  // Clamped before the comparison, so 300 becomes 255 and -5 becomes 0, and repeating an
  // out-of-range value reports nothing.
  alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
  if (alpha_ == alpha) return;
  alpha_ = alpha;
  Notify(Change::State);
}

void Form::Show() {
  if (Application* app = Application::CurrentOrNull()) app->ShowForm(*this);
  const bool wasVisible = Visible();
  SetVisible(true);
  // OnShow runs only on the change from hidden to visible, after the application was handed the
  // form.
  if (!wasVisible && OnShow) OnShow();
}

void Form::Hide() { SetVisible(false); }

qv::ModalResult Form::ShowModal() { return Application::Current().ShowModal(*this); }

void Form::SetModalResult(qv::ModalResult result) { modalResult_ = result; }

void Form::Close() {
  if (OnClose) OnClose();
  if (modal_) {
    // A modal close leaves the form visible; with no result set it becomes Cancel, and any result
    // already set is kept.
    if (modalResult_ == qv::ModalResult::None) modalResult_ = qv::ModalResult::Cancel;
    return;
  }
  Hide();
  if (Application* app = Application::CurrentOrNull()) app->FormClosed(*this);
}

bool Form::UserMinimize() {
  if (!HasTrayTakingMinimize(*this)) return false;
  Hide();
  return true;
}

}  // namespace qv

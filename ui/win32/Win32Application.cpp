/*
 * Drives the Windows side of the application. A hidden message-only window receives the wake
 * message that runs posted work and the WM_TIMER ticks of every timer, found in timers_ by id.
 * Form windows are made lazily by Bind and kept in windows_ by form. Run, ProcessMessages and
 * RunModalLoop are loops over the same Dispatch, which gives each message to its form for Tab, "&"
 * keys and dialog navigation before the usual translate and dispatch; the loops differ in when
 * they stop and how they pass WM_QUIT on.
 */
#include "ui/win32/Win32Application.h"

#include <commctrl.h>

#include <stdexcept>
#include <vector>

#include "ui/Form.h"
#include "ui/win32/Win32Binding.h"

namespace qv {
namespace {
// A private message id above WM_APP, answered only by MessageWindowProc.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr const wchar_t* kMessageWindowClass = L"QuorvaneMessages";
constexpr const wchar_t* kAppProperty = L"QuorvaneApplication";
}  // namespace

UINT MessageBoxStyle(MessageKind kind, MessageButtons buttons) {
  // Only YesNo gets two buttons; any other value shows OK alone.
  UINT style = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
  switch (kind) {
    case MessageKind::Plain: break;
    case MessageKind::Information: style |= MB_ICONINFORMATION; break;
    case MessageKind::Warning: style |= MB_ICONWARNING; break;
    case MessageKind::Error: style |= MB_ICONERROR; break;
    case MessageKind::Confirmation: style |= MB_ICONQUESTION; break;
  }
  return style;
}

MessageAnswer MessageBoxAnswer(int result, MessageButtons buttons) {
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return result == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

Win32Application::Win32Application() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                                      ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &Win32Application::MessageWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kMessageWindowClass;
  RegisterClassExW(&windowClass);  // fails harmlessly when a former application registered it
  messageWindow_ = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                   nullptr);
  if (messageWindow_ == nullptr) throw std::runtime_error("the message window cannot be created");
  // The property lets the static window procedure find this application; the destructor removes it
  // before destroying the window.
  SetPropW(messageWindow_, kAppProperty, this);
  win32::FormWindow::RegisterClasses();
}

Win32Application::~Win32Application() {
  CloseQueue();
  windows_.clear();
  // Every timer still registered is killed on the message window before that window goes.
  for (const auto& [id, onTick] : timers_) KillTimer(messageWindow_, id);
  RemovePropW(messageWindow_, kAppProperty);
  DestroyWindow(messageWindow_);
}

void Win32Application::Run(Form& mainForm) {
  SetMainForm(&mainForm);
  // ShowForm only binds the form, making its native window hidden; the form is shown only when
  // ShowMainForm allows it, which a tray start turns off.
  ShowForm(mainForm);
  if (ShowMainForm()) mainForm.Show();
  MSG message;
  while (!Terminated()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the run.
    if (got == 0 || got == -1) {
      Terminate();
      break;
    }
    Dispatch(message);
  }
}

void Win32Application::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      Terminate();
      // Posted again so that an outer Run or modal loop waiting in GetMessageW also sees the quit
      // and ends.
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
      break;
    }
    Dispatch(message);
  }
  RunPosted();
}

void Win32Application::KeepResponsive() {
  // Looking for messages is a round trip to the window system (about 150 us
  // under Wine), more than a scan spends on a key. A click or a repaint
  // waits a few milliseconds at most, which nobody notices.
  constexpr ULONGLONG kIntervalMs = 10;
  const ULONGLONG now = GetTickCount64();
  // The tick counts are subtracted unsigned. Example: a call 4 ms after the last run returns at
  // once, while one 12 ms after it processes messages.
  if (now - lastResponsive_ < kIntervalMs) return;
  lastResponsive_ = now;
  ProcessMessages();
}

void Win32Application::Dispatch(MSG& message) {
  // The root ancestor maps a message for any child control to its form window; a message without a
  // window skips the form handling.
  HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  for (const auto& [form, window] : windows_) {
    if (window->Handle() == root) {
      // Tab without Ctrl moves the focus in model order through TabFrom, and Shift reverses it;
      // the high bit of GetKeyState means the key is down. Ctrl+Tab goes on to the dialog manager.
      if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
          (GetKeyState(VK_CONTROL) & 0x8000) == 0 &&
          window->TabFrom(GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0)) {
        return;
      }
      // Before the dialog manager, whose own "&" search follows the z-order.
      if (message.message == WM_SYSCHAR && window->DialogChar(message.wParam)) return;
      if (IsDialogMessageW(root, &message)) return;
      // At most one window matches; a message for no bound form goes straight to translate and
      // dispatch.
      break;
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

MessageAnswer Win32Application::MessageBox(const std::string& text, const std::string& caption, MessageKind kind,
                                           MessageButtons buttons) {
  HWND owner = GetActiveWindow();
  if (owner == nullptr && MainForm() != nullptr && MainForm()->Visible()) owner = HandleOf(*MainForm());
  UINT style = MessageBoxStyle(kind, buttons);
  // Without an owner the box must still keep the user out of the windows.
  if (owner == nullptr) style |= MB_TASKMODAL;
  // Rows and texts held back for a moment are shown first: the box speaks of them.
  for (auto& [form, window] : windows_) window->FlushNow();
  const int result = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), style);
  return MessageBoxAnswer(result, buttons);
}

TimerId Win32Application::StartTimer(int intervalMs, std::function<void()> onTick) {
  if (intervalMs <= 0) throw std::invalid_argument("timer interval must be positive");
  // Ids count up from 1 and are not reused, so an old id given to StopTimer finds nothing.
  const UINT_PTR id = nextTimer_++;
  if (SetTimer(messageWindow_, id, static_cast<UINT>(intervalMs), nullptr) == 0) {
    throw std::runtime_error("no timer left");
  }
  // The handler is stored only after SetTimer succeeds, so a failed start leaves no entry.
  timers_[id] = std::move(onTick);
  return static_cast<TimerId>(id);
}

void Win32Application::StopTimer(TimerId id) {
  const auto found = timers_.find(static_cast<UINT_PTR>(id));
  if (found == timers_.end()) return;
  KillTimer(messageWindow_, found->first);
  timers_.erase(found);
}

void Win32Application::ShowForm(Form& form) { Bind(form); }

win32::FormWindow& Win32Application::Bind(Form& form) {
  auto found = windows_.find(&form);
  // A form is bound once; later calls return the same window.
  if (found != windows_.end()) return *found->second;
  auto window = std::make_unique<win32::FormWindow>(*this, form);
  win32::FormWindow& made = *window;
  windows_[&form] = std::move(window);
  return made;
}

win32::FormWindow* Win32Application::WindowOf(const Form& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second.get();
}

HWND Win32Application::HandleOf(const Form& form) const {
  win32::FormWindow* window = WindowOf(form);
  return window == nullptr ? nullptr : window->Handle();
}

void Win32Application::ForgetWindow(win32::FormWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    // Erasing destroys the FormWindow, which is why FormWindow::ControlDestroyed calls this as its
    // last step.
    if (it->second.get() == window) {
      windows_.erase(it);
      return;
    }
  }
}

void Win32Application::WaitForWork(std::chrono::milliseconds timeout) {
  // Returns when input arrives or the timeout passes; MWMO_INPUTAVAILABLE also wakes it for input
  // already in the queue.
  MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(timeout.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void Win32Application::WakeUp() {
  // One wake message at a time is enough: its handler runs the whole queue.
  if (!wakePosted_.exchange(true)) PostMessageW(messageWindow_, kWakeMessage, 0, 0);
}

void Win32Application::RunModalLoop(Form& form) {
  win32::FormWindow* window = WindowOf(form);
  if (window == nullptr) return;
  // The other windows of the program wait while the dialog is up.
  std::vector<HWND> disabled;
  for (const auto& [other, otherWindow] : windows_) {
    HWND handle = otherWindow->Handle();
    // Only windows that were enabled are disabled and recorded, so windows already disabled stay
    // disabled afterwards.
    if (other != &form && IsWindowVisible(handle) && IsWindowEnabled(handle)) {
      EnableWindow(handle, FALSE);
      disabled.push_back(handle);
    }
  }
  window->SetModalRunning(true);
  MSG message;
  while (form.GetModalResult() == ModalResult::None && !Terminated()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      Terminate();
      // Only a real WM_QUIT is posted again for the outer loop; an error (-1) just ends this loop.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    Dispatch(message);
  }
  window->SetModalRunning(false);
  // Enabled again before the dialog hides, so activation returns to them.
  for (HWND handle : disabled) EnableWindow(handle, TRUE);
  // Activation is handed to the owner form's window when that form has one.
  if (form.OwnerForm() != nullptr && HandleOf(*form.OwnerForm()) != nullptr) {
    SetActiveWindow(HandleOf(*form.OwnerForm()));
  }
}

LRESULT CALLBACK Win32Application::MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<Win32Application*>(GetPropW(window, kAppProperty));
  if (self != nullptr) {
    if (message == kWakeMessage) {
      // The flag is cleared before the queue runs, so work posted during RunPosted posts a fresh
      // wake message.
      self->wakePosted_ = false;
      self->RunPosted();
      return 0;
    }
    if (message == WM_TIMER) {
      // Ticks of ids not in the map, for example stopped after the WM_TIMER was queued, are
      // swallowed.
      const auto found = self->timers_.find(wParam);
      if (found != self->timers_.end()) {
        // A copy: the tick may stop its own timer.
        const std::function<void()> onTick = found->second;
        self->RunGuarded(onTick);
      }
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qv

#pragma once
// The application on Windows: the message loop, MessageBoxW, timers and
// hand-off through a message-only window, and the native windows of the
// forms (made when a form is first shown). Windows only.
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "ui/Application.h"
#include "ui/win32/Win32Util.h"

namespace qv {

namespace win32 {
class FormWindow;
}

// The MessageBoxW style of a box: its icon and buttons.
UINT MessageBoxStyle(MessageKind kind, MessageButtons buttons);
// The answer of a MessageBoxW result (closing a Yes/No box counts as No).
MessageAnswer MessageBoxAnswer(int result, MessageButtons buttons);

class Win32Application : public Application {
 public:
  // Initialises the common controls and makes the message-only window;
  // throws std::runtime_error when that fails (no window station).
  Win32Application();
  ~Win32Application() override;

  void Run(Form& mainForm) override;
  void ProcessMessages() override;
  // Runs messages at most every few milliseconds.
  void KeepResponsive() override;
  MessageAnswer MessageBox(const std::string& text, const std::string& caption, MessageKind kind,
                           MessageButtons buttons) override;
  TimerId StartTimer(int intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId id) override;
  void ShowForm(Form& form) override;

  // The native window of a form; null until it is first shown.
  win32::FormWindow* WindowOf(const Form& form) const;
  HWND HandleOf(const Form& form) const;
  void* NativeHandle(const Form& form) const override { return HandleOf(form); }
  // Makes the native window now (tests inspect windows not shown yet).
  win32::FormWindow& Bind(Form& form);
  // A form model is gone: its window goes too.
  void ForgetWindow(win32::FormWindow* window);

 protected:
  void WaitForWork(std::chrono::milliseconds timeout) override;
  void WakeUp() override;
  void RunModalLoop(Form& form) override;

 private:
  static LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Keyboard navigation for the form the message is for, then the dispatch.
  void Dispatch(MSG& message);

  HWND messageWindow_ = nullptr;
  std::atomic<bool> wakePosted_{false};
  std::map<const Form*, std::unique_ptr<win32::FormWindow>> windows_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR nextTimer_ = 1;
  ULONGLONG lastResponsive_ = 0;  // GetTickCount64 at the last KeepResponsive run
};

}  // namespace qv

#pragma once
// The application: message loop, modal forms, message boxes, the top-level
// error display, ordered hand-off of calls to the UI thread, and timers.
// One Application exists at a time (Current()); the program creates the
// Win32 one, tests and the command-line driver the headless one.
//
// Errors: an exception that escapes an event handler ends that user action
// and nothing more. Everything the application invokes on the program's
// behalf (native events, timer ticks, handed-off calls) runs inside
// RunGuarded, which shows the error through ShowError and carries on.
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Platform.h"

// <windows.h> makes MessageBox a macro (MessageBoxW). On Windows it is taken
// in here, before the member is declared, and the macro dropped: a later
// <windows.h> adds nothing, so the member keeps its name whichever header a
// file includes first. Win32 code calls MessageBoxW by its full name.
#ifdef _WIN32
#include <windows.h>
#undef MessageBox
#endif

namespace qv {

class Form;
enum class ModalResult;

enum class MessageKind { Plain, Information, Warning, Error, Confirmation };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

using TimerId = int;

class Application {
 public:
  // Becomes Current(); throws std::logic_error when another one exists.
  // Installs PlainMessageDisplay() as the platform's plain message box when
  // none is installed.
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Current();  // throws std::logic_error when there is none
  static Application* CurrentOrNull();

  // The application title: the caption of the error display and plain boxes.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // ---- Message loop ----
  // Shows mainForm unless ShowMainForm() is false, then processes messages
  // until the main form is closed or Terminate is called.
  virtual void Run(Form& mainForm) = 0;
  // Runs everything pending (native messages, handed-off calls, due timers),
  // then returns.
  virtual void ProcessMessages() = 0;
  // For a long job on the UI thread that calls it after every small step
  // (a scan, after every key): runs what is pending as ProcessMessages does,
  // or may skip the call when messages ran a moment ago.
  virtual void KeepResponsive() { ProcessMessages(); }
  // Processes messages until done() holds, waiting for work in between.
  // Returns false when timeout passed first.
  bool ProcessMessagesUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout = std::chrono::hours(24));
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  Form* MainForm() const { return mainForm_; }
  // When false, Run does not show the main form (start-up hidden in the tray).
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }

  // ---- Message boxes and errors ----
  // A modal message box; returns the button pressed.
  virtual MessageAnswer MessageBox(const std::string& text, const std::string& caption,
                                   MessageKind kind, MessageButtons buttons) = 0;
  // The top-level error display: caption = Title(), error icon, one OK
  // button, the text WithFullStop.
  void ShowError(const std::string& text);
  // text + "." when its last character sorts after "." (character code);
  // an empty text stays empty. Non-ASCII last characters sort after ".".
  static std::string WithFullStop(const std::string& text);
  // Runs handler; an exception that escapes it is shown by ShowError.
  // Returns true when the handler ended normally.
  bool RunGuarded(const std::function<void()>& handler);
  // How many handlers run now, one inside another (UI thread): 1 inside a
  // handler that the idle message loop runs; more inside a handler that runs
  // in the message processing of another (a scan that pumps, a modal form, a
  // message box).
  int HandlersRunning() const { return handlersRunning_; }
  // The registry layer's plain box (PlatformServices::showPlainMessage):
  // the text with the title as caption and an OK button, through whichever
  // application is current when it is shown.
  static PlainMessageHandler PlainMessageDisplay();

  // ---- Hand-off to the UI thread ----
  // Queues fn to run on the UI thread, after every call queued before it.
  // Any thread. fn runs guarded.
  void Post(std::function<void()> fn);
  // As Post, and waits until fn has run. On the UI thread it first runs what
  // is queued, then fn, at once. Returns true when fn ended normally, false
  // when it raised (the error was shown) or the application ended first.
  bool Send(std::function<void()> fn);
  bool IsUIThread() const { return std::this_thread::get_id() == uiThread_; }

  // ---- Timers ----
  // onTick runs guarded on the UI thread every intervalMs (> 0) until stopped.
  virtual TimerId StartTimer(int intervalMs, std::function<void()> onTick) = 0;
  virtual void StopTimer(TimerId id) = 0;

  // The native window of a form (an HWND on Windows) for platform calls that
  // want an owner; null where there is none (headless, or not shown yet).
  virtual void* NativeHandle(const Form& /*form*/) const { return nullptr; }

  // ---- Forms (called by Form) ----
  virtual void ShowForm(Form& form);
  ModalResult ShowModal(Form& form);
  // A form is closing: ends the run when it is the main form.
  void FormClosed(Form& form);

 protected:
  // Runs the calls queued by Post and Send, in order, including those queued
  // while it runs. Returns how many ran.
  int RunPosted();
  bool HasPosted() const;
  // Waits until something may be ready to process or timeout passes.
  virtual void WaitForWork(std::chrono::milliseconds timeout) = 0;
  // A call was queued; wake the UI thread. Called on the posting thread
  // with the queue locked: it must not post or send.
  virtual void WakeUp() = 0;
  // Refuses further calls and releases waiting senders. Destructors of
  // derived applications call it first, before their own members go.
  void CloseQueue();
  // Processes messages until form.GetModalResult() is set or the run ends.
  virtual void RunModalLoop(Form& form) = 0;
  void SetMainForm(Form* form) { mainForm_ = form; }

 private:
  struct Posted {
    std::function<void()> fn;
    std::shared_ptr<std::promise<bool>> done;  // set for Send
  };
  void Enqueue(Posted posted);

  std::string title_;
  Form* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  int handlersRunning_ = 0;
  std::thread::id uiThread_;
  mutable std::mutex queueMutex_;
  std::deque<Posted> queue_;
  bool closing_ = false;  // guarded by queueMutex_
};

}  // namespace qv

#pragma once
// The application without a screen, for tests and the command-line driver.
// - Message boxes are recorded and answered by a script: queued answers
//   first, then the default (OK for OK boxes, DefaultYesNo() for Yes/No).
//   An optional echo stream gets each box as "caption: text".
// - ProcessMessages runs the handed-off calls, then the test hooks.
// - Timers run on a fake clock that only AdvanceTime moves.
// - A modal form runs the next queued modal script, which acts on the form
//   (fills boxes, clicks buttons); when the script leaves it open it closes
//   with Cancel.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ui/Application.h"

namespace qv {

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  MessageKind kind;
  MessageButtons buttons;
  MessageAnswer answer;
};

class HeadlessApplication : public Application {
 public:
  HeadlessApplication();
  ~HeadlessApplication() override;

  void Run(Form& mainForm) override;
  void ProcessMessages() override;
  MessageAnswer MessageBox(const std::string& text, const std::string& caption, MessageKind kind,
                           MessageButtons buttons) override;
  TimerId StartTimer(int intervalMs, std::function<void()> onTick) override;
  void StopTimer(TimerId id) override;

  // ---- Message boxes ----
  // The next box gets this answer (when it has that button; otherwise the
  // script is out of step and the box throws std::logic_error).
  void QueueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
  // Runs for the next box (after the queued answers are used), with the box's record.
  void QueueResponder(std::function<MessageAnswer(const MessageBoxRecord&)> responder) {
    responders_.push_back(std::move(responder));
  }
  MessageAnswer DefaultYesNo() const { return defaultYesNo_; }
  void SetDefaultYesNo(MessageAnswer answer) { defaultYesNo_ = answer; }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  void ClearMessageBoxes() { boxes_.clear(); }
  void SetEcho(std::ostream* echo) { echo_ = echo; }

  // ---- Hooks ----
  // Runs at the end of every ProcessMessages, with its running count (1 for
  // the first call). Hooks may call ProcessMessages again (as a handler that
  // pumps would); the count goes on.
  void AddProcessMessagesHook(std::function<void(int count)> hook) { hooks_.push_back(std::move(hook)); }
  int ProcessMessagesCount() const { return processCount_; }

  // ---- Modal forms ----
  void QueueModal(std::function<void(Form&)> script) { modalScripts_.push_back(std::move(script)); }
  // Names of the forms shown modally, in order.
  const std::vector<std::string>& ModalForms() const { return modalForms_; }

  // ---- Fake clock ----
  std::chrono::milliseconds Now() const { return now_; }
  // Moves the clock forward, running each due timer tick in time order.
  void AdvanceTime(std::chrono::milliseconds by);
  bool TimerActive(TimerId id) const { return timers_.count(id) != 0; }

 protected:
  void WaitForWork(std::chrono::milliseconds timeout) override;
  void WakeUp() override;
  void RunModalLoop(Form& form) override;

 private:
  struct TimerEntry {
    int interval;
    std::chrono::milliseconds due;
    std::function<void()> onTick;
  };
  bool NextDueTimer(std::chrono::milliseconds until, TimerId* id) const;

  std::deque<MessageAnswer> answers_;
  std::deque<std::function<MessageAnswer(const MessageBoxRecord&)>> responders_;
  MessageAnswer defaultYesNo_ = MessageAnswer::No;
  std::vector<MessageBoxRecord> boxes_;
  std::ostream* echo_ = nullptr;
  std::vector<std::function<void(int)>> hooks_;
  int processCount_ = 0;
  std::deque<std::function<void(Form&)>> modalScripts_;
  std::vector<std::string> modalForms_;
  std::chrono::milliseconds now_{0};
  std::map<TimerId, TimerEntry> timers_;
  TimerId nextTimer_ = 1;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool woken_ = false;
};

}  // namespace qv

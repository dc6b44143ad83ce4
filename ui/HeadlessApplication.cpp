/*
 * HeadlessApplication is an Application for scripted runs. Each message box takes a queued answer
 * first, then a queued responder, then a default; the box is checked against its buttons, recorded
 * and optionally echoed. Timers live in a map by id on a fake clock that only AdvanceTime moves.
 * ProcessMessages runs posted calls and then the hooks. A modal loop runs the next queued script,
 * and WaitForWork and WakeUp share a flag under a mutex.
 */
#include "ui/HeadlessApplication.h"

#include <stdexcept>

#include "ui/Form.h"

namespace qv {
namespace {
bool AnswerFits(MessageAnswer answer, MessageButtons buttons) {
  // An OK box accepts only Ok; any other button set accepts Yes or No but not Ok.
  return buttons == MessageButtons::Ok ? answer == MessageAnswer::Ok : answer != MessageAnswer::Ok;
}

const char* AnswerName(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return "OK";
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::No: return "No";
  }
  // This is reached only for a value outside the three enumerators.
  return "?";
}
}  // namespace

HeadlessApplication::HeadlessApplication() = default;
HeadlessApplication::~HeadlessApplication() { CloseQueue(); }

void HeadlessApplication::Run(Form& mainForm) {
  SetMainForm(&mainForm);
  if (ShowMainForm()) mainForm.Show();
  ProcessMessages();
}

void HeadlessApplication::ProcessMessages() {
  RunPosted();
  // The count is taken before the hooks run, so a hook that calls ProcessMessages again gives the
  // nested hooks a higher count, while the outer loop keeps its own.
  const int count = ++processCount_;
  // By index: a hook may add hooks.
  for (std::size_t i = 0; i < hooks_.size(); ++i) {
    // A copy, because a hook that adds a hook may reallocate hooks_ while it runs.
    auto hook = hooks_[i];
    hook(count);
  }
}

namespace {
// A box breaks its lines with CR (or CR LF); on a terminal a bare CR would
// write the next line over the first.
std::string EchoLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}
}  // namespace

MessageAnswer HeadlessApplication::MessageBox(const std::string& text, const std::string& caption,
                                              MessageKind kind, MessageButtons buttons) {
  MessageBoxRecord record{text, caption, kind, buttons, MessageAnswer::Ok};
  // Queued answers win over responders; a mismatch throws after the answer is used up and before
  // the box is recorded.
  if (!answers_.empty()) {
    record.answer = answers_.front();
    answers_.pop_front();
    if (!AnswerFits(record.answer, buttons)) {
      throw std::logic_error(std::string("scripted answer ") + AnswerName(record.answer) +
                             " does not fit the box \"" + text + "\"");
    }
  } else if (!responders_.empty()) {
    auto responder = std::move(responders_.front());
    responders_.pop_front();
    record.answer = responder(record);
    if (!AnswerFits(record.answer, buttons)) {
      throw std::logic_error("responder answer does not fit the box \"" + text + "\"");
    }
  } else {
    // With nothing scripted, an OK box gets Ok and any other box gets DefaultYesNo.
    record.answer = buttons == MessageButtons::Ok ? MessageAnswer::Ok : defaultYesNo_;
  }
  boxes_.push_back(record);
  if (echo_ != nullptr) *echo_ << caption << ": " << EchoLines(text) << "\n";
  return record.answer;
}

TimerId HeadlessApplication::StartTimer(int intervalMs, std::function<void()> onTick) {
  if (intervalMs <= 0) throw std::invalid_argument("timer interval must be positive");
  // Ids start at 1 and only grow, so a stopped timer's id is never handed out again.
  const TimerId id = nextTimer_++;
  // The first tick is due one interval after the current fake time.
  timers_[id] = TimerEntry{intervalMs, now_ + std::chrono::milliseconds(intervalMs), std::move(onTick)};
  return id;
}

void HeadlessApplication::StopTimer(TimerId id) { timers_.erase(id); }

bool HeadlessApplication::NextDueTimer(std::chrono::milliseconds until, TimerId* id) const {
  bool found = false;
  std::chrono::milliseconds earliest{};
  for (const auto& [timer, entry] : timers_) {
    // With strict <, on equal due times the lowest id wins, since the map is walked in id order.
    if (entry.due <= until && (!found || entry.due < earliest)) {
      found = true;
      earliest = entry.due;
      *id = timer;
    }
  }
  return found;
}

void HeadlessApplication::AdvanceTime(std::chrono::milliseconds by) {
  const auto target = now_ + by;
  TimerId id = 0;
  // The due timer is searched for again each round, because a tick may start or stop timers.
  // Example: a 100 ms timer and AdvanceTime(250) from 0 tick at 100 and 200, stop at a due time of
  // 300, and leave the clock at 250.
  while (NextDueTimer(target, &id)) {
    TimerEntry& entry = timers_.at(id);
    if (now_ < entry.due) now_ = entry.due;  // a nested tick may have moved it further
    // The timer is rescheduled before its tick, so a nested AdvanceTime inside the tick does not
    // fire it again at the same time.
    entry.due += std::chrono::milliseconds(entry.interval);
    // A copy: the tick may stop (erase) its own timer.
    auto onTick = entry.onTick;
    RunGuarded(onTick);
  }
  if (now_ < target) now_ = target;
}

void HeadlessApplication::WaitForWork(std::chrono::milliseconds timeout) {
  std::unique_lock lock(wakeMutex_);
  // The predicate makes a WakeUp that came before the wait count; the flag is reset so each wake
  // is used once.
  wake_.wait_for(lock, timeout, [this] { return woken_; });
  woken_ = false;
}

void HeadlessApplication::WakeUp() {
  {
    std::lock_guard lock(wakeMutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void HeadlessApplication::RunModalLoop(Form& form) {
  modalForms_.push_back(form.Name());
  // The form name is recorded even when no script is queued.
  if (modalScripts_.empty()) return;  // closed at once, as with the close box
  auto script = std::move(modalScripts_.front());
  modalScripts_.pop_front();
  script(form);
}

}  // namespace qv

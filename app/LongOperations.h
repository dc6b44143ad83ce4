#pragma once
// Which long operation of the main window runs now. The scan and the repair
// run on the UI thread and let window messages run while they work (after
// every scanned item, inside message boxes, while the restore-point program
// is awaited), so a click or a timer tick can arrive in the middle of one.
// Whatever starts a long operation (a button, the scheduler's timer, a page
// that backs up or restores) asks here first: at most one runs at a time,
// and none is ever entered from inside another.
//
//   Is anything running?  operations.Busy(), operations.Running()
//   Start one now:        auto run = operations.TryBegin(LongOperation::Scan);
//                         if (!run) return;  // refused: another one runs
//                         ...                // it ends when `run` is destroyed
//   Run this when free:   operations.RunWhenFree([this] { btnStartScanClick(); });
//                         // at once when nothing runs; otherwise after the
//                         // running operation ends, from the message loop
//   Follow the state:     subscription_ = operations.Subscribe(
//                             [this](LongOperation now) {...});
//                         // after every begin and end, to enable or disable
//                         // the controls that start operations, for as long
//                         // as the subscription is kept
//
// UI thread only.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

enum class LongOperation { None, Scan, Repair, Backup, Restore };

class LongOperations {
 public:
  // The running operation, ended when this is destroyed.
  class Run {
   public:
    Run(Run&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Run& operator=(Run&&) = delete;
    ~Run();

   private:
    friend class LongOperations;
    explicit Run(LongOperations* owner) : owner_(owner) {}
    LongOperations* owner_;
  };

  LongOperations() = default;
  LongOperations(const LongOperations&) = delete;
  LongOperations& operator=(const LongOperations&) = delete;

  LongOperation Running() const { return running_; }
  bool Busy() const { return running_ != LongOperation::None; }

  // Begins operation when nothing runs; no value (and nothing changes) when
  // another operation runs. operation must not be None.
  [[nodiscard]] std::optional<Run> TryBegin(LongOperation operation);

  // Runs action now when nothing runs and nothing waits; otherwise keeps it,
  // after those kept before, until an operation ends: then the first one
  // kept runs from the message loop (Application::Post), when nothing runs by
  // then (else it waits for the next end). action is expected to begin its
  // own operation; one that cannot (another one started first) is refused by
  // its own TryBegin. Kept actions are handed on through the current
  // Application; without one they stay kept.
  void RunWhenFree(std::function<void()> action);
  // Actions kept by RunWhenFree that have not run yet.
  std::size_t WaitingCount() const { return waiting_.size(); }

  // Keeps an observer while it exists: a page that goes stops being told,
  // also when it goes while another page's operation still ends.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

   private:
    friend class LongOperations;
    Subscription(LongOperations& owner, int id);
    void Cancel();
    LongOperations* owner_ = nullptr;
    std::weak_ptr<int> ownerAlive_;
    int id_ = 0;
  };

  // observer runs after every change of Running(), with its new value, until
  // the returned subscription is destroyed.
  [[nodiscard]] Subscription Subscribe(std::function<void(LongOperation)> observer);

 private:
  void End();
  void Notify();
  // Hands the next kept action to the message loop (once at a time).
  void ScheduleWaiting();
  void RunWaiting();

  LongOperation running_ = LongOperation::None;
  std::deque<std::function<void()>> waiting_;
  bool scheduled_ = false;
  std::map<int, std::function<void(LongOperation)>> observers_;
  int nextObserverId_ = 1;
  // Handed-off calls hold it weakly: they do nothing once this is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qv

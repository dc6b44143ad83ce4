/*
 * Runs a caller's work on a detached std::thread while a TBMDThread component on the UI side
 * tracks it, and nests components into groups that count running members and pass start, stop and
 * progress events up through each enclosing group. Start makes a TBMDExecuteThread, tells the
 * groups, calls OnStart, then launches it through Resume. The thread runs ExecuteWork and sends
 * Complete back through the application's queue, where WorkerFinished drops worker_ and reports
 * the stop. While a worker exists and updates are enabled, a 100 ms timer polls Progress for
 * OnUpdate.
 */
#include "threads/BMDThread.h"

#include <thread>

#include "ui/Application.h"

namespace qv {

// ---- TBMDThreadBase ----

TBMDThreadBase::TBMDThreadBase(Control* owner, std::string name) : Control(owner, std::move(name)) {}

// Walks from the group up through its enclosing groups and refuses if this is among them, since
// joining would make a cycle: with G1 inside G2, G2's JoinGroup(G1) meets G1, then G2 itself, and
// returns false. A running member is reported before it is added, so the group's count already
// includes it.
bool TBMDThreadBase::JoinGroup(TBMDThreadGroup& group) {
  for (TBMDThreadBase* above = &group; above != nullptr; above = above->ThreadGroup()) {
    if (above == this) return false;
  }
  if (Running()) NotifyGroupStart(group);
  group.AddMember(*this);
  return true;
}

void TBMDThreadBase::LeaveGroup(TBMDThreadGroup& group) {
  if (Running()) NotifyGroupStop(group);
  group.RemoveMember(*this);
}

// group_ is cleared before leaving, so handlers run by the leave already see this outside any
// group; after a refused join it stays null.
void TBMDThreadBase::SetThreadGroup(TBMDThreadGroup* group) {
  if (group == group_) return;
  if (group_ != nullptr) {
    TBMDThreadGroup* old = group_;
    group_ = nullptr;
    LeaveGroup(*old);
  }
  if (group != nullptr && JoinGroup(*group)) group_ = group;
}

void TBMDThreadBase::CallLocked(const TBMDThreadDataNotifyEvent& handler, TBMDThread& sender,
                                TBMDExecuteThread& thread, void*& data) {
  if (!handler) return;
  std::lock_guard lock(lock_);
  handler(&sender, &thread, data);
}

// ---- TBMDThread ----

TBMDThread::TBMDThread(Control* owner, std::string name)
    : TBMDThreadBase(owner, std::move(name)), updateTimer_(this) {
  updateTimer_.SetInterval(100);
  updateTimer_.OnTimer = [this] { UpdateTick(); };
}

TBMDThread::~TBMDThread() {
  updateTimer_.SetTimerEnabled(false);
  // Left first, while the run still counts: its end below tells no group,
  // and the group would count it as running for good.
  if (ThreadGroup() != nullptr) SetThreadGroup(nullptr);
  // A worker made by a Start that threw before launching is dropped here and reported stopped.
  DiscardUnlaunchedWorker();
  if (worker_ != nullptr) {
    // Makes Complete detach the worker instead of running WorkerFinished, so neither groups nor
    // OnTerminate hear of this run.
    destroying_ = true;
    Application& app = worker_->app_;
    worker_->Terminate();
    // The worker's completion comes through the message queue.
    while (!app.ProcessMessagesUntil([this] { return worker_ == nullptr; })) {
    }
  }
}

void TBMDThread::NotifyGroupStart(TBMDThreadGroup& group) {
  if (worker_ != nullptr) group.ThreadStarted(*this, *worker_, worker_->data_);
}

void TBMDThread::NotifyGroupStop(TBMDThreadGroup& group) {
  if (worker_ != nullptr) group.ThreadStopped(*this, *worker_, worker_->data_);
}

void TBMDThread::Start(void* data) {
  // A second Start while a run exists does nothing.
  if (worker_ != nullptr) return;
  Application& app = Application::Current();  // before anything changes
  worker_.reset(new TBMDExecuteThread(*this, app, data, priority_));
  lastRunStopped_ = false;
  try {
    if (ThreadGroup() != nullptr) NotifyGroupStart(*ThreadGroup());
    // A copy: the worker stays alive whatever the handler does to worker_.
    const std::shared_ptr<TBMDExecuteThread> worker = worker_;
    CallLocked(OnStart, *this, *worker, worker->data_);
    worker->Resume();
  } catch (...) {
    DiscardUnlaunchedWorker();
    throw;
  }
  SyncUpdateTimer();
}

void TBMDThread::DiscardUnlaunchedWorker() {
  // A launched worker is left alone: its own completion will release it.
  if (worker_ == nullptr || worker_->Launched()) return;
  const std::shared_ptr<TBMDExecuteThread> discarded = std::move(worker_);
  if (ThreadGroup() != nullptr) ThreadGroup()->ThreadStopped(*this, *discarded, discarded->data_);
}

void TBMDThread::Stop() {
  if (worker_ != nullptr) worker_->Terminate();
}

void TBMDThread::Suspend() {
  if (worker_ != nullptr) worker_->Suspend();
}

void TBMDThread::Resume() {
  if (worker_ != nullptr) worker_->Resume();
}

void TBMDThread::SetPriority(ThreadPriority priority) {
  priority_ = priority;
  if (worker_ != nullptr) worker_->SetPriority(priority);
}

void TBMDThread::SetUpdateEnabled(bool enabled) {
  if (updateEnabled_ == enabled) return;
  updateEnabled_ = enabled;
  SyncUpdateTimer();
}

void TBMDThread::SyncUpdateTimer() { updateTimer_.SetTimerEnabled(updateEnabled_ && worker_ != nullptr); }

// Polled by the timer on the UI thread; the group is told before OnUpdate runs.
void TBMDThread::UpdateTick() {
  if (worker_ == nullptr) return;
  const std::shared_ptr<TBMDExecuteThread> worker = worker_;
  const int percent = worker->Progress();
  if (ThreadGroup() != nullptr) ThreadGroup()->MemberUpdate(*this, *worker, worker->data_, percent);
  if (OnUpdate) {
    std::lock_guard lock(Lock());
    OnUpdate(this, worker.get(), worker->data_, percent);
  }
}

void TBMDThread::ExecuteWork(TBMDExecuteThread& worker) {
  if (OnExecute) {
    try {
      OnExecute(this, &worker, worker.data_);
    } catch (...) {
      // The run ends early and silently; its completion still follows.
    }
  }
  // Records whether a stop was asked before the run ended, even when OnExecute returned normally.
  lastRunStopped_ = worker.TerminateRequested();
}

void TBMDThread::Complete(TBMDExecuteThread& worker) {
  if (destroying_) {
    DetachWorker(worker);
  } else {
    WorkerFinished(worker);
  }
}

// worker_ is emptied first, so the timer stops and a handler may Start a new run.
void TBMDThread::WorkerFinished(TBMDExecuteThread& worker) {
  // Held until the handlers are done; the worker thread holds it too.
  const std::shared_ptr<TBMDExecuteThread> finished = std::move(worker_);
  SyncUpdateTimer();
  if (ThreadGroup() != nullptr) ThreadGroup()->ThreadStopped(*this, worker, worker.data_);
  CallLocked(OnTerminate, *this, worker, worker.data_);
  // Synced again in case OnTerminate started a run or changed the update setting.
  SyncUpdateTimer();
}

void TBMDThread::DetachWorker(TBMDExecuteThread&) { worker_.reset(); }

// ---- TBMDExecuteThread ----

TBMDExecuteThread::TBMDExecuteThread(TBMDThread& owner, Application& app, void* data, ThreadPriority priority)
    : owner_(owner), app_(app), data_(data), priority_(priority) {}

bool TBMDExecuteThread::Launched() const {
  std::lock_guard lock(mutex_);
  return launched_;
}

// The first call launches the thread; later calls clear suspended_ and wake a Terminated call that
// is waiting.
void TBMDExecuteThread::Resume() {
  std::lock_guard lock(mutex_);
  suspended_ = false;
  if (!launched_) {
    // The thread holds the worker until its completion has run.
    std::thread([self = shared_from_this()] { self->Body(); }).detach();
    launched_ = true;
  }
  resumed_.notify_all();
}

// Suspension is cooperative: the work pauses only when it next calls Terminated, and a worker not
// yet launched ignores it.
void TBMDExecuteThread::Suspend() {
  std::lock_guard lock(mutex_);
  if (launched_) suspended_ = true;
}

bool TBMDExecuteThread::Suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

// Sets the flag before resuming, so a suspended run wakes and sees the stop at once.
void TBMDExecuteThread::Terminate() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  Resume();
}

bool TBMDExecuteThread::TerminateRequested() const {
  std::lock_guard lock(mutex_);
  return terminated_;
}

// Blocks while suspended and not stopped, then returns whether a stop was asked.
bool TBMDExecuteThread::Terminated() {
  std::unique_lock lock(mutex_);
  resumed_.wait(lock, [this] { return !suspended_ || terminated_; });
  return terminated_;
}

void TBMDExecuteThread::SetPriority(ThreadPriority priority) {
  std::lock_guard lock(mutex_);
  priority_ = priority;
  native_.SetPriority(priority);
}

bool TBMDExecuteThread::Synchronize(std::function<void()> fn) { return app_.Send(std::move(fn)); }

void TBMDExecuteThread::Queue(std::function<void()> fn) { app_.Post(std::move(fn)); }

// native_ is set under mutex_, so a SetPriority from the UI thread cannot race with it.
void TBMDExecuteThread::Body() {
  {
    std::lock_guard lock(mutex_);
    native_ = NativeThread::Current();
    native_.SetPriority(priority_);
  }
  try {
    owner_.ExecuteWork(*this);
  } catch (...) {
    // As in ExecuteWork: nothing is reported, the completion follows.
  }
  // The owner lives until this has run: its destruction waits for it.
  app_.Send([this] { owner_.Complete(*this); });
}

// ---- TBMDThreadGroup ----

TBMDThreadGroup::TBMDThreadGroup(Control* owner, std::string name) : TBMDThreadBase(owner, std::move(name)) {}

// Members lose their pointer here so they never reach this freed group; their runs are not
// reported as stopped.
TBMDThreadGroup::~TBMDThreadGroup() {
  if (ThreadGroup() != nullptr) SetThreadGroup(nullptr);
  std::lock_guard lock(Lock());
  for (TBMDThreadBase* member : members_) member->group_ = nullptr;
  members_.clear();
}

int TBMDThreadGroup::RunningCount() const {
  std::lock_guard lock(Lock());
  return runningCount_;
}

void TBMDThreadGroup::NotifyGroupStart(TBMDThreadGroup& group) {
  ForEachMember([&group](TBMDThreadBase& member) { member.NotifyGroupStart(group); });
}

void TBMDThreadGroup::NotifyGroupStop(TBMDThreadGroup& group) {
  ForEachMember([&group](TBMDThreadBase& member) { member.NotifyGroupStop(group); });
}

void TBMDThreadGroup::Start(void* data) {
  ForEachMember([data](TBMDThreadBase& member) { member.Start(data); });
}

void TBMDThreadGroup::Stop() {
  ForEachMember([](TBMDThreadBase& member) { member.Stop(); });
}

void TBMDThreadGroup::Suspend() {
  ForEachMember([](TBMDThreadBase& member) { member.Suspend(); });
}

void TBMDThreadGroup::Resume() {
  ForEachMember([](TBMDThreadBase& member) { member.Resume(); });
}

std::vector<TBMDThreadBase*> TBMDThreadGroup::Members() const {
  std::lock_guard lock(Lock());
  return members_;
}

// Flattens nested groups depth first into the plain threads below them.
std::vector<TBMDThread*> TBMDThreadGroup::Workers() const {
  std::vector<TBMDThread*> workers;
  for (TBMDThreadBase* member : Members()) {
    if (auto* thread = dynamic_cast<TBMDThread*>(member)) {
      workers.push_back(thread);
    } else if (auto* group = dynamic_cast<TBMDThreadGroup*>(member)) {
      const std::vector<TBMDThread*> below = group->Workers();
      workers.insert(workers.end(), below.begin(), below.end());
    }
  }
  return workers;
}

void TBMDThreadGroup::ForEachMember(const std::function<void(TBMDThreadBase&)>& action) {
  // A copy: an action's handlers may change the membership.
  for (TBMDThreadBase* member : Members()) action(*member);
}

void TBMDThreadGroup::AddMember(TBMDThreadBase& member) {
  std::lock_guard lock(Lock());
  members_.push_back(&member);
}

void TBMDThreadGroup::RemoveMember(TBMDThreadBase& member) {
  std::lock_guard lock(Lock());
  std::erase(members_, &member);
}

// The member's handler runs under the lock; the enclosing group hears before OnStart, which fires
// only when the count goes from 0 to 1.
void TBMDThreadGroup::ThreadStarted(TBMDThread& sender, TBMDExecuteThread& thread, void*& data) {
  bool first = false;
  {
    std::lock_guard lock(Lock());
    first = runningCount_++ == 0;
    if (OnThreadStart) OnThreadStart(&sender, &thread, data);
  }
  if (ThreadGroup() != nullptr) ThreadGroup()->ThreadStarted(sender, thread, data);
  if (first && OnStart) OnStart(&sender, &thread, data);
}

// The count stops at zero, and last holds whenever it is zero afterwards, so a stop reported with
// the count already at zero fires OnTerminate again.
void TBMDThreadGroup::ThreadStopped(TBMDThread& sender, TBMDExecuteThread& thread, void*& data) {
  bool last = false;
  {
    std::lock_guard lock(Lock());
    if (runningCount_ > 0) --runningCount_;
    last = runningCount_ == 0;
  }
  if (OnThreadTerminate) OnThreadTerminate(&sender, &thread, data);
  if (ThreadGroup() != nullptr) ThreadGroup()->ThreadStopped(sender, thread, data);
  if (last && OnTerminate) OnTerminate(&sender, &thread, data);
}

// OnThreadUpdate fires for every update, but OnUpdate only when no other running member has a
// higher UpdatePriority: a sender ranked 1 beside a running member ranked 2 is silenced. Updates
// are not passed to an enclosing group.
void TBMDThreadGroup::MemberUpdate(TBMDThread& sender, TBMDExecuteThread& thread, void*& data, int percent) {
  if (OnThreadUpdate) OnThreadUpdate(&sender, &thread, data, percent);
  for (TBMDThreadBase* member : Members()) {
    // A running member that ranks higher speaks for the group.
    if (member != &sender && member->Running() && member->UpdatePriority() > sender.UpdatePriority()) return;
  }
  if (OnUpdate) OnUpdate(&sender, &thread, data, percent);
}

}  // namespace qv

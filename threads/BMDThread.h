#pragma once
// Worker thread components, placed on a form like a timer.
// - TBMDThread runs one piece of work (OnExecute) on a background thread each
//   time it is started, and tells the UI thread when the run starts
//   (OnStart), how it progresses (OnUpdate, while UpdateEnabled) and when it
//   has ended (OnTerminate).
// - TBMDThreadGroup gathers thread components and other groups, so that they
//   start and stop together and one set of handlers hears about all their runs.
//
// Threads: everything here is called on the UI thread, and every handler runs
// there, except OnExecute, which runs on the worker. The end of a run is
// handed to the UI thread through the Application's ordered queue (the same
// queue that carries the work's own calls, TBMDExecuteThread::Synchronize and
// Queue, so a last status update always comes before OnTerminate), and the
// worker waits until it has run: the UI thread must keep processing messages
// while a run can end. Modal loops do (the hand-off is a message to a window
// of ours on Windows).
//
// Lifetime: components are destroyed while their Application exists (forms
// are). Destroying a TBMDThread during a run asks the work to stop, processes
// messages until OnExecute has returned, and calls no OnTerminate.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "threads/ThreadPriority.h"
#include "ui/Control.h"
#include "ui/Timer.h"

namespace qv {

class Application;
class TBMDExecuteThread;
class TBMDThread;
class TBMDThreadGroup;

// Sender is always the thread component whose worker the event concerns, also
// in a group's events. Data is the run's data pointer, by reference: a handler
// may replace it, and later handlers of the same run see the new value.
using TBMDThreadDataNotifyEvent =
    std::function<void(TBMDThread* sender, TBMDExecuteThread* thread, void*& data)>;
using TBMDThreadUpdateNotifyEvent =
    std::function<void(TBMDThread* sender, TBMDExecuteThread* thread, void*& data, int percent)>;

class TBMDThreadBase : public Control {
 public:
  explicit TBMDThreadBase(Control* owner, std::string name = {});

  virtual bool Running() const = 0;
  // Tells group of each running worker of this component as if it had just
  // started (stopped).
  virtual void NotifyGroupStart(TBMDThreadGroup& group) = 0;
  virtual void NotifyGroupStop(TBMDThreadGroup& group) = 0;
  // The join rule: refused, with nothing changed, when this component is
  // group itself or a group above it. Does not set ThreadGroup.
  virtual bool JoinGroup(TBMDThreadGroup& group);
  virtual void LeaveGroup(TBMDThreadGroup& group);
  virtual void Start() { Start(nullptr); }
  virtual void Start(void* data) = 0;
  virtual void Stop() = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;

  TBMDThreadGroup* ThreadGroup() const { return group_; }
  // Leaves the current group, then joins the new one; when the new one
  // refuses, the component belongs to no group.
  void SetThreadGroup(TBMDThreadGroup* group);
  // Used by the group's OnUpdate rule.
  int UpdatePriority() const { return updatePriority_; }
  void SetUpdatePriority(int priority) { updatePriority_ = priority; }

  // Held around OnStart, OnUpdate and OnTerminate (a group's: around its lists,
  // its running count and OnThreadStart); re-entrant, so those handlers may
  // call Start. OnExecute runs without it and may take it to share data
  // with them.
  std::recursive_mutex& Lock() const { return lock_; }

  TBMDThreadUpdateNotifyEvent OnUpdate;
  TBMDThreadDataNotifyEvent OnStart;
  TBMDThreadDataNotifyEvent OnTerminate;

 protected:
  // Calls a set handler under the lock.
  void CallLocked(const TBMDThreadDataNotifyEvent& handler, TBMDThread& sender, TBMDExecuteThread& thread,
                  void*& data);

 private:
  friend class TBMDThreadGroup;  // detaches its members when it goes

  TBMDThreadGroup* group_ = nullptr;
  int updatePriority_ = 0;
  mutable std::recursive_mutex lock_;
};

class TBMDThread : public TBMDThreadBase {
 public:
  explicit TBMDThread(Control* owner, std::string name = {});
  ~TBMDThread() override;

  // From Start until the completion forgets the worker (just before OnTerminate).
  bool Running() const override { return worker_ != nullptr; }
  void NotifyGroupStart(TBMDThreadGroup& group) override;
  void NotifyGroupStop(TBMDThreadGroup& group) override;
  using TBMDThreadBase::Start;
  // Begins a run; does nothing while a worker exists. An exception from
  // OnStart (or a thread the system cannot make) reaches the caller with no
  // run left behind: the worker is discarded without running, and a group
  // that was told of its start is told of its stop. Throws std::logic_error
  // when there is no Application.
  void Start(void* data) override;
  // Asks the running work to stop (resuming it first): a request that
  // OnExecute polls through TBMDExecuteThread::Terminated.
  void Stop() override;
  void Suspend() override;
  void Resume() override;

  // Milliseconds between update ticks; 100 at creation.
  int RefreshInterval() const { return updateTimer_.Interval(); }
  void SetRefreshInterval(int milliseconds) { updateTimer_.SetInterval(milliseconds); }
  // Given to each worker; a change applies at once to a running one.
  ThreadPriority Priority() const { return priority_; }
  void SetPriority(ThreadPriority priority);
  // When true, OnUpdate ticks every RefreshInterval while a run goes on.
  bool UpdateEnabled() const { return updateEnabled_; }
  void SetUpdateEnabled(bool enabled);
  // Whether the last run's work had been asked to stop when it ended.
  bool LastRunStopped() const { return lastRunStopped_; }
  // The running worker, or null.
  TBMDExecuteThread* Worker() const { return worker_.get(); }

  TBMDThreadDataNotifyEvent OnExecute;

 protected:
  // The update timer's tick.
  virtual void UpdateTick();
  // The run's work, on the worker thread.
  virtual void ExecuteWork(TBMDExecuteThread& worker);
  // The end of a run, on the UI thread.
  virtual void WorkerFinished(TBMDExecuteThread& worker);
  // The end of a run while the component is being destroyed: only forgets it.
  virtual void DetachWorker(TBMDExecuteThread& worker);

 private:
  friend class TBMDExecuteThread;
  // The worker's completion, on the UI thread.
  void Complete(TBMDExecuteThread& worker);
  void DiscardUnlaunchedWorker();
  // The update timer runs while updates are enabled and a worker exists.
  void SyncUpdateTimer();

  Timer updateTimer_;
  ThreadPriority priority_ = ThreadPriority::Normal;
  bool updateEnabled_ = false;
  bool destroying_ = false;
  std::atomic<bool> lastRunStopped_{false};
  std::shared_ptr<TBMDExecuteThread> worker_;
};

// The worker of one run: a system thread made suspended and started by its
// first Resume. It frees itself once its completion has run on the UI thread.
// OnExecute reaches it through its Thread parameter.
class TBMDExecuteThread : public std::enable_shared_from_this<TBMDExecuteThread> {
 public:
  TBMDThread& Owner() const { return owner_; }
  // The run's data pointer, as given to Start (or replaced by a handler).
  void*& Data() { return data_; }
  // Passed to OnUpdate as Percent; 0 at creation.
  int Progress() const { return progress_; }
  void SetProgress(int percent) { progress_ = percent; }

  // Whether the run was asked to stop. Suspension is cooperative: while the
  // worker is suspended, this waits until it is resumed or asked to stop, so
  // a handler pauses where it polls.
  bool Terminated();
  bool Suspended() const;

  // Hand-off to the UI thread, in order with each other and with the run's
  // completion. Synchronize waits until fn has run (at once when called on
  // the UI thread) and returns false when fn raised (the error was shown) or
  // the application ended first.
  bool Synchronize(std::function<void()> fn);
  void Queue(std::function<void()> fn);

 private:
  friend class TBMDThread;
  TBMDExecuteThread(TBMDThread& owner, Application& app, void* data, ThreadPriority priority);

  bool Launched() const;
  void Resume();     // the first one starts the system thread
  void Suspend();
  void Terminate();  // resumes, then asks to stop
  bool TerminateRequested() const;
  void SetPriority(ThreadPriority priority);
  void Body();

  TBMDThread& owner_;
  Application& app_;
  void* data_;
  std::atomic<int> progress_{0};
  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable resumed_;
  bool launched_ = false;
  bool suspended_ = true;
  bool terminated_ = false;
  ThreadPriority priority_;
  NativeThread native_;
};

class TBMDThreadGroup : public TBMDThreadBase {
 public:
  explicit TBMDThreadGroup(Control* owner, std::string name = {});
  // Leaves its own group, then detaches its members (without events).
  ~TBMDThreadGroup() override;

  bool Running() const override { return RunningCount() > 0; }
  // Workers now running anywhere below the group.
  virtual int RunningCount() const;
  void NotifyGroupStart(TBMDThreadGroup& group) override;
  void NotifyGroupStop(TBMDThreadGroup& group) override;
  // Each applies to every direct member, in member order.
  using TBMDThreadBase::Start;
  void Start(void* data) override;
  void Stop() override;
  void Suspend() override;
  void Resume() override;

  // Thread components and groups that joined this group, in joining order.
  std::vector<TBMDThreadBase*> Members() const;
  // Every thread component below the group, those of member groups included.
  std::vector<TBMDThread*> Workers() const;

  TBMDThreadUpdateNotifyEvent OnThreadUpdate;
  TBMDThreadDataNotifyEvent OnThreadStart;
  TBMDThreadDataNotifyEvent OnThreadTerminate;

 private:
  friend class TBMDThreadBase;
  friend class TBMDThread;
  void AddMember(TBMDThreadBase& member);
  void RemoveMember(TBMDThreadBase& member);
  void ForEachMember(const std::function<void(TBMDThreadBase&)>& action);
  // A worker started or stopped anywhere below the group.
  void ThreadStarted(TBMDThread& sender, TBMDExecuteThread& thread, void*& data);
  void ThreadStopped(TBMDThread& sender, TBMDExecuteThread& thread, void*& data);
  // An update tick of a direct member.
  void MemberUpdate(TBMDThread& sender, TBMDExecuteThread& thread, void*& data, int percent);

  std::vector<TBMDThreadBase*> members_;
  int runningCount_ = 0;
};

}  // namespace qv

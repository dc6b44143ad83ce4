// Worker thread components on real threads with the headless application:
// one run per start, the end of a run on the UI thread after the work's own
// hand-offs, destruction during a run, stop and suspend, a failing OnStart,
// update ticks on the fake clock, and the group rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threads/BMDThread.h"
#include "ui/HeadlessApplication.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qv {
namespace {

using std::chrono::milliseconds;
using Texts = std::vector<std::string>;

// A door the work waits at until the test opens it.
class Gate {
 public:
  // Sets the flag under the lock so a waiter testing it cannot miss the change, then wakes every
  // waiter. The gate never closes again, so later Waits return at once.
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void Wait() {
    // The predicate makes Wait return immediately if Open came first, and it ignores spurious
    // wake-ups.
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Names the sender and the event, for checking who heard what in which order.
std::string Heard(const char* event, TBMDThread* sender) { return std::string(event) + " " + sender->Name(); }

class BMDThreadTest : public ::testing::Test {
 protected:
  // Runs the message loop until the component's run (and any it started) ended.
  void WaitUntilIdle(const TBMDThreadBase& component) {
    // The end of a run reaches the component through the message loop, so the loop must be pumped
    // for Running() to turn false. After 10 seconds the assertion fails, and it returns only from
    // this helper, not from the test.
    ASSERT_TRUE(app_.ProcessMessagesUntil([&] { return !component.Running(); }, milliseconds(10000)))
        << component.Name() << " still runs";
  }
  // A component whose work waits at gate.
  static void WorkWaitsAt(TBMDThread& thread, Gate& gate) {
    // The gate is captured by reference and must outlive the run.
    thread.OnExecute = [&gate](TBMDThread*, TBMDExecuteThread*, void*&) { gate.Wait(); };
  }

  // Supplies the message loop, the recorded message boxes, the queued responders and the fake
  // clock that the tests drive.
  HeadlessApplication app_;
};

TEST_F(BMDThreadTest, ASecondStartDuringARunIsIgnored) {
  TBMDThread thread(nullptr, "bmdBackupRegistry");
  Gate gate;
  int starts = 0;
  int terminates = 0;
  // executes is atomic because the worker thread writes it; starts and terminates are touched only
  // on the UI thread.
  std::atomic<int> executes{0};
  thread.OnStart = [&](TBMDThread*, TBMDExecuteThread*, void*&) { ++starts; };
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread*, void*&) {
    ++executes;
    gate.Wait();
  };
  thread.OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) { ++terminates; };

  int first = 1;
  int second = 2;
  thread.Start(&first);
  // Comparing the worker's Data after the second Start shows that Start replaced neither the
  // running worker nor its data.
  void* const firstRunData = thread.Worker()->Data();
  thread.Start(&second);
  EXPECT_TRUE(thread.Running());
  EXPECT_EQ(thread.Worker()->Data(), firstRunData);
  gate.Open();
  WaitUntilIdle(thread);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(executes, 1);
  EXPECT_EQ(terminates, 1);
  // Once the run has ended, the component holds no worker.
  EXPECT_EQ(thread.Worker(), nullptr);
}

TEST_F(BMDThreadTest, StartFromOnTerminateBeginsANewRun) {
  TBMDThread thread(nullptr, "bmdRestore");
  int first = 1;
  int second = 2;
  std::vector<void*> executed;  // written by one worker after the other
  std::vector<void*> terminated;
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread*, void*& data) { executed.push_back(data); };
  thread.OnTerminate = [&](TBMDThread* sender, TBMDExecuteThread*, void*& data) {
    EXPECT_FALSE(sender->Running()) << "the worker is forgotten before OnTerminate";
    terminated.push_back(data);
    // Running() is already false here, so this Start begins a new run. Running() is then true
    // again when WaitUntilIdle checks, so it waits for the second run as well.
    if (terminated.size() == 1) sender->Start(&second);
  };
  thread.Start(&first);
  WaitUntilIdle(thread);
  EXPECT_EQ(executed, (std::vector<void*>{&first, &second}));
  EXPECT_EQ(terminated, (std::vector<void*>{&first, &second}));
}

TEST_F(BMDThreadTest, HandlersSeeDataThatEarlierHandlersOfTheRunReplaced) {
  TBMDThread thread(nullptr, "bmdTest");
  int given = 0;
  int fromStart = 0;
  int fromExecute = 0;
  void* seenByExecute = nullptr;
  void* seenByTerminate = nullptr;
  // data is the worker's own field, passed by reference, so each handler's replacement is what the
  // next handler of the same run receives.
  thread.OnStart = [&](TBMDThread*, TBMDExecuteThread*, void*& data) { data = &fromStart; };
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread*, void*& data) {
    seenByExecute = data;
    data = &fromExecute;
  };
  thread.OnTerminate = [&](TBMDThread*, TBMDExecuteThread* worker, void*& data) {
    seenByTerminate = data;
    EXPECT_EQ(&worker->Data(), &data) << "Data is the worker's own field";
  };
  thread.Start(&given);
  WaitUntilIdle(thread);
  EXPECT_EQ(seenByExecute, &fromStart);
  EXPECT_EQ(seenByTerminate, &fromExecute);
}

TEST_F(BMDThreadTest, TheWorksHandOffsReachTheUiThreadInOrderBeforeTheEnd) {
  TBMDThread thread(nullptr, "bmdBackupRegistry");
  const std::thread::id ui = std::this_thread::get_id();
  Texts log;  // UI thread only
  std::thread::id worker;
  thread.OnStart = [&](TBMDThread*, TBMDExecuteThread*, void*&) {
    EXPECT_EQ(std::this_thread::get_id(), ui);
    log.push_back("start");
  };
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread* self, void*&) {
    worker = std::this_thread::get_id();
    // Queue hands the lambda to the UI thread without waiting; Synchronize waits for it and
    // returns false when it throws.
    self->Queue([&] { log.push_back("Exporting"); });
    EXPECT_TRUE(self->Synchronize([&] { log.push_back("sent"); }));
    EXPECT_FALSE(self->Synchronize([] { throw std::runtime_error("the export failed"); }));
    self->Queue([&] { log.push_back("Done"); });  // not waited for: must still come first
  };
  thread.OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) {
    EXPECT_EQ(std::this_thread::get_id(), ui);
    log.push_back("terminate");
  };
  thread.Start();
  WaitUntilIdle(thread);
  EXPECT_NE(worker, ui);
  // The queued "Done" comes before "terminate", so the end of the run is delivered after every
  // hand-off the work queued.
  EXPECT_EQ(log, (Texts{"start", "Exporting", "sent", "Done", "terminate"}));
  ASSERT_EQ(app_.MessageBoxes().size(), 1u) << "the failed hand-off is shown, as an error of a handler";
  // The exception's message is shown with a period appended.
  EXPECT_EQ(app_.MessageBoxes()[0].text, "the export failed.");
}

TEST_F(BMDThreadTest, TheEndOfARunIsDeliveredInsideAModalLoop) {
  TBMDThread thread(nullptr, "bmdBackupRegistry");
  Gate gate;
  WorkWaitsAt(thread, gate);
  bool terminated = false;
  thread.OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) { terminated = true; };
  thread.Start();
  bool endedDuringTheBox = false;
  // The box pumps messages while it is up, as a modal loop does.
  app_.QueueResponder([&](const MessageBoxRecord&) {
    // Opening the gate only inside the box makes the run end while the modal loop is up, so
    // pumping here must deliver OnTerminate.
    gate.Open();
    endedDuringTheBox = app_.ProcessMessagesUntil([&] { return terminated; }, milliseconds(10000));
    return MessageAnswer::Yes;
  });
  // This call returns only after the responder above has run.
  app_.MessageBox("Do you want to stop?", "Quorvane", MessageKind::Confirmation, MessageButtons::YesNo);
  EXPECT_TRUE(endedDuringTheBox);
  EXPECT_FALSE(thread.Running());
}

TEST_F(BMDThreadTest, AnExceptionInTheWorkEndsTheRunSilentlyAndTheEndFollows) {
  TBMDThread thread(nullptr, "bmdRestore");
  std::atomic<bool> after{false};
  int terminates = 0;
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread*, void*&) {
    // The throw ends the work before after is set. No message box and no stopped flag follow, yet
    // OnTerminate runs once.
    throw std::runtime_error("the import failed");
    after = true;
  };
  thread.OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) { ++terminates; };
  thread.Start();
  WaitUntilIdle(thread);
  EXPECT_FALSE(after);
  EXPECT_EQ(terminates, 1);
  EXPECT_TRUE(app_.MessageBoxes().empty());
  EXPECT_FALSE(thread.LastRunStopped());
}

TEST_F(BMDThreadTest, AFailingOnStartLeavesNoRunNoLockAndNoGroupCount) {
  TBMDThreadGroup group(nullptr, "group");
  TBMDThread thread(nullptr, "bmdBackupRegistry");
  thread.SetThreadGroup(&group);
  Texts heard;
  // Only the per-member events are recorded. The failed start must still report a matching thread
  // terminate so that the group's count returns to zero.
  group.OnThreadStart = [&](TBMDThread* sender, TBMDExecuteThread*, void*&) { heard.push_back(Heard("thread start", sender)); };
  group.OnThreadTerminate = [&](TBMDThread* sender, TBMDExecuteThread*, void*&) {
    heard.push_back(Heard("thread terminate", sender));
  };
  std::atomic<int> executes{0};
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread*, void*&) { ++executes; };
  thread.OnStart = [](TBMDThread*, TBMDExecuteThread*, void*&) {
    throw std::runtime_error("The backup folder cannot be created");
  };
  EXPECT_THROW(thread.Start(), std::runtime_error);
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(group.RunningCount(), 0);
  EXPECT_EQ(heard, (Texts{"thread start bmdBackupRegistry", "thread terminate bmdBackupRegistry"}));
  bool lockFree = false;
  // Only a try_lock from another thread shows whether any thread still holds the component's lock.
  std::thread([&] {
    lockFree = thread.Lock().try_lock();
    if (lockFree) thread.Lock().unlock();
  }).join();
  EXPECT_TRUE(lockFree) << "OnStart's lock was released";
  // A never-true predicate pumps the loop for the full 50 ms, giving a discarded worker time to
  // run had one been started.
  app_.ProcessMessagesUntil([] { return false; }, milliseconds(50));
  EXPECT_EQ(executes, 0) << "the discarded worker never ran";

  // With OnStart cleared, the same component starts normally, showing the failure left no state
  // behind.
  thread.OnStart = nullptr;
  thread.Start();
  WaitUntilIdle(thread);
  EXPECT_EQ(executes, 1);
}

TEST_F(BMDThreadTest, StopAsksTheWorkToEndAndTheNextStartClearsTheRequest) {
  TBMDThread thread(nullptr, "bmdRestore");
  Gate running;
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread* self, void*& data) {
    // The second run passes no data and ends at once, so it is never stopped.
    if (data == nullptr) return;  // a run that is not stopped
    running.Open();
    while (!self->Terminated()) std::this_thread::sleep_for(milliseconds(1));
  };
  int stoppable = 1;
  thread.Start(&stoppable);
  // Stop is called only after the work has reached its polling loop.
  running.Wait();
  thread.Stop();
  WaitUntilIdle(thread);
  EXPECT_TRUE(thread.LastRunStopped());
  thread.Start();
  WaitUntilIdle(thread);
  EXPECT_FALSE(thread.LastRunStopped());
}

TEST_F(BMDThreadTest, ASuspendedWorkerPausesWhereItPollsUntilResumedOrStopped) {
  TBMDThread thread(nullptr, "bmdTest");
  std::atomic<int> steps{0};
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread* self, void*&) {
    while (!self->Terminated()) {
      ++steps;
      std::this_thread::sleep_for(milliseconds(1));
    }
  };
  thread.Start();
  while (steps < 3) std::this_thread::yield();
  thread.Suspend();
  EXPECT_TRUE(thread.Worker()->Suspended());
  std::this_thread::sleep_for(milliseconds(20));  // the step under way reaches the poll
  const int paused = steps;
  std::this_thread::sleep_for(milliseconds(50));
  // Two readings taken 50 ms apart that match show the worker is paused at its poll.
  EXPECT_EQ(steps, paused);
  thread.Resume();
  while (steps < paused + 3) std::this_thread::yield();
  // Suspended again so that Stop has to resume the worker before it can end.
  thread.Suspend();
  thread.Stop();  // resumes it so that it can end
  WaitUntilIdle(thread);
  EXPECT_TRUE(thread.LastRunStopped());
}

TEST_F(BMDThreadTest, DestructionDuringARunWaitsForTheWorkAndSkipsOnTerminate) {
  struct Case {
    const char* name;
    bool polls;  // the work ends when asked to; otherwise it runs to its own end
  };
  // Work that polls Terminated and work that ignores it are both destroyed mid-run.
  for (const Case& c : {Case{"polling", true}, Case{"not polling", false}}) {
    SCOPED_TRACE(c.name);
    auto thread = std::make_unique<TBMDThread>(nullptr, "bmdBackupRegistry");
    Gate running;
    std::atomic<bool> workReturned{false};
    int terminates = 0;
    thread->OnExecute = [&](TBMDThread*, TBMDExecuteThread* self, void*&) {
      running.Open();
      if (c.polls) {
        while (!self->Terminated()) std::this_thread::sleep_for(milliseconds(1));
      } else {
        std::this_thread::sleep_for(milliseconds(100));
      }
      workReturned = true;
    };
    thread->OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) { ++terminates; };
    thread->Start();
    running.Wait();
    // Destroying the component during the run returns only after the work has returned, and
    // OnTerminate is never called.
    thread.reset();
    EXPECT_TRUE(workReturned);
    EXPECT_EQ(terminates, 0);
  }
}

TEST_F(BMDThreadTest, UpdatesTickOnlyWhileEnabledAndARunGoesOn) {
  TBMDThread updating(nullptr, "updating");
  TBMDThread quiet(nullptr, "quiet");  // as the program's two components are set
  updating.SetUpdateEnabled(true);
  // Enabling updates gives the default refresh interval of 100 ms on the fake clock.
  EXPECT_EQ(updating.RefreshInterval(), 100);
  Gate gate;
  Gate progressed;
  std::vector<int> percents;
  int quietUpdates = 0;
  updating.OnExecute = [&](TBMDThread*, TBMDExecuteThread* self, void*&) {
    self->SetProgress(40);
    progressed.Open();
    gate.Wait();
  };
  // quiet shares the gate but keeps updates disabled, so its OnUpdate must never fire.
  WorkWaitsAt(quiet, gate);
  updating.OnUpdate = [&](TBMDThread*, TBMDExecuteThread*, void*&, int percent) { percents.push_back(percent); };
  quiet.OnUpdate = [&](TBMDThread*, TBMDExecuteThread*, void*&, int) { ++quietUpdates; };
  app_.AdvanceTime(milliseconds(500));
  EXPECT_TRUE(percents.empty()) << "no ticks before a run";
  updating.Start();
  quiet.Start();
  // Waiting until progress is set to 40 keeps the ticks from reporting an earlier value.
  progressed.Wait();
  app_.AdvanceTime(milliseconds(350));
  // 350 ms at a 100 ms interval gives three ticks, at 100, 200 and 300 ms, each reporting progress
  // 40.
  EXPECT_EQ(percents, (std::vector<int>{40, 40, 40}));
  gate.Open();
  WaitUntilIdle(updating);
  WaitUntilIdle(quiet);
  app_.AdvanceTime(milliseconds(500));
  EXPECT_EQ(percents.size(), 3u) << "no ticks after the run";
  EXPECT_EQ(quietUpdates, 0);
}

#ifndef _WIN32
// On Linux, getpriority given a thread id from gettid reads that single thread's nice value rather
// than the process's.
int NiceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); }

TEST_F(BMDThreadTest, TheWorkerRunsAtThePriorityGivenAlsoWhenChangedDuringTheRun) {
  TBMDThread thread(nullptr, "bmdTest");
  // The test expects Lowest to show as nice 10 and Idle as 19. The change made during the run must
  // reach the already running worker.
  thread.SetPriority(ThreadPriority::Lowest);
  Gate changed;
  Gate measured;
  std::atomic<int> atStart{0};
  std::atomic<int> afterChange{0};
  thread.OnExecute = [&](TBMDThread*, TBMDExecuteThread*, void*&) {
    atStart = NiceOfThisThread();
    measured.Open();
    // measured and changed order the two readings: the first before the priority change, the
    // second after it.
    changed.Wait();
    afterChange = NiceOfThisThread();
  };
  thread.Start();
  measured.Wait();
  thread.SetPriority(ThreadPriority::Idle);  // lowering needs no privilege
  changed.Open();
  WaitUntilIdle(thread);
  EXPECT_EQ(atStart, 10);
  EXPECT_EQ(afterChange, 19);
  EXPECT_EQ(NiceOfThisThread(), 0) << "the UI thread keeps its own";
}
#endif

// ---- Groups ----

class BMDThreadGroupTest : public BMDThreadTest {
 protected:
  // Records every event of a group as "event sender".
  void Listen(TBMDThreadGroup& group, Texts& heard) {
    // data builds a handler for the four start and terminate events, and update builds one for the
    // two update events, which also receive a percentage. Both record "event sender"; the event
    // names are string literals, so the lambdas can keep pointers to them.
    auto data = [&heard](const char* event) {
      return [&heard, event](TBMDThread* sender, TBMDExecuteThread*, void*&) { heard.push_back(Heard(event, sender)); };
    };
    auto update = [&heard](const char* event) {
      return [&heard, event](TBMDThread* sender, TBMDExecuteThread*, void*&, int) {
        heard.push_back(Heard(event, sender));
      };
    };
    group.OnStart = data("start");
    group.OnTerminate = data("terminate");
    group.OnThreadStart = data("thread start");
    group.OnThreadTerminate = data("thread terminate");
    group.OnUpdate = update("update");
    group.OnThreadUpdate = update("thread update");
  }
};

TEST_F(BMDThreadGroupTest, TwoRunningMembersStartTheGroupOnceAndEndItOnce) {
  TBMDThreadGroup group(nullptr, "group");
  TBMDThread first(nullptr, "first");
  TBMDThread second(nullptr, "second");
  first.SetThreadGroup(&group);
  second.SetThreadGroup(&group);
  Texts heard;
  Listen(group, heard);
  Gate firstGate;
  Gate secondGate;
  WorkWaitsAt(first, firstGate);
  WorkWaitsAt(second, secondGate);

  group.Start();
  // The group's own start arrives with the first member that starts and is named after it; the
  // second member adds only its thread start.
  EXPECT_EQ(heard, (Texts{"thread start first", "start first", "thread start second"}));
  EXPECT_EQ(group.RunningCount(), 2);
  EXPECT_TRUE(group.Running());

  heard.clear();
  firstGate.Open();
  WaitUntilIdle(first);
  EXPECT_EQ(heard, (Texts{"thread terminate first"}));
  EXPECT_EQ(group.RunningCount(), 1);

  heard.clear();
  secondGate.Open();
  WaitUntilIdle(second);
  // The group ends with its last running member and is named after it.
  EXPECT_EQ(heard, (Texts{"thread terminate second", "terminate second"}));
  EXPECT_FALSE(group.Running());
}

TEST_F(BMDThreadGroupTest, ANestedGroupHearsStartsAndStopsButNotUpdates) {
  TBMDThreadGroup outer(nullptr, "outer");
  TBMDThreadGroup inner(nullptr, "inner");
  TBMDThread thread(nullptr, "bmdBackupRegistry");
  inner.SetThreadGroup(&outer);
  thread.SetThreadGroup(&inner);
  // Workers also lists the threads of nested groups.
  EXPECT_EQ(outer.Workers(), (std::vector<TBMDThread*>{&thread}));
  Texts innerHeard;
  Texts outerHeard;
  Listen(inner, innerHeard);
  Listen(outer, outerHeard);
  Gate gate;
  WorkWaitsAt(thread, gate);
  thread.SetUpdateEnabled(true);

  outer.Start();
  // After one 100 ms tick the inner group hears the update but the outer one does not.
  app_.AdvanceTime(milliseconds(100));
  gate.Open();
  WaitUntilIdle(outer);
  EXPECT_EQ(innerHeard, (Texts{"thread start bmdBackupRegistry", "start bmdBackupRegistry",
                               "thread update bmdBackupRegistry", "update bmdBackupRegistry",
                               "thread terminate bmdBackupRegistry", "terminate bmdBackupRegistry"}));
  EXPECT_EQ(outerHeard, (Texts{"thread start bmdBackupRegistry", "start bmdBackupRegistry",
                               "thread terminate bmdBackupRegistry", "terminate bmdBackupRegistry"}));
}

TEST_F(BMDThreadGroupTest, AGroupNeverJoinsItselfOrAGroupBelowIt) {
  TBMDThreadGroup top(nullptr, "top");
  TBMDThreadGroup middle(nullptr, "middle");
  TBMDThreadGroup bottom(nullptr, "bottom");
  TBMDThreadGroup other(nullptr, "other");
  middle.SetThreadGroup(&top);
  bottom.SetThreadGroup(&middle);

  // Joining itself is refused, leaving other without a group and without members.
  other.SetThreadGroup(&other);
  EXPECT_EQ(other.ThreadGroup(), nullptr);
  EXPECT_TRUE(other.Members().empty());

  top.SetThreadGroup(&other);  // allowed: other is not below top
  ASSERT_EQ(top.ThreadGroup(), &other);
  // bottom lies below top through middle, so joining it is refused, and top also leaves other.
  top.SetThreadGroup(&bottom);  // refused: top leaves other and ends in no group
  EXPECT_EQ(top.ThreadGroup(), nullptr);
  EXPECT_TRUE(other.Members().empty());
  EXPECT_TRUE(bottom.Members().empty());

  // Joining one of its own members is refused in the same way.
  middle.SetThreadGroup(&bottom);
  EXPECT_EQ(middle.ThreadGroup(), nullptr);
  EXPECT_TRUE(top.Members().empty());
}

TEST_F(BMDThreadGroupTest, JoiningOrLeavingDuringARunCountsTheRunningWorker) {
  TBMDThreadGroup group(nullptr, "group");
  TBMDThread thread(nullptr, "bmdRestore");
  Texts heard;
  Listen(group, heard);
  Gate gate;
  WorkWaitsAt(thread, gate);
  thread.Start();
  // Joining during a run counts the running worker and sends the start events; leaving sends the
  // terminate events.
  thread.SetThreadGroup(&group);
  EXPECT_EQ(group.RunningCount(), 1);
  thread.SetThreadGroup(nullptr);
  EXPECT_EQ(group.RunningCount(), 0);
  gate.Open();
  WaitUntilIdle(thread);
  EXPECT_EQ(heard, (Texts{"thread start bmdRestore", "start bmdRestore", "thread terminate bmdRestore",
                          "terminate bmdRestore"}))
      << "the run's end after leaving is not heard";
}

TEST_F(BMDThreadGroupTest, AHigherUpdatePriorityOfARunningMemberSpeaksForTheGroup) {
  TBMDThreadGroup group(nullptr, "group");
  TBMDThread high(nullptr, "high");
  TBMDThread low(nullptr, "low");
  high.SetUpdatePriority(1);
  Gate highGate;
  Gate lowGate;
  // Both members join with updates enabled; high has update priority 1.
  for (auto [thread, gate] : {std::pair{&high, &highGate}, std::pair{&low, &lowGate}}) {
    thread->SetThreadGroup(&group);
    thread->SetUpdateEnabled(true);
    WorkWaitsAt(*thread, *gate);
  }
  Texts heard;
  Listen(group, heard);
  group.Start();
  heard.clear();
  app_.AdvanceTime(milliseconds(100));
  // The two thread updates arrive in no fixed order, so they are sorted; only high's update speaks
  // for the group.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (Texts{"thread update high", "thread update low", "update high"}));

  highGate.Open();
  WaitUntilIdle(high);
  heard.clear();
  app_.AdvanceTime(milliseconds(100));
  // Once high has ended, low speaks for the group.
  EXPECT_EQ(heard, (Texts{"thread update low", "update low"}));
  lowGate.Open();
  WaitUntilIdle(group);
}

TEST_F(BMDThreadGroupTest, AMemberDestroyedDuringARunLeavesTheGroupCountRight) {
  TBMDThreadGroup group(nullptr, "group");
  Texts heard;
  Listen(group, heard);
  auto thread = std::make_unique<TBMDThread>(nullptr, "bmdBackupRegistry");
  thread->SetThreadGroup(&group);
  thread->OnExecute = [](TBMDThread*, TBMDExecuteThread* self, void*&) {
    while (!self->Terminated()) std::this_thread::sleep_for(milliseconds(1));
  };
  thread->Start();
  // The member is destroyed while its work runs. The group still hears the thread terminate and
  // terminate events, which bring its count back to zero.
  thread.reset();
  EXPECT_EQ(group.RunningCount(), 0);
  EXPECT_TRUE(group.Members().empty());
  EXPECT_EQ(heard, (Texts{"thread start bmdBackupRegistry", "start bmdBackupRegistry",
                          "thread terminate bmdBackupRegistry", "terminate bmdBackupRegistry"}));
}

TEST_F(BMDThreadGroupTest, ADestroyedGroupLeavesItsMembersWithoutAGroup) {
  TBMDThreadGroup outer(nullptr, "outer");
  auto group = std::make_unique<TBMDThreadGroup>(nullptr, "group");
  TBMDThread thread(nullptr, "bmdRestore");
  group->SetThreadGroup(&outer);
  thread.SetThreadGroup(group.get());
  Gate gate;
  WorkWaitsAt(thread, gate);
  thread.Start();
  EXPECT_EQ(outer.RunningCount(), 1);
  // Destroying the group while its member runs clears the member's group and removes the group
  // from outer, whose count drops to zero.
  group.reset();
  EXPECT_EQ(thread.ThreadGroup(), nullptr);
  EXPECT_TRUE(outer.Members().empty());
  EXPECT_EQ(outer.RunningCount(), 0);
  gate.Open();
  WaitUntilIdle(thread);  // its end reaches no group
}

}  // namespace
}  // namespace qv

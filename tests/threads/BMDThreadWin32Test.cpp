// Worker thread components with the Win32 application: the end of a run
// and the work's status updates travel as messages to a window of ours, so a
// modal loop that Windows runs (a message box) delivers them in order, and
// destruction during a run pumps the real message queue. Needs a display;
// skipped without one.
#include <gtest/gtest.h>

#include "ui/win32/Win32Util.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "threads/BMDThread.h"
#include "ui/win32/Win32Application.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using Texts = std::vector<std::string>;

constexpr const char* kBoxCaption = "Quorvane thread test";

bool DisplayAvailable() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

// Presses OK on the test's message box; false when it is not up.
bool CloseTheBox() {
  HWND box = FindWindowW(L"#32770", Wide(kBoxCaption).c_str());
  if (box == nullptr) return false;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return true;
}

// Closes the box after a while if the test did not: a lost hand-off fails
// the test instead of hanging it.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          while (!done_) {
            if (!ended_.wait_for(lock, milliseconds(10000), [this] { return done_; })) {
              fired_ = CloseTheBox() || fired_;
            }
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  bool Fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

TEST(BMDThreadWin32, TheEndOfARunArrivesInsideAMessageBoxAfterTheLastStatus) {
  if (!DisplayAvailable()) GTEST_SKIP() << "no display";
  Win32Application app;
  TBMDThread thread(nullptr, "bmdBackupRegistry");
  Texts log;  // UI thread only
  thread.OnExecute = [&log](TBMDThread*, TBMDExecuteThread* self, void*&) {
    std::this_thread::sleep_for(milliseconds(200));  // the box is up by now
    self->Queue([&log] { log.push_back("Done"); });
  };
  bool closedByTheEnd = false;
  thread.OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) {
    log.push_back("terminate");
    closedByTheEnd = CloseTheBox();
  };
  Watchdog watchdog;
  thread.Start();
  app.MessageBox("Waiting for the run to end", kBoxCaption, MessageKind::Information, MessageButtons::Ok);
  EXPECT_TRUE(closedByTheEnd);
  EXPECT_FALSE(watchdog.Fired());
  EXPECT_EQ(log, (Texts{"Done", "terminate"}));
  EXPECT_FALSE(thread.Running());
}

TEST(BMDThreadWin32, DestructionDuringARunPumpsTheMessageQueueUntilTheWorkReturned) {
  if (!DisplayAvailable()) GTEST_SKIP() << "no display";
  Win32Application app;
  auto thread = std::make_unique<TBMDThread>(nullptr, "bmdRestore");
  std::atomic<bool> workReturned{false};
  std::atomic<bool> running{false};
  bool terminated = false;
  thread->OnExecute = [&](TBMDThread*, TBMDExecuteThread* self, void*&) {
    running = true;
    while (!self->Terminated()) std::this_thread::sleep_for(milliseconds(1));
    self->Synchronize([] {});  // a status update while the UI thread waits in the destructor
    workReturned = true;
  };
  thread->OnTerminate = [&](TBMDThread*, TBMDExecuteThread*, void*&) { terminated = true; };
  thread->Start();
  while (!running) std::this_thread::yield();
  thread.reset();
  EXPECT_TRUE(workReturned);
  EXPECT_FALSE(terminated);
}

}  // namespace
}  // namespace qv

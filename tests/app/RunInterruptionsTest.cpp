// Backup and restore runs cut short, with real worker threads (scripts/test
// runs this under ThreadSanitizer too): Stop at a row and before the first
// row, an error in the worker, the lists rebuilt mid-run, the window closed
// during the run, during the system restore point's wait and during the
// closing message. Each case ends (nothing hangs), leaves no registry
// editor running, and shows the statuses, closing text and files it should.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "tests/app/PagesFixture.h"

namespace qv {
namespace {

using test::Gate;
using test::Lines;
using test::PagesFixture;

// The restore point folder this fixture's backups write.
const std::string kPoint = PagesFixture::kPoint;
const Lines kRoots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                      "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
// The branch rows of a backup, in the file system's order.
const Lines kBranches = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                         "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// The clock the backup's worker reads first: it can hold the worker before
// its first row, or fail.
class TestClock : public Locale {
 public:
  explicit TestClock(Locale& inner) : inner_(inner) {}
  // fail is checked before hold, so a failing clock never reaches the gate. With hold set, the
  // worker arrives at the gate and waits until the test opens it.
  LocalTime Now() override {
    if (fail) throw std::runtime_error("the clock failed");
    if (hold) gate.Arrive();
    return inner_.Now();
  }
  std::string ShortDateFormat() override { return inner_.ShortDateFormat(); }
  std::string LongTimeFormat() override { return inner_.LongTimeFormat(); }
  int CompareStrings(std::string_view a, std::string_view b) override {
    return inner_.CompareStrings(a, b);
  }
  // Atomic because the test thread sets these and the worker thread reads them.
  std::atomic<bool> hold{false}, fail{false};
  Gate gate;

 private:
  Locale& inner_;
};

// Programs that cannot be started: the editor call raises.
class FailingProcesses : public ProcessLauncher {
 public:
  explicit FailingProcesses(ProcessLauncher& inner) : inner_(inner) {}
  // Every start throws. The other calls pass through, so shell runs and process listing still
  // behave.
  std::unique_ptr<ChildProcess> Start(std::string_view, std::string_view, ShowState) override {
    throw std::runtime_error("no process can be made");
  }
  std::optional<std::uint32_t> ShellRunAndWait(void* owner, std::string_view file,
                       const std::function<void()>& pump) override {
    return inner_.ShellRunAndWait(owner, file, pump);
  }
  std::vector<ProcessEntry> ListProcesses() override { return inner_.ListProcesses(); }
  std::string ProcessImagePath(std::uint32_t id) override { return inner_.ProcessImagePath(id); }
  bool Terminate(std::uint32_t id) override { return inner_.Terminate(id); }

 private:
  ProcessLauncher& inner_;
};

// The run's surroundings, with the test's clock and process launcher
// installed over the mapped machine's.
class Bench : public PagesFixture {
 public:
  // clock and failing wrap the mapped tree's locale and programs. platform_ is emplaced in the
  // body, after every member it points at exists. The companion gate is opened so that only cases
  // that close it hold the restore point's wait.
  Bench() : PagesFixture(true), clock(tree.Locale()), failing(tree.Programs()) {
    PlatformServices services = Platform::Services();
    services.locale = &clock;
    services.processes = &launcher;
    services.processMessages = [this] { app.ProcessMessages(); };  // as the program installs it
    platform_.emplace(services);
    GateTheCompanion();
    companionGate.Open();
  }
  ~Bench() {
    // Every gate is opened before the window is destroyed, so a worker held at a gate can finish
    // and closing does not wait forever. The window goes before platform_.
    editorGate.Open();
    companionGate.Open();
    clock.gate.Open();
    window.reset();
  }
  // Makes the restore point the restore cases restore from.
  void MakeRestorePoint() {
    // The editor gate is open only for this backup. It is closed again so that restore imports are
    // held unless a case lets them through.
    editorGate.Open();
    window->backup.btnStartBackupClick();
    ASSERT_TRUE(WaitForBackup());
    editorGate.Close();
    app.ClearMessageBoxes();
    window->toolRegRestoreClick();
  }
  int Imports() {
    int count = 0;
    // An import is a start whose command line begins " /s "; other starts are not counted.
    for (const ProgramStart& start : Starts()) count += start.commandLine.starts_with(" /s ");
    return count;
  }
  // Opens the gate from another thread a little later, while this thread
  // is held (closing the window waits for the worker).
  void OpenLater(Gate& gate) {
    opener_ = std::thread([&gate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.Open();
    });
  }
  void CloseWindow() {
    // Close waits for the worker, which the opener frees. The join afterwards makes sure the
    // opener thread has ended.
    window->Close();
    window.reset();
    if (opener_.joinable()) opener_.join();
  }

  TestClock clock;
  FailingProcesses failing;
  // Delegates to the program table or, once failing is set, refuses.
  class Launcher : public ProcessLauncher {
   public:
    explicit Launcher(Bench& bench) : bench_(bench) {}
    ProcessLauncher& Inner() {
      // Chosen on every call, so setting fail switches later starts to throwing while the earlier
      // ones stand.
      return bench_.fail ? static_cast<ProcessLauncher&>(bench_.failing) : bench_.tree.Programs();
    }
    std::unique_ptr<ChildProcess> Start(std::string_view a, std::string_view c, ShowState s) override {
      return Inner().Start(a, c, s);
    }
    std::optional<std::uint32_t> ShellRunAndWait(void* o, std::string_view f,
                                                 const std::function<void()>& p) override {
      return Inner().ShellRunAndWait(o, f, p);
    }
    std::vector<ProcessEntry> ListProcesses() override { return Inner().ListProcesses(); }
    std::string ProcessImagePath(std::uint32_t id) override { return Inner().ProcessImagePath(id); }
    bool Terminate(std::uint32_t id) override { return Inner().Terminate(id); }

   private:
    Bench& bench_;
  } launcher{*this};
  std::atomic<bool> fail{false};

 private:
  std::optional<ScopedPlatform> platform_;
  std::thread opener_;
};

enum class Page { Backup, Restore };

struct Case {
  const char* name;
  Page page;
  std::function<void(Bench&)> act;  // starts the run and cuts it short
  bool windowLeft;
  Lines statuses;       // of the run's rows, when the window is left
  std::string closing;  // the closing message; "" when none is shown
  Lines files;          // backup: files of the restore point
  int imports;          // restore: imports started
};

const std::string kStopped = "Backup Finished\r\rThe backup was stopped.\rNot backed up: ";
const std::string kNotCompleted = "The restore has not been completed.\r\r";

void StartBackup(Bench& b) { b.window->backup.btnStartBackupClick(); }
// The Yes is queued before the click, so the stop question is answered as it appears.
void StopBackup(Bench& b) {
  b.app.QueueAnswer(MessageAnswer::Yes);
  b.window->backup.btnStopBackupClick();
}
void StartRestore(Bench& b) {
  b.MakeRestorePoint();
  b.window->restore.btnRestoreStartClick();
}
// Runs action once, from inside the wait for the system restore point.
void DuringRestorePointWait(Bench& b, std::function<void(Bench&)> action) {
  // Closed so the restore point's wait holds at the gate.
  b.companionGate.Close();
  // The application may call a copy of the hook: the flag is shared.
  auto done = std::make_shared<bool>(false);
  b.app.AddProcessMessagesHook([&b, action, done](int) {
    // Acts only once the companion has reached its gate, meaning the wait has begun, and only the
    // first time. It then opens the gate so the wait can end.
    if (*done || b.companionGate.Arrived() == 0) return;
    *done = true;
    action(b);
    b.companionGate.Open();
  });
}

const Case kCases[] = {
    {"backup: stop at the third row", Page::Backup,
     [](Bench& b) {
       // Two editor calls pass and the third waits, so the stop lands on row 3. Rows 1 and 2 are
       // Done and write their files, and row 3 becomes Stopped.
       b.editorGate.LetThrough(2);
       StartBackup(b);
       ASSERT_TRUE(b.editorGate.WaitArrived(3));
       StopBackup(b);
       b.editorGate.Open();
     },
     true, {"Done", "Done", "Stopped", "", ""},
     kStopped + "HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG",
     {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg"}, 0},
    {"backup: stop before the first row", Page::Backup,
     [](Bench& b) {
       // The worker reads the clock before any row, so a stop there leaves no status and no file,
       // and every root is listed as not backed up.
       b.clock.hold = true;
       StartBackup(b);
       ASSERT_TRUE(b.clock.gate.WaitArrived(1));
       StopBackup(b);
       b.clock.gate.Open();
     },
     true, {"", "", "", "", ""},
     kStopped + "HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
                "HKEY_CURRENT_CONFIG",
     {}, 0},
    {"backup: an error in the worker", Page::Backup,
     [](Bench& b) {
       // Start throws on the first row: that row is Failed, and the other four are not backed up.
       b.fail = true;
       StartBackup(b);
     },
     true, {"Failed", "", "", "", ""},
     "Backup Finished\r\rThe backup ended early: no process can be made.\r1 root key failed: "
     "HKEY_CLASSES_ROOT\rNot backed up: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
     "HKEY_CURRENT_CONFIG",
     {}, 0},
    {"backup: no restore-point folder", Page::Backup,
     [](Bench& b) {
       // A failing clock means no restore-point folder is made, so no row gets a status.
       b.clock.fail = true;
       StartBackup(b);
     },
     true, {"", "", "", "", ""},
     "Backup Finished\r\rThe backup ended early: the clock failed.\rNot backed up: "
     "HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG",
     {}, 0},
    {"backup: the window closed during the run", Page::Backup,
     [](Bench& b) {
       // One call passes and the second is held while the window closes. The opener frees it 50 ms
       // later, and that row still writes its file.
       b.editorGate.LetThrough(1);
       StartBackup(b);
       ASSERT_TRUE(b.editorGate.WaitArrived(2));
       b.OpenLater(b.editorGate);
       b.CloseWindow();
     },
     false, {}, "", {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg"}, 0},
    {"backup: the window closed during the closing message", Page::Backup,
     [](Bench& b) {
       // Closes the window from inside the closing message box. The run's ending must cope, and
       // the box's title is still recorded.
       b.app.QueueResponder([&b](const MessageBoxRecord&) {
         b.window->Close();
         return MessageAnswer::Ok;
       });
       b.editorGate.Open();
       StartBackup(b);
       ASSERT_TRUE(b.WaitForBackup());
       b.CloseWindow();
     },
     false, {}, "Backup Finished",
     {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_CONFIG.reg", "HKEY_CURRENT_USER.reg",
      "HKEY_LOCAL_MACHINE.reg", "HKEY_USERS.reg"},
     0},
    {"restore: stop at the second row", Page::Restore,
     [](Bench& b) {
       b.MakeRestorePoint();
       // Gate counts include the five backup calls in MakeRestorePoint. 5 + 1 lets the first
       // import through and holds the second. The stop comes while the second is held, which still
       // finishes Done: 2 imports.
       b.editorGate.LetThrough(5 + 1);
       b.window->restore.btnRestoreStartClick();
       ASSERT_TRUE(b.editorGate.WaitArrived(5 + 2));
       b.window->restore.btnRestoreStopClick();
       b.editorGate.Open();
     },
     true, {"Done", "Done", "", "", ""},
     kNotCompleted + "The restore was stopped.\rNot restored: HKEY_CURRENT_USER, "
                     "HKEY_LOCAL_MACHINE, HKEY_USERS",
     {}, 2},
    {"restore: stop while the system restore point is made", Page::Restore,
     [](Bench& b) {
       // A stop during the wait means no import ever starts.
       DuringRestorePointWait(b, [](Bench& bench) { bench.window->restore.btnRestoreStopClick(); });
       StartRestore(b);
     },
     true, {"", "", "", "", ""},
     kNotCompleted + "The restore was stopped.\rNot restored: HKEY_CLASSES_ROOT, "
                     "HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS",
     {}, 0},
    {"restore: an error in the worker", Page::Restore,
     [](Bench& b) {
       b.MakeRestorePoint();
       // Set after the restore point exists, so only the imports throw. The first row is Failed
       // and nothing is imported.
       b.fail = true;
       b.window->restore.btnRestoreStartClick();
     },
     true, {"Failed", "", "", "", ""},
     kNotCompleted + "The restore ended early: no process can be made.\rFailed: "
                     "HKEY_CLASSES_ROOT\rNot restored: HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, "
                     "HKEY_LOCAL_MACHINE, HKEY_USERS",
     {}, 0},
    {"restore: the lists rebuilt mid-run", Page::Restore,
     [](Bench& b) {
       b.MakeRestorePoint();
       b.editorGate.Open();
       // Ten backup calls come before the first import, hence 10 + 1. Index 0 picks the older
       // point, and HKEY_USERS is unchecked. Adding a folder and showing the page mid-run must
       // change neither list, and the controls stay disabled. Four imports end Done.
       b.window->backup.btnStartBackupClick();  // a second restore point, the newest
       ASSERT_TRUE(b.WaitForBackup());
       b.editorGate.Close();
       b.app.ClearMessageBoxes();
       b.window->toolRegRestoreClick();
       RestorePage& page = b.window->restore;
       page.lbRestorePoint.UserSelect(0);
       page.lvRestoreItems.Item(4).SetChecked(false);
       page.btnRestoreStartClick();
       ASSERT_TRUE(b.editorGate.WaitArrived(10 + 1));
       const Lines points = page.lbRestorePoint.Items();
       b.tree.AddFolder(std::string(PagesFixture::kBackupFolder) + "\\12-31-2030  10.00.00");
       b.window->toolRegRestoreClick();  // the page shown again
       page.lbRestorePointClick();       // a click that was on its way
       EXPECT_EQ(page.lbRestorePoint.Items(), points);
       EXPECT_EQ(page.lbRestorePoint.SelectedText(), "05-17-2011  14.03.09");
       EXPECT_EQ(page.lvRestoreItems.Count(), 5);
       EXPECT_FALSE(page.lbRestorePoint.Enabled());
       EXPECT_FALSE(page.lvRestoreItems.Enabled());
       EXPECT_FALSE(page.btnDeleteRestore.Enabled());
       b.editorGate.Open();
     },
     true, {"Done", "Done", "Done", "Done", ""}, "The restore has been completed successfully!",
     {}, 4},
    {"restore: the window closed during the run", Page::Restore,
     [](Bench& b) {
       StartRestore(b);
       // The first import is held as the window closes, so only one starts.
       ASSERT_TRUE(b.editorGate.WaitArrived(5 + 1));
       b.OpenLater(b.editorGate);
       b.CloseWindow();
     },
     false, {}, "", {}, 1},
    {"restore: the window closed while the system restore point is made", Page::Restore,
     [](Bench& b) {
       // Closing from within the wait means no import starts.
       DuringRestorePointWait(b, [](Bench& bench) { bench.window->Close(); });
       StartRestore(b);
       b.CloseWindow();
     },
     false, {}, "", {}, 0},
    {"restore: the window closed during the closing message", Page::Restore,
     [](Bench& b) {
       b.MakeRestorePoint();
       b.app.QueueResponder([&b](const MessageBoxRecord&) {
         b.window->Close();
         return MessageAnswer::Ok;
       });
       b.editorGate.Open();
       b.window->restore.btnRestoreStartClick();
       // All five imports run before the closing message's box closes the window.
       ASSERT_TRUE(b.WaitForRestore());
       b.CloseWindow();
     },
     false, {}, "The restore has been completed successfully!", {}, 5},
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RunInterruptions : public ::testing::TestWithParam<Case> {};

TEST_P(RunInterruptions, EndWithTheRightStatusesMessageAndFiles) {
  const Case& c = GetParam();
  Bench b;
  c.act(b);
  // Statuses are checked only when the window survives. No long operation may still be running
  // after the wait.
  if (c.windowLeft) {
    ASSERT_TRUE(c.page == Page::Backup ? b.WaitForBackup() : b.WaitForRestore());
    const ListView& rows =
        c.page == Page::Backup ? b.window->backup.lvBackupItems : b.window->restore.lvRestoreItems;
    EXPECT_EQ(PagesFixture::Statuses(rows), c.statuses);
    EXPECT_EQ(b.window->operations.Running(), LongOperation::None);
  }
  const Lines messages = b.Messages();
  // The last message is the closing one. A case that shows none expects "".
  EXPECT_EQ(messages.empty() ? "" : messages.back(), c.closing);
  if (c.page == Page::Backup) {
    EXPECT_EQ(b.FileNames(kPoint), c.files);
  } else {
    EXPECT_EQ(b.Imports(), c.imports);
  }
  EXPECT_TRUE(b.tree.Programs().ListProcesses().empty()) << "no registry editor left running";
}

INSTANTIATE_TEST_SUITE_P(Cases, RunInterruptions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name;
                           // Keeps only letters and digits, so "backup: stop at the third row"
                           // becomes "backupstopatthethirdrow". Each name must stay unique.
                           for (const char* c = param.param.name; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace qv

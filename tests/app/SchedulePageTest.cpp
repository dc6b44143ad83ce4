// The scheduler on an in-memory registry and a fake clock: the stored time
// text, the page's OK and load, when a day or a daily time fires (once a
// day, never inside another operation of ours, and not again by a second
// copy of the program), the short date format changing under a stored day,
// an error in the scheduled action, and the scan path of the main window.
#include "app/SchedulePage.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/Startup.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/uRegistry.h"
#include "scan/ScanText.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using Texts = std::vector<std::string>;

// The time text has no zero padding ("7:0"). Hours 0 to 12 keep their number with AM, and 13 to 23
// lose 12 and get PM. Parsing reverses this, and text with no AM or PM is read as a 24-hour time.
// Among the texts rejected are "12:30 PM", hour 25, minute 60, a missing hour and a negative hour.
TEST(ScheduleTimeText, HoursUpToTwelveAreAmAndReadBackToTheSameHour) {
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {{7, 0, "7:0 AM"}, {12, 30, "12:30 AM"}, {0, 5, "0:5 AM"}, {13, 45, "1:45 PM"}, {23, 59, "11:59 PM"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleTimeText(c.hour, c.minute), c.text);
    EXPECT_EQ(ParseScheduleTime(c.text), (ScheduleTime{c.hour, c.minute})) << c.text;
  }
  EXPECT_EQ(ParseScheduleTime("1:30 PM"), (ScheduleTime{13, 30}));
  EXPECT_EQ(ParseScheduleTime("7:05"), (ScheduleTime{7, 5})) << "no blank: the minute runs to the end";
  for (const char* unreadable : {"", "7", "x:0 AM", "7:x AM", ":0 AM", "25:0 AM", "12:30 PM", "7:60 AM", "-1:0 AM"}) {
    EXPECT_FALSE(ParseScheduleTime(unreadable)) << unreadable;
  }
}

// The program's clock and its timers move together, a second at a time.
class ScheduleFixture : public ::testing::Test {
 protected:
  // The clock starts at 7:04:50, ten seconds before the 7:05 time used by most tests.
  ScheduleFixture() {
    app_.SetTitle("Quorvane");
    tree_.Locale().SetNow(kMorning);
  }
  // Each step moves the locale clock and the application's timers by one second together. This way
  // a one-second timer sees every second on the clock.
  void Pass(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      tree_.Locale().AdvanceSeconds(1);
      app_.AdvanceTime(milliseconds(1000));
    }
  }
  void SetClock(const LocalTime& time) { tree_.Locale().SetNow(time); }
  // The editor header is added here, so bodies can start straight with a section.
  void Load(const std::string& body) {
    ImportRegText(tree_.Registry(), "Windows Registry Editor Version 5.00\n" + body, "fixture.reg");
  }
  // The Schedule key's values as "name=text", in the order written.
  Texts StoredValues() {
    // A missing Schedule key gives an empty list, which the tests read as a deleted schedule.
    RegistryAccessor key(ReadAccess);
    if (!key.Open(kScheduleKey, false)) return {};
    Texts names;
    key.ValueNames(names);
    Texts values;
    for (const std::string& name : names) values.push_back(name + "=" + key.ReadText(name));
    return values;
  }
  Texts Boxes() {
    Texts texts;
    for (const MessageBoxRecord& box : app_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  static constexpr LocalTime kMorning{2026, 12, 12, 7, 4, 50};
  test::MappedTree tree_;
  HeadlessApplication app_;
};

// A Schedule page alone, its actions counted.
class SchedulePageTest : public ScheduleFixture {
 protected:
  SchedulePageTest() {
    page_.OnScanAction = [this] { ++scans_; };
    page_.OnBackupAction = [this] { ++backups_; };
  }
  Control tab_{nullptr, "tabSchedule"};
  SchedulePage page_{tab_};
  int scans_ = 0;
  int backups_ = 0;
};

// Once the schedule is loaded, the defaults are a day schedule at 7:0 with Backup Registry on
// today's date, and a 1000 ms timer running.
TEST_F(SchedulePageTest, ThePageStartsWithNoScheduleAndItsDefaults) {
  page_.LoadSchedule();
  EXPECT_FALSE(page_.chkEnableScheduler.Checked());
  EXPECT_FALSE(page_.pnlScheduler.Enabled());
  EXPECT_TRUE(page_.radDay.Checked());
  EXPECT_FALSE(page_.radDaily.Checked());
  EXPECT_EQ(page_.cbHour.SelectedText(), "7");
  EXPECT_EQ(page_.cbMinute.SelectedText(), "0");
  EXPECT_EQ(page_.cbHour.Items().size(), 24u);
  EXPECT_EQ(page_.cbMinute.Items().back(), "59");
  EXPECT_EQ(page_.cbAction.Items(), (Texts{"Backup Registry", "Scan Registry"}));
  EXPECT_EQ(page_.cbAction.SelectedText(), "Backup Registry");
  EXPECT_EQ(page_.DTPicker.Date().day, 12);
  EXPECT_TRUE(page_.tmrSchedule.Running());
  EXPECT_EQ(page_.tmrSchedule.Interval(), 1000);
}

// OK writes five values in a fixed order and leaves the unused kind empty. A day is stored both in
// the short date format and as an ISO date. A past day is refused with a box, and the old values
// stay. Unchecking deletes every value but keeps the autostart.
TEST_F(SchedulePageTest, OkStoresTheScheduleAndTheAutoStart) {
  page_.LoadSchedule();
  page_.chkEnableScheduler.Click();
  page_.radDaily.Click();
  page_.btnScheduleOK.Click();
  EXPECT_EQ(StoredValues(),
            (Texts{"Daily=7:0 AM", "Day=", "Day ISO=", "Type=Daily", "Action=Backup Registry"}));
  EXPECT_TRUE(IsAutoStartSet());

  page_.radDay.Click();
  page_.DTPicker.UserSetDate({2026, 12, 24});
  page_.cbAction.UserSelect(1);
  page_.btnScheduleOK.Click();
  EXPECT_EQ(StoredValues(), (Texts{"Daily=", "Day=12/24/2026", "Day ISO=2026-12-24", "Type=Date",
                                   "Action=Scan Registry"}));

  page_.DTPicker.UserSetDate({2026, 12, 11});
  page_.btnScheduleOK.Click();
  EXPECT_EQ(Boxes(), Texts{"The day of the schedule has passed. Please choose today or a later day."});
  EXPECT_EQ(StoredValues()[1], "Day=12/24/2026") << "a day in the past is refused";

  page_.chkEnableScheduler.Click();
  EXPECT_FALSE(page_.pnlScheduler.Enabled());
  EXPECT_TRUE(StoredValues().empty()) << "unchecking deletes the schedule";
  EXPECT_TRUE(IsAutoStartSet()) << "the autostart stays";
}

TEST_F(SchedulePageTest, StoredSchedulesLoadBackOrShowAsNotSet) {
  struct Case {
    const char* values;
    bool shown;
    bool daily;
    int hour, minute;  // daily
    int day;           // of December 2026, for a day schedule
    const char* action;
  } cases[] = {
      {R"("Type"="Daily" "Daily"="1:30 PM" "Action"="Scan Registry")", true, true, 13, 30, 0, "Scan Registry"},
      {R"("Type"="Daily" "Daily"="12:30 AM" "Action"="Backup Registry")", true, true, 12, 30, 0, "Backup Registry"},
      {R"("Type"="Date" "Day"="12/24/2026" "Action"="Other")", true, false, 0, 0, 24, "Scan Registry"},
      {R"("Type"="Weekly" "Day"="12/20/2026" "Action"="Backup Registry")", true, false, 0, 0, 20, "Backup Registry"},
      {R"("Type"="Date" "Day"="24.12.2026" "Day ISO"="2026-12-24")", true, false, 0, 0, 24, "Scan Registry"},
      {R"("Type"="Date" "Day"="24.12.2026" "Action"="Backup Registry")", false},  // another format, no ISO day
      {R"("Type"="Daily" "Daily"="seven" "Action"="Backup Registry")", false},
      {R"("Type"=dword:00000001)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    // DisableSchedule clears what the previous case wrote, so each case loads into an empty
    // Schedule key.
    DisableSchedule();
    std::string body = std::string("[HKEY_CURRENT_USER\\Software\\Quorvane\\Schedule]\n") + c.values;
    // The blank in each `" "` becomes a newline, so every "name"="value" pair lands on its own
    // line of reg text.
    for (std::size_t at = body.find("\" \""); at != std::string::npos; at = body.find("\" \"")) body[at + 1] = '\n';
    Load(body + "\n");
    Control tab(nullptr, "tabSchedule");
    SchedulePage page(tab);
    page.LoadSchedule();
    EXPECT_TRUE(app_.MessageBoxes().empty()) << "the start-up is never stopped";
    EXPECT_EQ(page.chkEnableScheduler.Checked(), c.shown);
    EXPECT_EQ(page.pnlScheduler.Enabled(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(page.radDaily.Checked(), c.daily);
    EXPECT_EQ(page.radDay.Checked(), !c.daily);
    if (c.daily) {
      EXPECT_EQ(page.cbHour.ItemIndex(), c.hour);
      EXPECT_EQ(page.cbMinute.ItemIndex(), c.minute);
    } else {
      EXPECT_EQ(page.DTPicker.Date().day, c.day);
    }
    EXPECT_EQ(page.cbAction.SelectedText(), c.action);
  }
}

// Nine seconds reach 7:04:59, and the next second fires and stores the day as Last fired. On the
// 13th, 7:04:58 plus 1 second does not fire, but 2 more seconds pass 7:05 and fire again.
TEST_F(SchedulePageTest, ADailyTimeFiresOnceADayAndStays) {
  page_.LoadSchedule();
  WriteDailySchedule({7, 5}, kScanAction);
  Pass(9);  // 7:04:59
  EXPECT_EQ(scans_, 0);
  Pass(1);
  EXPECT_EQ(scans_, 1);
  EXPECT_EQ(StoredValues().back(), "Last fired=2026-12-12");
  Pass(180);
  EXPECT_EQ(scans_, 1);

  SetClock({2026, 12, 13, 7, 4, 58});
  Pass(1);
  EXPECT_EQ(scans_, 1);
  Pass(2);
  EXPECT_EQ(scans_, 2) << "again the next day";
  EXPECT_EQ(backups_, 0);
}

// The day schedule is set one second before midnight and uses the default Backup action. It fires
// at midnight, then deletes every stored value so it cannot fire again.
TEST_F(SchedulePageTest, ADayFiresOnceAndItsKeyIsGone) {
  page_.LoadSchedule();
  SetClock({2026, 12, 13, 23, 59, 58});
  page_.chkEnableScheduler.Click();
  page_.DTPicker.UserSetDate({2026, 12, 14});
  page_.btnScheduleOK.Click();
  Pass(1);
  EXPECT_EQ(backups_, 0);
  Pass(1);  // midnight
  EXPECT_EQ(backups_, 1);
  EXPECT_TRUE(StoredValues().empty());
  Pass(5);
  EXPECT_EQ(backups_, 1);
  EXPECT_TRUE(page_.chkEnableScheduler.Checked()) << "the box stays checked on screen";
}

// The schedule is loaded at 7:04:50, after 7:00 has passed, so nothing fires that day. On the
// 13th, 7:00:01 fires.
TEST_F(SchedulePageTest, ATimeThatPassedBeforeTheProgramStartedWaitsForTheNextDay) {
  WriteDailySchedule({7, 0}, kScanAction);
  page_.LoadSchedule();  // at 7:04:50
  Pass(60);
  EXPECT_EQ(scans_, 0);
  SetClock({2026, 12, 13, 7, 0, 0});
  Pass(1);
  EXPECT_EQ(scans_, 1);
}

// Both pages share one registry. The Last fired value written by whichever fires first keeps the
// other from firing the same day.
TEST_F(SchedulePageTest, ASecondCopyOfTheProgramDoesNotFireTheSameDayAgain) {
  Control otherTab(nullptr, "tabSchedule");
  SchedulePage other(otherTab);
  int otherScans = 0;
  other.OnScanAction = [&] { ++otherScans; };
  page_.LoadSchedule();
  other.LoadSchedule();
  WriteDailySchedule({7, 5}, kScanAction);
  Pass(20);
  EXPECT_EQ(scans_ + otherScans, 1);
}

// While Busy is true, ticks do nothing. The ticks that come inside the message box's responder
// also do nothing. The first free tick fires on the same day, and the later ticks past midnight
// stay before 7:05 of the 13th.
TEST_F(SchedulePageTest, ADueActionWaitsWhileSomethingOfOursIsUnderWay) {
  page_.LoadSchedule();
  WriteDailySchedule({7, 5}, kScanAction);
  bool busy = true;
  page_.Busy = [&] { return busy; };
  Pass(30);
  EXPECT_EQ(scans_, 0) << "an operation runs";
  busy = false;
  // A message box of ours is up: the ticks come from inside its handler.
  app_.QueueResponder([&](const MessageBoxRecord&) {
    Pass(5);
    return MessageAnswer::Ok;
  });
  app_.RunGuarded([&] { app_.MessageBox("Backup Finished", "Quorvane", MessageKind::Information, MessageButtons::Ok); });
  EXPECT_EQ(scans_, 0) << "a message box is up";
  Pass(1);
  EXPECT_EQ(scans_, 1) << "the first free tick, the same day";
  SetClock({2026, 12, 12, 23, 59, 59});
  Pass(5);
  EXPECT_EQ(scans_, 1);
}

// The day is the 12th but the program stays busy into the 13th, and it still fires once at the
// first free tick.
TEST_F(SchedulePageTest, ADueDayThatStaysBusyUntilTheNextDayStillFires) {
  page_.LoadSchedule();
  WriteDaySchedule({2026, 12, 12}, kBackupAction);
  bool busy = true;
  page_.Busy = [&] { return busy; };
  Pass(1);
  SetClock({2026, 12, 13, 0, 0, 30});
  Pass(1);
  busy = false;
  Pass(1);
  EXPECT_EQ(backups_, 1);
}

// The day was stored as 12/14/2026 and the short date format then changes. The restarted page
// reads the ISO value, shows the 14th and fires once at midnight. The first page is silenced so
// that only the restarted page acts.
TEST_F(SchedulePageTest, TheStoredDayHoldsWhenTheShortDateFormatChanges) {
  page_.LoadSchedule();
  page_.chkEnableScheduler.Click();
  page_.DTPicker.UserSetDate({2026, 12, 14});
  page_.btnScheduleOK.Click();
  tree_.Locale().SetShortDateFormat("dd.MM.yyyy");

  // The next start, in the new format.
  Control tab(nullptr, "tabSchedule");
  SchedulePage restarted(tab);
  int restartedBackups = 0;
  restarted.OnBackupAction = [&] { ++restartedBackups; };
  restarted.LoadSchedule();
  EXPECT_TRUE(app_.MessageBoxes().empty());
  EXPECT_TRUE(restarted.chkEnableScheduler.Checked());
  EXPECT_EQ(restarted.DTPicker.Date().day, 14);
  page_.OnBackupAction = nullptr;  // the first program has ended
  page_.tmrSchedule.SetTimerEnabled(false);

  SetClock({2026, 12, 13, 23, 59, 59});
  Pass(1);
  EXPECT_EQ(restartedBackups, 1) << "on the right day";
  Pass(3);
  EXPECT_EQ(restartedBackups, 1);
}

// The action's RegistryError is shown in a box with its own text. The timer keeps running, and the
// next day's 7:05:00 fires again.
TEST_F(SchedulePageTest, AnErrorInTheScheduledActionLeavesTheTimerRunning) {
  page_.LoadSchedule();
  WriteDailySchedule({7, 5}, kScanAction);
  page_.OnScanAction = [this] {
    ++scans_;
    throw RegistryError("Failed to get data for 'Log folder'");
  };
  Pass(10);
  EXPECT_EQ(scans_, 1);
  EXPECT_EQ(Boxes(), Texts{"Failed to get data for 'Log folder'"});
  EXPECT_TRUE(page_.tmrSchedule.Running());
  SetClock({2026, 12, 13, 7, 5, 0});
  Pass(1);
  EXPECT_EQ(scans_, 2);
}

// ---- The scan path of the main window ----

class MainWindowScheduleTest : public ScheduleFixture {
 protected:
  // Two SharedDLLs values name files that do not exist, and the main window is built on top of
  // these settings.
  void SetUp() override {
    InitializeProgram();
    tree_.AddFolder("C:\\Program Files\\Quorvane");
    PrepareSettings();
    // Two shared libraries that do not exist: two findings of "Shared DLLs".
    Load(R"(
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDLLs]
"C:\\Windows\\gone1.dll"=dword:00000001
"C:\\Windows\\gone2.dll"=dword:00000001
)");
    window_ = CreateMainWindow(app_, "");
  }
  // The window is destroyed before the routine table is cleared.
  void TearDown() override {
    window_.reset();
    RegisterRoutines(RoutineTable{});
  }
  // Each row reads as its location plus " checked" or " unchecked".
  Texts Findings() {
    Texts rows;
    for (ListItem& row : window_->scan.lvScanResult) {
      rows.push_back(row.SubItem(kLocationSubItem) + (row.Checked() ? " checked" : " unchecked"));
    }
    return rows;
  }
  int ScansFinished() {
    int count = 0;
    for (const std::string& text : Boxes()) count += text == kScanFinishedText ? 1 : 0;
    return count;
  }

  std::unique_ptr<TMainForm> window_;
};

// A manual scan of Shared DLLs only is followed by the user clearing gone2.dll's mark and leaving
// for the About page. The scheduled scan at 7:05 brings the Scan tab back and keeps that cleared
// mark, and a later manual scan checks everything again.
TEST_F(MainWindowScheduleTest, TheTimerScansTheCheckedCategoriesAndKeepsTheUsersClearedMarks) {
  ScanPage& scan = window_->scan;
  for (ListItem& row : scan.lvScanRegItems) row.SetChecked(row.Caption() == "Shared DLLs");
  app_.RunGuarded([&] { scan.btnStartScanClick(); });
  const std::string dlls = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\C:\\Windows\\";
  ASSERT_EQ(Findings(), (Texts{dlls + "gone1.dll checked", dlls + "gone2.dll checked"}));
  scan.lvScanResult.Item(1).SetChecked(false);  // the user keeps gone2.dll
  window_->toolAboutClick();

  WriteDailySchedule({7, 5}, kScanAction);
  Pass(10);
  EXPECT_EQ(ScansFinished(), 2);
  EXPECT_EQ(window_->MainPage.ActivePage(), &window_->tabRegScan) << "as the Scan Registry button does";
  EXPECT_EQ(Findings(), (Texts{dlls + "gone1.dll checked", dlls + "gone2.dll unchecked"}));

  // A manual scan starts from a list all checked again.
  app_.RunGuarded([&] { scan.btnStartScanClick(); });
  EXPECT_TRUE(scan.lvScanResult.Item(1).Checked());
}

// Each pump during the scan moves the clock one second, up to 15 seconds, so 7:05 passes inside
// the scan. The scheduled scan waits, then fires on the first tick after the scan ends.
TEST_F(MainWindowScheduleTest, AScheduleDueDuringAScanFiresAfterIt) {
  ScanPage& scan = window_->scan;
  WriteDailySchedule({7, 5}, kScanAction);
  int ticksInside = 0;
  app_.AddProcessMessagesHook([&](int) {
    if (!scan.btnStartScan.Enabled() && ticksInside < 15) {
      ++ticksInside;
      Pass(1);  // the clock runs on while the scan pumps messages
    }
  });
  app_.RunGuarded([&] { scan.btnStartScanClick(); });
  EXPECT_GE(ticksInside, 10);
  EXPECT_EQ(ScansFinished(), 1) << "nothing fired inside the scan";
  Pass(1);
  EXPECT_EQ(ScansFinished(), 2);
}

}  // namespace
}  // namespace qv

// The Scan page end to end on a mapped machine with stand-in routines: the
// category list, the scan run with its buttons and messages, Stop, Check All,
// the scan log and the repair with its undo file.
#include "app/ScanPage.h"

#include <gtest/gtest.h>

#include "platform/regfile/RegFile.h"
#include "platform/registry/uRegistry.h"
#include "scan/RoutineToolkit.h"
#include "scan/ScanText.h"
#include "tests/app/ScanWindow.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

// Reports each value of its key whose text starts with "bad"; repairs with
// the base Fix.
template <int N>
class ValueRoutine : public TCheckRoutine {
 public:
  // kNames and kKeys are both indexed by N, so ValueRoutine<0> is the Shared DLLs check over
  // Test\A, ValueRoutine<1> the COM/ActiveX check over Test\B and ValueRoutine<2> the Windows
  // Services check over Test\C; the fixture's data decides which of their values are findings.
  static constexpr const char* kNames[] = {"Shared DLLs", "COM/ActiveX", "Windows Services"};
  static constexpr const char* kKeys[] = {"\\Software\\Test\\A", "\\Software\\Test\\B",
                                          "\\Software\\Test\\C"};
  std::string CategoryName() const override { return kNames[N]; }
  std::string Description() const override { return std::string("checks ") + kNames[N]; }
  // The key is opened without being created, so a missing key gives no findings. Each value is
  // shown as the scanning location, then read as text and reported when it starts with "bad". With
  // the fixture's data, Test\A gives "one" and "three" but not "two". StopAfterItem is asked after
  // every value, so a Stop ends the row only after the current value.
  void Scan(ListItem& scanRow) override {
    if (StopBeforeStartKey(scanRow)) return;
    RegistryAccessor accessor(FullAccess);
    accessor.SetRoot(RootKey::CurrentUser);
    if (!accessor.Open(kKeys[N], false)) return;
    Names names;
    accessor.ValueNames(names);
    for (const std::string& name : names) {
      const std::string location = "HKCU" + std::string(kKeys[N]) + "\\" + name;
      ShowScanning(scanRow, location);
      // In ErrorInOneCategoryIsReportedAndTheScanGoesOn, a dword value in Test\B makes this call
      // raise, and the COM/ActiveX row ends with Error.
      const std::string text = accessor.ReadText(name);  // raises for a wrong type
      if (text.starts_with("bad")) Report(scanRow, location, text, "Invalid file", kPriorityHigh);
      if (StopAfterItem()) return;
    }
  }
};

class ScanPageTest : public ::testing::Test {
 protected:
  // Each test starts from three registered routines, a clock fixed at 12 Dec 2026 17:30:00, and
  // settings that turn logging on and the restore point off. The settings also check all three
  // categories and add a Custom Scan name that matches no routine.
  void SetUp() override {
    RoutineTable table;
    table[RoutineSlot::SharedDLLs] = MakeRoutine<ValueRoutine<0>>;
    table[RoutineSlot::ActiveX] = MakeRoutine<ValueRoutine<1>>;
    table[RoutineSlot::WindowsService] = MakeRoutine<ValueRoutine<2>>;
    RegisterRoutines(table);
    // The fixed time produces the "12-12-2026  17.30.00" log and backup names that the tests
    // expect.
    tree_.Locale().SetNow({2026, 12, 12, 17, 30, 0});
    // The Log and Backup folders named in the settings are never added here, yet the tests read
    // files in them after a scan or repair.
    tree_.AddFolder("C:\\Program Files\\Quorvane");
    Load(R"([HKEY_CURRENT_USER\Software\Quorvane\General]
"Log scanning"=dword:00000001
"Log folder"="C:\\Program Files\\Quorvane\\Log"
"Backup folder"="C:\\Program Files\\Quorvane\\Backup"
"Create SRP"=dword:00000000

[HKEY_CURRENT_USER\Software\Quorvane\Custom Scan]
"Windows Services"=dword:00000001
"Not a category"=dword:00000001
"Shared DLLs"=dword:00000001
"COM/ActiveX"=dword:00000001

[HKEY_CURRENT_USER\Software\Test\A]
"one"="bad one"
"two"="good"
"three"="bad three"

[HKEY_CURRENT_USER\Software\Test\B]
"four"="bad four"

[HKEY_CURRENT_USER\Software\Test\C]
"five"="good"
)");
    app_.SetTitle("Quorvane");
  }
  void TearDown() override { RegisterRoutines(RoutineTable{}); }

  // Load merges more reg text into the tree; tests use it to override single values loaded in
  // SetUp.
  void Load(const std::string& text) { tree_.LoadReg(text); }
  ScanPage& Page() { return window_.scan; }
  // Rows are read in display order, which is the sorted category order.
  Names Captions() {
    Names names;
    for (ListItem& row : Page().lvScanRegItems) names.push_back(row.Caption());
    return names;
  }
  Names Column(int subItem) {
    Names texts;
    for (ListItem& row : Page().lvScanRegItems) texts.push_back(row.SubItem(subItem));
    return texts;
  }
  // Findings are listed in the order the scan added them, which follows the order the categories
  // ran.
  Names FindingLocations() {
    Names locations;
    for (ListItem& row : Page().lvScanResult) locations.push_back(row.SubItem(kLocationSubItem));
    return locations;
  }
  // This collects every box shown since the start or since the last ClearMessageBoxes, in order.
  Names Boxes() {
    Names texts;
    for (const MessageBoxRecord& box : app_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  // The key is opened without being created, so a key that is gone counts the same as a missing
  // value.
  bool ValueExists(const std::string& key, const std::string& name) {
    RegistryAccessor accessor(ReadAccess);
    return accessor.Open(key, false) && accessor.HasValue(name);
  }

  // Members are built in declaration order, so the window is built after the tree and the
  // application and destroyed before them.
  test::MappedTree tree_;
  HeadlessApplication app_;
  test::ScanWindow window_;
};

// After sorting, COM/ActiveX comes first and is unchecked by the 0 loaded just above. The Scanning
// column holds each routine's Description. "Not a category" gets no row and raises no box.
TEST_F(ScanPageTest, CategoryListIsSortedChecksFromSettingsAndSkipsUnknownNames) {
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\Custom Scan]\r\n\"COM/ActiveX\"=dword:00000000\r\n");
  Page().BuildCategoryList();
  EXPECT_EQ(Captions(), (Names{"COM/ActiveX", "Shared DLLs", "Windows Services"}));
  EXPECT_EQ(Column(kScanningSubItem),
            (Names{"checks COM/ActiveX", "checks Shared DLLs", "checks Windows Services"}));
  EXPECT_EQ(Column(kErrorsSubItem), (Names{"0", "0", "0"}));
  EXPECT_FALSE(Page().lvScanRegItems.Item(0).Checked());
  EXPECT_TRUE(Page().lvScanRegItems.Item(1).Checked());
  EXPECT_EQ(Page().lvScanRegItems.Item(1).ImageIndex(), 5);
  // The row's data holds the routine object itself, which the scan later runs.
  EXPECT_EQ(Page().lvScanRegItems.Item(1).DataAs<TRoutine>()->CategoryName(), "Shared DLLs");
  EXPECT_TRUE(app_.MessageBoxes().empty());
}

// A text value where a dword is expected leaves that category unchecked. It shows one box, and the
// list is still built.
TEST_F(ScanPageTest, CustomScanValueOfWrongTypeIsReportedAndTheListStillBuilt) {
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\Custom Scan]\r\n\"Shared DLLs\"=\"1\"\r\n");
  Page().BuildCategoryList();
  EXPECT_EQ(Captions(), (Names{"COM/ActiveX", "Shared DLLs", "Windows Services"}));
  EXPECT_FALSE(Page().lvScanRegItems.Item(1).Checked());
  EXPECT_EQ(Boxes(), Names{"Invalid data type for 'Shared DLLs'"}) << "' sorts before '.'";
}

// The rows run in sorted order: COM/ActiveX finds Test\B\four, then Shared DLLs finds A\one and
// A\three, so the Errors column counts 1, 2 and 0. The unchecked row's stale "old" status is
// cleared.
TEST_F(ScanPageTest, ScanRunsCheckedRowsInListOrderAndEndsWithItsMessage) {
  Page().BuildCategoryList();
  Page().lvScanRegItems.Item(2).SetChecked(false);  // Windows Services
  Page().lvScanRegItems.Item(2).SetSubItem(kStatusSubItem, "old");
  Page().btnStartScanClick();

  EXPECT_EQ(FindingLocations(), (Names{"HKCU\\Software\\Test\\B\\four", "HKCU\\Software\\Test\\A\\one",
                                       "HKCU\\Software\\Test\\A\\three"}));
  EXPECT_EQ(Column(kStatusSubItem), (Names{"Done", "Done", ""}));
  EXPECT_EQ(Column(kErrorsSubItem), (Names{"1", "2", "0"}));
  EXPECT_EQ(Column(kScanningSubItem)[2], "") << "unchecked rows are reset too";
  EXPECT_EQ(Boxes(), Names{std::string(kScanFinishedText)});
  EXPECT_EQ(app_.MessageBoxes()[0].kind, MessageKind::Information);
  EXPECT_TRUE(Page().btnStartScan.Enabled());
  EXPECT_FALSE(Page().btnStopScan.Enabled());
  EXPECT_TRUE(Page().btnRepair.Enabled());
  for (ListItem& row : Page().lvScanResult) EXPECT_TRUE(row.Checked());
  // The log file name is the date with dashes, two blanks, then the time with dots. Its text gives
  // the date and time in the locale's format and the total of findings (1 + 2 = 3).
  EXPECT_EQ(tree_.ReadFile("C:\\Program Files\\Quorvane\\Log\\12-12-2026  17.30.00.txt"),
            "DateTime: 12/12/2026 5:30:00 PM\r\nErrors: 3\r\n");
}

// Even an empty run logs a count of 0 and shows the finished message, but Repair stays off because
// there is no finding.
TEST_F(ScanPageTest, NothingCheckedLeavesRepairDisabledAndLogsZero) {
  Page().BuildCategoryList();
  for (ListItem& row : Page().lvScanRegItems) row.SetChecked(false);
  Page().btnStartScanClick();
  EXPECT_EQ(Page().lvScanResult.Count(), 0);
  EXPECT_FALSE(Page().btnRepair.Enabled());
  EXPECT_EQ(Boxes(), Names{std::string(kScanFinishedText)});
  EXPECT_EQ(tree_.ReadFile("C:\\Program Files\\Quorvane\\Log\\12-12-2026  17.30.00.txt"),
            "DateTime: 12/12/2026 5:30:00 PM\r\nErrors: 0\r\n");
}

// The queued Yes answers the stop confirmation. COM/ActiveX ends as Done, and Shared DLLs never
// starts, so its status stays blank and only B\four is found. The confirmation box comes before
// the finished box.
TEST_F(ScanPageTest, StopAnsweredYesEndsTheRunAfterTheCurrentItem) {
  Page().BuildCategoryList();
  int pumps = 0;
  app_.AddProcessMessagesHook([&](int) {
    if (++pumps == 2) Page().btnStopScanClick();  // the pump after COM/ActiveX's row
  });
  app_.QueueAnswer(MessageAnswer::Yes);
  Page().btnStartScanClick();
  EXPECT_EQ(Column(kStatusSubItem), (Names{"Done", "", ""}));
  EXPECT_EQ(FindingLocations(), Names{"HKCU\\Software\\Test\\B\\four"});
  EXPECT_EQ(Boxes(), (Names{std::string(kStopConfirmText), std::string(kScanFinishedText)}));
  EXPECT_TRUE(Page().btnStartScan.Enabled());
  EXPECT_FALSE(Page().btnStopScan.Enabled());
  EXPECT_TRUE(Page().btnRepair.Enabled());
}

// The No answer lets every row finish, giving all three findings.
TEST_F(ScanPageTest, StopAnsweredNoLetsTheScanGoOn) {
  Page().BuildCategoryList();
  bool asked = false;
  app_.AddProcessMessagesHook([&](int) {
    if (!asked) {
      asked = true;
      Page().btnStopScanClick();
    }
  });
  app_.QueueAnswer(MessageAnswer::No);
  Page().btnStartScanClick();
  EXPECT_EQ(Column(kStatusSubItem), (Names{"Done", "Done", "Done"}));
  EXPECT_EQ(Page().lvScanResult.Count(), 3);
}

TEST_F(ScanPageTest, ErrorInOneCategoryIsReportedAndTheScanGoesOn) {
  // This adds a dword value "broken" to Test\B beside "four". The one finding made before the
  // error stays, the box is prefixed with the category name, and the other rows still run, for 3
  // findings in all.
  Load("[HKEY_CURRENT_USER\\Software\\Test\\B]\r\n\"broken\"=dword:00000001\r\n");
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  EXPECT_EQ(Column(kStatusSubItem), (Names{"Error", "Done", "Done"}));
  EXPECT_EQ(Boxes(), (Names{"COM/ActiveX: Invalid data type for 'broken'",
                            std::string(kScanFinishedText)}));
  EXPECT_EQ(Page().lvScanResult.Count(), 3) << "findings before the error stay";
  EXPECT_TRUE(Page().btnStartScan.Enabled());
  EXPECT_FALSE(Page().btnStopScan.Enabled());
}

// An empty log folder makes the log step fail. Its box appears before the finished box, and the
// buttons are still restored.
TEST_F(ScanPageTest, UnwritableLogIsReportedAndTheScanStillFinishes) {
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\r\n\"Log folder\"=\"\"\r\n");
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  EXPECT_EQ(Boxes(), (Names{"Unable to create directory.", std::string(kScanFinishedText)}));
  EXPECT_TRUE(Page().btnStartScan.Enabled());
}

// After a scan every finding is checked and the button reads "UnCheck &All". Each click flips
// every mark and the caption.
TEST_F(ScanPageTest, CheckAllTogglesTheFindingsMarks) {
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  Page().btnCheckAllClick();
  EXPECT_EQ(Page().btnCheckAll.Caption(), "Check &All");
  for (ListItem& row : Page().lvScanResult) EXPECT_FALSE(row.Checked());
  Page().btnCheckAllClick();
  EXPECT_EQ(Page().btnCheckAll.Caption(), "UnCheck &All");
  for (ListItem& row : Page().lvScanResult) EXPECT_TRUE(row.Checked());
}

// Findings are listed as B\four, A\one, A\three, so Item(1) is A\one. The two checked values are
// deleted and their rows removed, and the box gives the count and the path of the undo file.
TEST_F(ScanPageTest, RepairFixesCheckedFindingsKeepsTheRestAndWritesTheUndoFile) {
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  Page().lvScanResult.Item(1).SetChecked(false);  // A\one stays
  app_.ClearMessageBoxes();
  Page().btnRepairClick();

  EXPECT_FALSE(ValueExists("\\Software\\Test\\B", "four"));
  EXPECT_TRUE(ValueExists("\\Software\\Test\\A", "one"));
  EXPECT_FALSE(ValueExists("\\Software\\Test\\A", "three"));
  EXPECT_TRUE(ValueExists("\\Software\\Test\\A", "two"));
  EXPECT_EQ(FindingLocations(), Names{"HKCU\\Software\\Test\\A\\one"});
  EXPECT_TRUE(Page().btnRepair.Enabled()) << "a finding remains";
  // The undo file goes in a folder named for the repair time, under the backup folder.
  const std::string undo = "C:\\Program Files\\Quorvane\\Backup\\12-12-2026  17.30.00\\Repair.reg";
  EXPECT_EQ(Boxes(), Names{"2 findings were repaired.\r\rThe undo file is " + undo});

  // Importing the undo file brings back both deleted values, which shows it holds what the repair
  // removed.
  ImportRegText(tree_.Registry(), tree_.ReadFile(undo), "Repair.reg");
  EXPECT_TRUE(ValueExists("\\Software\\Test\\B", "four"));
  EXPECT_TRUE(ValueExists("\\Software\\Test\\A", "three"));
}

// With Create SRP at 0, the first repair never calls the restore-point callback. The reload then
// turns the setting on and recreates B\four, which the first repair deleted. The second repair
// calls the callback exactly once, while B\four still exists.
TEST_F(ScanPageTest, RestorePointIsRequestedBeforeTheFirstFixOnlyWhenSet) {
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  std::vector<bool> valuePresentAtRequest;
  Page().OnRequestRestorePoint = [&] {
    valuePresentAtRequest.push_back(ValueExists("\\Software\\Test\\B", "four"));
    return SystemRestoreOutcome::Made;
  };
  Page().btnRepairClick();
  EXPECT_TRUE(valuePresentAtRequest.empty()) << "Create SRP is 0";

  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\r\n\"Create SRP\"=dword:00000001\r\n"
       "[HKEY_CURRENT_USER\\Software\\Test\\B]\r\n\"four\"=\"bad again\"\r\n");
  Page().btnStartScanClick();
  Page().btnRepairClick();
  EXPECT_EQ(valuePresentAtRequest, std::vector<bool>{true}) << "once, before anything is deleted";
}

// Only the first finding is checked. The NotMade notice comes first in the same single box as the
// repair summary, and 3 - 1 = 2 rows remain.
TEST_F(ScanPageTest, ARestorePointThatCouldNotBeMadeIsSaidAndTheRepairGoesOn) {
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\r\n\"Create SRP\"=dword:00000001\r\n");
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  for (ListItem& row : Page().lvScanResult) row.SetChecked(row.Index() == 0);
  Page().OnRequestRestorePoint = [] { return SystemRestoreOutcome::NotMade; };
  app_.ClearMessageBoxes();
  Page().btnRepairClick();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Boxes()[0].starts_with("No system restore point could be made.\r\r1 finding")) << Boxes()[0];
  EXPECT_EQ(Page().lvScanResult.Count(), 2) << "the repair went on";
}

// The clock never moves, so the second repair in the same second gets the folder name with " (2)"
// added. The rows go from 3 to 2 to 1 to 0 across the three repairs, each of which fixes row 0.
TEST_F(ScanPageTest, RepairTwiceInOneSecondGetsItsOwnFolder) {
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  for (ListItem& row : Page().lvScanResult) row.SetChecked(row.Index() == 0);
  Page().btnRepairClick();
  Page().lvScanResult.Item(0).SetChecked(true);
  Page().btnRepairClick();
  EXPECT_TRUE(tree_.Exists("C:\\Program Files\\Quorvane\\Backup\\12-12-2026  17.30.00\\Repair.reg"));
  EXPECT_TRUE(tree_.Exists("C:\\Program Files\\Quorvane\\Backup\\12-12-2026  17.30.00 (2)\\Repair.reg"));
  EXPECT_EQ(Page().lvScanResult.Count(), 1);
  Page().lvScanResult.Item(0).SetChecked(true);
  Page().btnRepairClick();
  EXPECT_EQ(Page().lvScanResult.Count(), 0);
  EXPECT_FALSE(Page().btnRepair.Enabled()) << "no rows remain";
}

// The backup folder sits under a path that was never added to the tree. The repair stops before
// any deletion, all three rows stay, and Repair stays enabled.
TEST_F(ScanPageTest, RepairWithoutAWritableUndoFileDeletesNothing) {
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\r\n"
       "\"Backup folder\"=\"C:\\\\Missing\\\\Backup\"\r\n");
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  app_.ClearMessageBoxes();
  Page().btnRepairClick();
  EXPECT_TRUE(ValueExists("\\Software\\Test\\B", "four"));
  EXPECT_EQ(Page().lvScanResult.Count(), 3);
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  EXPECT_EQ(app_.MessageBoxes()[0].text,
            "Nothing was repaired. The backup folder \"C:\\Missing\\Backup\" cannot be created.");
  EXPECT_TRUE(Page().btnRepair.Enabled());
}

// A shortcut finding names a file: its Fix gets a root that holds no key of
// the program, so a repair that reads the registry arguments changes nothing.
TEST_F(ScanPageTest, FindingThatNamesAFileReachesItsFixWithoutRegistryArguments) {
  // The three findings from the scan are unchecked, so the added file finding is the only one
  // repaired. Its row is removed, leaving 3, and the value that its location looks like stays in
  // place.
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  for (ListItem& row : Page().lvScanResult) row.SetChecked(false);
  int errors = 0;
  Page().AddFinding("Program Shortcuts", "C:\\Software\\Test\\A\\two", "", "Invalid path",
                    "Medium", errors, Page().lvScanRegItems.Item(1));
  app_.ClearMessageBoxes();
  Page().btnRepairClick();
  EXPECT_TRUE(ValueExists("\\Software\\Test\\A", "two"));
  EXPECT_EQ(Page().lvScanResult.Count(), 3);
  ASSERT_EQ(Boxes().size(), 1u);
  // The first 26 characters cover the singular sentence, the two carriage returns and the "T" that
  // starts the undo-file line.
  EXPECT_EQ(Boxes()[0].substr(0, 26), "1 finding was repaired.\r\rT");
}

TEST_F(ScanPageTest, FindingThatWouldDeleteAProtectedKeyIsSkippedAndNamed) {
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  // A finding whose location names a start key of a routine.
  int errors = 0;
  // Shared DLLs row 1 gets a finding whose location is the SharedDlls key itself.
  Page().AddFinding("Shared DLLs", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
                    "", "Invalid file", "High", errors, Page().lvScanRegItems.Item(1));
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  // Opening with true creates a subkey, so deleting the protected key would take something visible
  // with it.
  ASSERT_TRUE(accessor.Open("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\x", true));
  app_.ClearMessageBoxes();
  // The three scan findings are repaired and the protected one is skipped. The box counts both
  // outcomes and names the skipped one as "category: location", and that finding's row is the only
  // one left.
  Page().btnRepairClick();
  EXPECT_TRUE(KeyExists(RootKey::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\x"));
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  EXPECT_NE(app_.MessageBoxes()[0].text.find(
                "Shared DLLs: HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls"),
            std::string::npos);
  EXPECT_EQ(app_.MessageBoxes()[0].text.substr(0, 37), "3 findings were repaired, 1 was not.\r");
  EXPECT_EQ(FindingLocations(),
            Names{"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls"});
}

// A scan asked for while one runs (the button, or the program from a timer
// tick inside the running scan's message pump) never runs inside it: the
// click is refused, the program's request waits for the end.
TEST_F(ScanPageTest, ScanAskedForDuringAScanRowRunsOnlyAfterIt) {
  // The hook acts once, at the first pump after a finding exists. It records the button states,
  // clicks Start (which is refused) and queues a scan with RunWhenFree. It then checks that the
  // running scan's findings were left alone.
  Page().BuildCategoryList();
  bool asked = false;
  std::vector<bool> enabledDuringScan;
  int findingsAfterAsking = -1;
  app_.AddProcessMessagesHook([&](int) {
    if (asked || Page().lvScanResult.Count() == 0) return;  // inside COM/ActiveX's row
    asked = true;
    enabledDuringScan = {Page().btnStartScan.Enabled(), Page().btnRepair.Enabled()};
    Page().btnStartScanClick();
    window_.operations.RunWhenFree([this] { Page().btnStartScanClick(); });
    findingsAfterAsking = Page().lvScanResult.Count();
  });
  Page().btnStartScanClick();

  EXPECT_EQ(enabledDuringScan, (std::vector<bool>{false, false}));
  EXPECT_EQ(findingsAfterAsking, 1) << "the running scan's findings were not touched";
  EXPECT_EQ(FindingLocations(), (Names{"HKCU\\Software\\Test\\B\\four", "HKCU\\Software\\Test\\A\\one",
                                       "HKCU\\Software\\Test\\A\\three"}));
  EXPECT_EQ(Boxes(), Names{std::string(kScanFinishedText)});
  EXPECT_EQ(window_.operations.WaitingCount(), 1u);

  // The queued scan starts a fresh list instead of adding to the old one, so there are 3 findings,
  // not 6.
  app_.ProcessMessages();  // the message loop runs the waiting scan
  EXPECT_EQ(Boxes(), (Names{std::string(kScanFinishedText), std::string(kScanFinishedText)}));
  EXPECT_EQ(Page().lvScanResult.Count(), 3);
  EXPECT_EQ(window_.operations.WaitingCount(), 0u);
  EXPECT_TRUE(Page().btnStartScan.Enabled());
  EXPECT_TRUE(Page().btnRepair.Enabled());
}

// The repair takes the checked findings when Repair is pressed. While it
// waits for the restore point, Start Scan, Repair and the categories are
// disabled; a scan asked for then waits, a second Repair is refused, and
// marks changed then do not change what is repaired.
TEST_F(ScanPageTest, FindingUncheckedBeforeRepairSurvivesWhatHappensDuringTheRestorePointWait) {
  // The restore-point callback stands for the wait and tries everything a user could do meanwhile.
  // Only the marks taken when Repair was pressed decide what is deleted, so A\one survives even
  // though Check All changes the marks during the wait.
  Load("[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\r\n\"Create SRP\"=dword:00000001\r\n");
  Page().BuildCategoryList();
  Page().btnStartScanClick();
  Page().lvScanResult.Item(1).SetChecked(false);  // A\one: the user keeps it
  app_.ClearMessageBoxes();
  int waits = 0;
  std::vector<bool> enabledDuringWait;
  Page().OnRequestRestorePoint = [&] {
    ++waits;
    enabledDuringWait = {Page().btnStartScan.Enabled(), Page().btnRepair.Enabled(),
                         Page().lvScanRegItems.Enabled()};
    Page().btnStartScanClick();
    window_.operations.RunWhenFree([this] { Page().btnStartScanClick(); });
    Page().btnRepairClick();
    Page().btnCheckAllClick();  // clears every mark: too late for this repair
    return SystemRestoreOutcome::Made;
  };
  Page().btnRepairClick();

  EXPECT_EQ(waits, 1) << "no nested repair";
  EXPECT_EQ(enabledDuringWait, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(ValueExists("\\Software\\Test\\A", "one"));
  EXPECT_FALSE(ValueExists("\\Software\\Test\\A", "three"));
  EXPECT_FALSE(ValueExists("\\Software\\Test\\B", "four"));
  EXPECT_EQ(FindingLocations(), Names{"HKCU\\Software\\Test\\A\\one"});
  EXPECT_EQ(Boxes(), Names{"2 findings were repaired.\r\rThe undo file is C:\\Program Files\\"
                           "Quorvane\\Backup\\12-12-2026  17.30.00\\Repair.reg"});
  EXPECT_TRUE(Page().btnStartScan.Enabled());
  EXPECT_TRUE(Page().lvScanRegItems.Enabled());

  // B\four and A\three are gone by now, so the waiting scan finds only A\one.
  app_.ProcessMessages();  // the scan asked for during the wait
  EXPECT_EQ(FindingLocations(), Names{"HKCU\\Software\\Test\\A\\one"});
  EXPECT_EQ(Boxes().back(), std::string(kScanFinishedText));
}

}  // namespace
}  // namespace qv

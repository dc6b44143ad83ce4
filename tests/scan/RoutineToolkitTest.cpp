// The start-key walk and the report of the routine toolkit, through a stand-in
// routine on a small registry and a form that records findings: the scan
// contract (guard, stop, pump, "Ignored" mark) under each walk option.
#include "scan/RoutineToolkit.h"

#include <gtest/gtest.h>

#include "settings/SettingsKeys.h"
#include "tests/scan/RegistrySandbox.h"
#include "ui/HeadlessApplication.h"
#include "ui/ListView.h"

namespace qv {
namespace {

using test::Sz;
using Names = std::vector<std::string>;

constexpr RootKey HKLM = RootKey::LocalMachine;
// Walks the values of each start key with every other option at its default. The cases below show
// the defaults: guarded, marking a stop, and testing the stop before the pump after each item.
constexpr WalkOptions kValueWalk{.items = WalkItems::Values};

// Walks its start keys below HKLM with the options given and reports every
// item whose name begins with "bad"; an item whose name begins with "skip" is
// passed over, one beginning with "stop" ends the walk.
class StandInRoutine : public TCheckRoutine {
 public:
  // Start keys are paths below HKLM with a leading backslash; an empty path walks the root itself.
  explicit StandInRoutine(Names keys, WalkOptions options = kValueWalk)
      : keys_(std::move(keys)), options_(options) {}

  // Findings take this name as their category unless reportCategory is set.
  std::string CategoryName() const override { return "Shared DLLs"; }
  std::string Description() const override { return "stand-in"; }
  // Each start key gets its own walk, and its WalkEnd is kept in order in ends. A test can then
  // tell a guarded, unopened, stopped or finished key apart.
  void Scan(ListItem& scanRow) override {
    for (const std::string& key : keys_)
      ends.push_back(WalkStartKey(scanRow, HKLM, key, options_,
                                  [this](const WalkItem& item) { return Examine(item); }));
  }

  // Findings are reported under this text when it is set.
  std::string reportCategory;
  Names visited;  // item names
  // For a value, Key() is the key path joined with the value name; for a subkey, it is the
  // subkey's path.
  Names keysSeen;  // the items' Key()
  std::vector<WalkEnd> ends;

 private:
  // Called once per item. The location is shown on the scan row before anything is decided, so the
  // scanning column holds the last item examined, passed over or not.
  ItemEnd Examine(const WalkItem& item) {
    const std::string location = item.Location();
    ShowScanning(item.scanRow, location);
    visited.push_back(item.name);
    keysSeen.push_back(item.Key());
    // Skip leaves out the step after the item (no pump, no stop test). Stop ends the walk as a
    // requested stop would. Next lets the walk pump and test the stop.
    if (item.name.starts_with("skip")) return ItemEnd::Skip;
    if (item.name.starts_with("stop")) return ItemEnd::Stop;
    if (item.name.starts_with("bad")) {
      // The overload without a category files under CategoryName(); the other names the category
      // it is given.
      if (reportCategory.empty()) {
        Report(item.scanRow, location, item.name, "Missing file", kPriorityHigh);
      } else {
        Report(item.scanRow, reportCategory, location, item.name, "Missing file", kPriorityHigh);
      }
    }
    return ItemEnd::Next;
  }

  Names keys_;
  WalkOptions options_;
};

// AddFinding hands every argument, the routine's error count and scan row included, to
// RecordFinding, which adds the finding as a row of findings.
class RecordingForm : public TRoutinedForm {
 public:
  RecordingForm() : TRoutinedForm("fmMain") {}
  void AddFinding(const std::string& category, const std::string& location,
                  const std::string& value, const std::string& cause, const std::string& priority,
                  std::int32_t& errorCount, ListItem& scanRow) override {
    RecordFinding(findings, category, location, value, cause, priority, errorCount, scanRow);
  }

  // scanList holds one row per routine, findings one row per reported item.
  ListView scanList{this, "lvScanRegItems"};
  ListView findings{this, "lvScanResult"};
};

class StartKeyWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook gets the running pump count of the whole application. When that count equals
    // stopAtPump_, the stop flag is set. Tests therefore add ProcessMessagesCount() to the pump
    // they mean.
    app_.AddProcessMessagesHook([this](int count) {
      ++pumps_;
      if (count == stopAtPump_) form_.StopRequested = true;  // the Stop button, pressed mid-scan
    });
  }
  // The row carries the routine in its data, the way a scan run's routine rows do.
  ListItem& Row(TRoutine& routine) {
    ListItem& row = form_.scanList.Add(routine.CategoryName());
    row.SetData(&routine);
    return row;
  }
  // As the scan run starts a routine.
  void Run(TRoutine& routine, ListItem& row, bool stopRequested = false) {
    // Resets what a scan run resets before each routine. Without this, a second Run would go on
    // counting from the first run's findings, and a stop flag from an earlier case would carry
    // over.
    row.SetSubItem(kErrorsSubItem, "0");
    form_.StopRequested = stopRequested;
    routine.Form = &form_;
    routine.ErrorCount = 0;
    routine.Scan(row);
  }
  void Values(const std::string& key, const Names& names) {
    // RegistrySandbox::Set creates the key if needed, so each name becomes a string value "x"
    // under it.
    for (const std::string& name : names) registry_.Set(HKLM, key, name, Sz("x"));
  }

  HeadlessApplication app_;
  test::RegistrySandbox registry_;
  RecordingForm form_;
  int pumps_ = 0;
  int stopAtPump_ = 0;
};

TEST_F(StartKeyWalk, FindingsAreCountedListedCheckedAndPointAtTheRoutine) {
  Values("\\SOFTWARE\\A", {"ok", "bad1", "bad2"});
  StandInRoutine routine({"\\SOFTWARE\\A"});
  StandInRoutine other({"\\SOFTWARE\\A"});
  ListItem& row = Row(routine);
  ListItem& otherRow = Row(other);

  Names errorsSeen;
  // This second hook runs beside the stop hook and records the errors column at each pump. Pumps
  // follow ok, bad1 and bad2, so the column reads 0, then 1, then 2.
  app_.AddProcessMessagesHook([&](int) { errorsSeen.push_back(row.SubItem(kErrorsSubItem)); });
  Run(routine, row);
  EXPECT_EQ(errorsSeen, (Names{"0", "1", "2"})) << "the count is shown as findings arrive";
  EXPECT_EQ(pumps_, 3) << "messages run after every item";
  EXPECT_EQ(routine.ErrorCount, 2);
  // The scanning column keeps the last item's location: the root as HKLM, then the key path and
  // the value name.
  EXPECT_EQ(row.SubItem(kScanningSubItem), "HKLM\\SOFTWARE\\A\\bad2");
  // other walks the same key, adding two more findings at the same locations.
  Run(other, otherRow);

  ASSERT_EQ(form_.findings.Count(), 4);
  const Finding first = FindingOfRow(form_.findings.Item(0));
  EXPECT_EQ(first.category, "Shared DLLs");
  EXPECT_EQ(first.location, "HKLM\\SOFTWARE\\A\\bad1");
  EXPECT_EQ(first.value, "bad1");
  EXPECT_EQ(first.cause, "Missing file");
  EXPECT_EQ(first.priority, "High");
  // Each finding is checked for repair, carries the finding image and points at the routine that
  // reported it, even where two routines report one location.
  const TRoutine* expected[] = {&routine, &routine, &other, &other};
  for (int i = 0; i < 4; ++i) {
    const ListItem& finding = form_.findings.Item(i);
    EXPECT_TRUE(finding.Checked()) << i;
    EXPECT_EQ(finding.ImageIndex(), kFindingImageIndex) << i;
    EXPECT_EQ(FindingOfRow(finding).routine, expected[i]) << "same location, its own routine";
  }

  form_.findings.Clear();
  errorsSeen.clear();
  // Run resets ErrorCount and the errors column, so the count shown starts again from 0.
  Run(routine, row);
  EXPECT_EQ(errorsSeen, (Names{"0", "1", "2"})) << "a new scan counts from 1 again";
}

// A start key of its own per case, with the values a, b, c or those given:
// which items are examined, how often messages run, what the row shows.
TEST_F(StartKeyWalk, OptionsDecideTheGuardThePumpAndTheStop) {
  struct Case {
    const char* name;
    WalkOptions options;
    Names items;
    int stopAtPump;      // 0: no stop pressed during the walk
    bool stopFromStart;  // a stop requested before the routine starts
    Names visited;
    int pumps;
    const char* status;
    WalkEnd end;
  };
  const Names abc = {"a", "b", "c"};
  // First case, stop pressed at the first pump: after a, the stop test finds nothing and then the
  // pump sets the flag. After b, the test sees it, so a and b are visited, one pump runs and the
  // walk ends Stopped with the row marked Ignored. With PumpThenStop, the pump after a comes first
  // and the test right after it ends the walk at a.
  const Case cases[] = {
      {"stop tested after the next item, then marked", kValueWalk, abc, 1, false, {"a", "b"}, 1,
       "Ignored", WalkEnd::Stopped},
      {"a stop that leaves the row unmarked",
       {.items = WalkItems::Values, .marksStop = false}, abc, 1, false, {"a", "b"}, 1, "",
       WalkEnd::Stopped},
      {"pump first, then the stop test",
       {.items = WalkItems::Values, .afterItem = AfterItem::PumpThenStop}, abc, 1, false, {"a"},
       1, "Ignored", WalkEnd::Stopped},
      {"the stop also tested before each item",
       {.items = WalkItems::Values, .marksStop = false, .stopBeforeItem = true}, abc, 1, false,
       {"a"}, 1, "", WalkEnd::Stopped},
      {"no step after the items: a stop is never seen",
       {.items = WalkItems::Values, .guarded = false, .afterItem = AfterItem::Nothing}, abc, 0,
       true, abc, 0, "", WalkEnd::Finished},
      {"without a guard the first item is examined after a stop",
       {.items = WalkItems::Values, .guarded = false}, abc, 0, true, {"a"}, 0, "Ignored",
       WalkEnd::Stopped},
      {"the guard reads nothing after a stop", kValueWalk, abc, 0, true, {}, 0, "Ignored",
       WalkEnd::Guarded},
      {"passed-over items neither pump nor test the stop", kValueWalk,
       {"a", "skip1", "skip2", "b"}, 0, false, {"a", "skip1", "skip2", "b"}, 2, "",
       WalkEnd::Finished},
      {"an item that ends the walk ends it as a stop", kValueWalk, {"a", "stop1", "b"}, 0, false,
       {"a", "stop1"}, 1, "Ignored", WalkEnd::Stopped},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a key of its own (Case1, Case2, ...) and a fresh routine and row, so no
    // values, visited names or marks carry over.
    const std::string key = "\\SOFTWARE\\Case" + std::to_string(++number);
    Values(key, c.items);
    StandInRoutine routine({key}, c.options);
    ListItem& row = Row(routine);
    pumps_ = 0;
    // pumps_ restarts per case, but the application's count keeps running, so the stop pump is set
    // relative to the count so far.
    stopAtPump_ = c.stopAtPump == 0 ? 0 : app_.ProcessMessagesCount() + c.stopAtPump;
    Run(routine, row, c.stopFromStart);
    EXPECT_EQ(routine.visited, c.visited);
    EXPECT_EQ(pumps_, c.pumps);
    EXPECT_EQ(row.SubItem(kStatusSubItem), c.status);
    EXPECT_EQ(routine.ends, std::vector<WalkEnd>{c.end});
  }
}

TEST_F(StartKeyWalk, EnumeratesSubkeysOrValuesAndNamesEachItem) {
  registry_.Set(HKLM, "\\SOFTWARE\\A", "v1", Sz("x"));
  // Opening with create set makes the subkey s1 below SOFTWARE\A.
  registry_.Key(HKLM, "\\SOFTWARE\\A\\s1");
  StandInRoutine values({"\\SOFTWARE\\A"});
  StandInRoutine subkeys({"\\SOFTWARE\\A"}, {.items = WalkItems::Subkeys});
  // An empty path walks the root itself.
  StandInRoutine root({""}, {.items = WalkItems::Subkeys});
  // The rows are added in this order, so row 2 belongs to root.
  for (StandInRoutine* routine : {&values, &subkeys, &root}) Run(*routine, Row(*routine));
  EXPECT_EQ(values.keysSeen, Names{"\\SOFTWARE\\A\\v1"});
  EXPECT_EQ(subkeys.keysSeen, Names{"\\SOFTWARE\\A\\s1"});
  // HKLM in this registry holds only SOFTWARE, the key created for SOFTWARE\A, so the root walk
  // sees one subkey.
  EXPECT_EQ(root.keysSeen, Names{"\\SOFTWARE"});
  EXPECT_EQ(form_.scanList.Item(2).SubItem(kScanningSubItem), "HKLM\\SOFTWARE");
}

TEST_F(StartKeyWalk, IgnoredOrMissingStartKeysAreSkippedAndTheNextOneWalked) {
  // A subkey HKLM.SOFTWARE.A of the ignore-list key, with its unnamed value set to 1, puts
  // HKLM\SOFTWARE\A on the ignore list.
  registry_.Set(RootKey::CurrentUser, std::string(kIgnoreListKey) + "\\HKLM.SOFTWARE.A", "",
                Sz("1"));
  Values("\\SOFTWARE\\A", {"bad1"});
  Values("\\SOFTWARE\\B", {"bad2"});
  // Three start keys: one ignored, one that does not exist, one that can be walked.
  StandInRoutine routine({"\\SOFTWARE\\A", "\\SOFTWARE\\Missing", "\\SOFTWARE\\B"});
  ListItem& row = Row(routine);
  Run(routine, row);
  EXPECT_EQ(routine.visited, Names{"bad2"});
  EXPECT_EQ(routine.ends,
            (std::vector<WalkEnd>{WalkEnd::Guarded, WalkEnd::NotOpened, WalkEnd::Finished}));
  // The mark set when the ignored key was guarded stays after the last walk finishes.
  EXPECT_EQ(row.SubItem(kStatusSubItem), "Ignored");
  // Only bad2 was reported, so the column shows 1.
  EXPECT_EQ(row.SubItem(kErrorsSubItem), "1");
}

TEST_F(StartKeyWalk, AStopInOneWalkMarksTheRowAtTheGuardOfTheNext) {
  Values("\\SOFTWARE\\A", {"a", "b"});
  Values("\\SOFTWARE\\B", {"c"});
  StandInRoutine routine({"\\SOFTWARE\\A", "\\SOFTWARE\\B"},
                         {.items = WalkItems::Values, .marksStop = false});
  ListItem& row = Row(routine);
  // With marksStop off, the stop set at the pump after a is seen after b and ends the first walk
  // unmarked. The guard of B's walk then sees the flag, reads nothing and marks the row.
  stopAtPump_ = app_.ProcessMessagesCount() + 1;
  Run(routine, row);
  EXPECT_EQ(routine.visited, (Names{"a", "b"}));
  EXPECT_EQ(routine.ends, (std::vector<WalkEnd>{WalkEnd::Stopped, WalkEnd::Guarded}));
  EXPECT_EQ(row.SubItem(kStatusSubItem), "Ignored");
}

TEST_F(StartKeyWalk, AReportMayNameAnotherCategory) {
  Values("\\SOFTWARE\\A", {"bad1"});
  StandInRoutine routine({"\\SOFTWARE\\A"});
  // A finding under another category still points at this routine and counts on its own ErrorCount
  // and row.
  routine.reportCategory = "Uninstall";
  ListItem& row = Row(routine);
  Run(routine, row);
  ASSERT_EQ(form_.findings.Count(), 1);
  EXPECT_EQ(FindingOfRow(form_.findings.Item(0)).category, "Uninstall");
  EXPECT_EQ(FindingOfRow(form_.findings.Item(0)).routine, &routine);
  EXPECT_EQ(routine.ErrorCount, 1);
  EXPECT_EQ(row.SubItem(kErrorsSubItem), "1");
}

TEST_F(StartKeyWalk, AReportWithoutAFormIsAnErrorWhateverItsCategory) {
  Values("\\SOFTWARE\\A", {"bad1"});
  for (const char* category : {"", "Uninstall"}) {
    StandInRoutine routine({"\\SOFTWARE\\A"});
    routine.reportCategory = category;
    // Scan is called without Run, so no form is set and Report throws. The empty category takes
    // the overload without a category, "Uninstall" the other.
    EXPECT_THROW(routine.Scan(Row(routine)), std::logic_error) << category;
  }
}

// Reports each of its locations once; its repair deletes keys or, like the
// MUI cache's, only values.
class LocationRoutine : public TCheckRoutine {
 public:
  LocationRoutine(Names locations, bool deletesKeys)
      : locations_(std::move(locations)), deletesKeys_(deletesKeys) {}
  std::string CategoryName() const override { return "Windows Services"; }
  std::string Description() const override { return "stand-in"; }
  void Scan(ListItem& scanRow) override {
    // Every finding has an empty value name; only the location tells a key from a value, a file or
    // a missing key.
    for (const std::string& location : locations_)
      Report(scanRow, location, "", "Invalid path", kPriorityHigh);
  }

 protected:
  // Tells the repair guard whether this routine's repair can delete keys, which decides whether
  // key findings it would refuse are kept out of the list.
  bool RepairMayDeleteKeys() const override { return deletesKeys_; }

 private:
  Names locations_;
  bool deletesKeys_;
};

// A key finding the repair guard would refuse is never listed nor counted;
// value findings, missing keys, files and other keys are.
TEST_F(StartKeyWalk, FindingsTheRepairGuardWouldRefuseAreNotListed) {
  const std::string run = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  registry_.Set(HKLM, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Tool", Sz("x"));
  registry_.Key(HKLM, "\\SOFTWARE\\Classes\\CLSID");
  registry_.Key(HKLM, "\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess");
  registry_.Key(HKLM, "\\SOFTWARE\\Vendor");
  // refused holds the three existing key locations the guard refuses. listed holds locations it
  // lets through, including a protected key that does not exist.
  const Names refused = {run, "HKCR\\CLSID", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess"};
  const Names listed = {
      run + "\\Tool",            // a value
      run + "\\",                // the unnamed value
      "HKLM\\SOFTWARE\\Vendor",  // a key nothing walks
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",  // protected, but missing
      "C:\\Links\\Gone.lnk",     // a file
  };
  Names all = refused;
  all.insert(all.end(), listed.begin(), listed.end());
  // A repair that deletes keys drops the refused locations; a values-only repair deletes no key,
  // so every location is listed.
  for (const bool deletesKeys : {true, false}) {
    SCOPED_TRACE(deletesKeys ? "a repair that deletes keys" : "a repair of values only");
    form_.findings.Clear();
    LocationRoutine routine(all, deletesKeys);
    ListItem& row = Row(routine);
    Run(routine, row);
    Names locations;
    for (ListItem& finding : form_.findings) locations.push_back(FindingOfRow(finding).location);
    EXPECT_EQ(locations, deletesKeys ? listed : all);
    // A dropped finding is not counted either, so ErrorCount equals the number listed.
    EXPECT_EQ(routine.ErrorCount, static_cast<int>(locations.size()));
  }
}

}  // namespace
}  // namespace qv

// The routine framework with stand-in routines: the list and its fixed order,
// lookup by name, the scan contract as a routine keeps it through a form that
// records findings, and the base repair.
#include "scan/Routines.h"

#include <gtest/gtest.h>

#include "settings/SettingsKeys.h"
#include "tests/scan/RegistrySandbox.h"
#include "ui/HeadlessApplication.h"
#include "ui/ListView.h"

namespace qv {
namespace {

using test::Dword;
using test::Sz;
using Names = std::vector<std::string>;

template <int N>
class NamedRoutine : public TRoutine {
 public:
  static constexpr const char* kNames[] = {"Shared DLLs", "COM/ActiveX", "Windows Services"};
  std::string CategoryName() const override { return kNames[N]; }
  std::string Description() const override { return "stand-in"; }
  void Scan(ListItem&) override {}
};

class RoutineListTest : public ::testing::Test {
 protected:
  void TearDown() override { RegisterRoutines(RoutineTable{}); }
};

TEST_F(RoutineListTest, SlotsDecideTheOrderAndEmptySlotsAreSkipped) {
  RoutineTable table;
  table[RoutineSlot::WindowsService] = MakeRoutine<NamedRoutine<2>>;
  table[RoutineSlot::SharedDLLs] = MakeRoutine<NamedRoutine<0>>;
  table[RoutineSlot::ActiveX] = MakeRoutine<NamedRoutine<1>>;
  RegisterRoutines(table);
  Names names;
  for (const TRoutine* routine : RoutineList()) {
    names.push_back(routine->CategoryName());
    EXPECT_EQ(routine->ErrorCount, 0);
    EXPECT_EQ(routine->Form, nullptr);
  }
  EXPECT_EQ(names, (Names{"Shared DLLs", "COM/ActiveX", "Windows Services"}));
  EXPECT_EQ(RoutineCategoryNames(), names) << "the first run's Custom Scan order";

  RoutineTable smaller;
  smaller[RoutineSlot::ActiveX] = MakeRoutine<NamedRoutine<1>>;
  RegisterRoutines(smaller);
  ASSERT_EQ(RoutineList().size(), 1u) << "a new registration replaces the list";
}

TEST_F(RoutineListTest, FindRoutineByNameIgnoresAsciiCaseOnly) {
  RoutineTable table;
  table[RoutineSlot::SharedDLLs] = MakeRoutine<NamedRoutine<0>>;
  table[RoutineSlot::ActiveX] = MakeRoutine<NamedRoutine<1>>;
  RegisterRoutines(table);
  TRoutine* sharedDlls = RoutineList()[0];
  TRoutine* activeX = RoutineList()[1];
  EXPECT_EQ(FindRoutineByName("Shared DLLs"), sharedDlls);
  EXPECT_EQ(FindRoutineByName("shared dlls"), sharedDlls);
  EXPECT_EQ(FindRoutineByName("COM/ACTIVEX"), activeX);
  EXPECT_EQ(FindRoutineByName("Shared DLLs "), nullptr);
  EXPECT_EQ(FindRoutineByName("Shared"), nullptr);
  EXPECT_EQ(FindRoutineByName(""), nullptr);
  RegisterRoutines(RoutineTable{});
  EXPECT_EQ(FindRoutineByName("Shared DLLs"), nullptr);
}

// Walks start keys and their items as a check routine does, reporting every
// item whose name begins with "bad".
class WalkingRoutine : public TRoutine {
 public:
  struct StartKey {
    std::string location;
    Names items;
  };
  WalkingRoutine(std::initializer_list<StartKey> keys) : keys_(keys) {}

  std::string CategoryName() const override { return "Shared DLLs"; }
  std::string Description() const override { return "stand-in"; }
  void Scan(ListItem& scanRow) override {
    for (const StartKey& key : keys_) {
      if (StopBeforeStartKey(scanRow)) return;
      if (SkipIgnoredStartKey(scanRow, key.location)) continue;
      for (const std::string& item : key.items) {
        const std::string location = key.location + "\\" + item;
        ShowScanning(scanRow, location);
        visited.push_back(location);
        if (item.starts_with("bad")) Report(scanRow, location, item, "Missing file", kPriorityHigh);
        if (StopAfterItem()) return;
      }
    }
  }

  Names visited;

 private:
  std::vector<StartKey> keys_;
};

class RecordingForm : public TRoutinedForm {
 public:
  RecordingForm() : TRoutinedForm("fmMain") {}
  void AddFinding(const std::string& category, const std::string& location, const std::string& value,
                  const std::string& cause, const std::string& priority, std::int32_t& errorCount,
                  ListItem& scanRow) override {
    RecordFinding(findings, category, location, value, cause, priority, errorCount, scanRow);
  }

  ListView scanList{this, "lvScanRegItems"};
  ListView findings{this, "lvScanResult"};
};

class ScanContract : public ::testing::Test {
 protected:
  ListItem& Row(TRoutine& routine) {
    ListItem& row = form_.scanList.Add(routine.CategoryName());
    row.SetData(&routine);
    return row;
  }
  // As the scan run starts a routine.
  void Run(TRoutine& routine, ListItem& row) {
    row.SetSubItem(kErrorsSubItem, "0");
    form_.StopRequested = false;
    routine.Form = &form_;
    routine.ErrorCount = 0;
    routine.Scan(row);
  }

  HeadlessApplication app_;
  test::RegistrySandbox registry_;
  RecordingForm form_;
};

TEST_F(ScanContract, FindingsAreCountedListedCheckedAndPointAtTheRoutine) {
  WalkingRoutine routine({{"HKLM\\SOFTWARE\\A", {"ok", "bad1", "bad2"}}});
  WalkingRoutine other({{"HKLM\\SOFTWARE\\A", {"bad1"}}});
  ListItem& row = Row(routine);
  ListItem& otherRow = Row(other);

  int pumps = 0;
  std::vector<std::string> errorsSeen;
  app_.AddProcessMessagesHook([&](int) {
    ++pumps;
    errorsSeen.push_back(row.SubItem(kErrorsSubItem));
  });
  Run(routine, row);
  EXPECT_EQ(errorsSeen, (Names{"0", "1", "2"})) << "the count is shown as findings arrive";
  EXPECT_EQ(pumps, 3) << "messages run after every item";
  EXPECT_EQ(routine.ErrorCount, 2);
  EXPECT_EQ(row.SubItem(kScanningSubItem), "HKLM\\SOFTWARE\\A\\bad2");
  Run(other, otherRow);

  ASSERT_EQ(form_.findings.Count(), 3);
  const Finding first = FindingOfRow(form_.findings.Item(0));
  EXPECT_EQ(first.category, "Shared DLLs");
  EXPECT_EQ(first.location, "HKLM\\SOFTWARE\\A\\bad1");
  EXPECT_EQ(first.value, "bad1");
  EXPECT_EQ(first.cause, "Missing file");
  EXPECT_EQ(first.priority, "High");
  const TRoutine* expected[] = {&routine, &routine, &other};
  for (int i = 0; i < 3; ++i) {
    const ListItem& finding = form_.findings.Item(i);
    EXPECT_TRUE(finding.Checked()) << i;
    EXPECT_EQ(finding.ImageIndex(), kFindingImageIndex) << i;
    EXPECT_EQ(FindingOfRow(finding).routine, expected[i]) << "same location, its own routine";
  }

  form_.findings.Clear();
  errorsSeen.clear();
  Run(routine, row);
  EXPECT_EQ(errorsSeen, (Names{"0", "1", "2"})) << "a new scan counts from 1 again";
}

TEST_F(ScanContract, StopBeforeTheStartMarksTheRowIgnored) {
  WalkingRoutine routine({{"HKLM\\SOFTWARE\\A", {"bad1"}}});
  ListItem& row = Row(routine);
  routine.Form = &form_;
  form_.StopRequested = true;
  routine.Scan(row);
  EXPECT_EQ(row.SubItem(kStatusSubItem), "Ignored");
  EXPECT_TRUE(routine.visited.empty());
  EXPECT_EQ(form_.findings.Count(), 0);
}

TEST_F(ScanContract, StopDuringAnItemEndsTheScanAfterIt) {
  WalkingRoutine routine({{"HKLM\\SOFTWARE\\A", {"bad1", "bad2"}}, {"HKLM\\SOFTWARE\\B", {"bad3"}}});
  ListItem& row = Row(routine);
  app_.AddProcessMessagesHook([&](int count) {
    if (count == 1) form_.StopRequested = true;  // the Stop button, pressed during the pump
  });
  Run(routine, row);
  EXPECT_EQ(routine.visited, (Names{"HKLM\\SOFTWARE\\A\\bad1", "HKLM\\SOFTWARE\\A\\bad2"}));
  EXPECT_EQ(routine.ErrorCount, 2);
  EXPECT_EQ(row.SubItem(kStatusSubItem), "") << "a stop after an item is no Ignored mark";
}

TEST_F(ScanContract, IgnoredStartKeyIsSkippedAndMarked) {
  registry_.Set(RootKey::CurrentUser, std::string(kIgnoreListKey) + "\\HKLM.SOFTWARE.A", "", Sz("1"));
  WalkingRoutine routine({{"HKLM\\SOFTWARE\\A", {"bad1"}}, {"HKLM\\SOFTWARE\\B", {"bad2"}}});
  ListItem& row = Row(routine);
  Run(routine, row);
  EXPECT_EQ(routine.visited, Names{"HKLM\\SOFTWARE\\B\\bad2"});
  EXPECT_EQ(row.SubItem(kStatusSubItem), "Ignored");
  EXPECT_EQ(row.SubItem(kErrorsSubItem), "1");
}

TEST_F(ScanContract, ReportWithoutAFormIsAnError) {
  WalkingRoutine routine({{"HKLM\\SOFTWARE\\A", {"bad1"}}});
  ListItem& row = Row(routine);
  EXPECT_THROW(routine.Scan(row), std::logic_error);
}

// The base repair, called as the repair derives its arguments from a location.
class BaseFix : public ::testing::Test {
 protected:
  void Fix(const std::string& location) {
    ListItem& row = findings_.Add("Startup Programs");
    routine_.Fix(row, location, RootKey::LocalMachine, ParentKeyOfLocation(location) + "\\",
                 LastKeyComponent(location));
  }

  test::RegistrySandbox registry_;
  ListView findings_{nullptr, "lvScanResult"};
  NamedRoutine<2> routine_;
};

constexpr RootKey HKLM = RootKey::LocalMachine;
const std::string kRun = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST_F(BaseFix, KeyFindingRemovesTheKeyWithItsTree) {
  registry_.Key(HKLM, "\\SYSTEM\\Services\\Gone\\Parameters\\Deep");
  registry_.Key(HKLM, "\\SYSTEM\\Services\\Kept");
  Fix("HKLM\\SYSTEM\\Services\\Gone");
  EXPECT_EQ(registry_.SubkeyNames(HKLM, "\\SYSTEM\\Services"), Names{"Kept"});
  EXPECT_TRUE(registry_.Messages().empty());
}

TEST_F(BaseFix, ValueFindingRemovesOnlyThatValue) {
  registry_.Set(HKLM, kRun, "Tool", Sz("C:\\gone.exe"));
  registry_.Set(HKLM, kRun, "Other", Sz("C:\\other.exe"));
  Fix("HKLM" + kRun + "\\Tool");
  EXPECT_EQ(registry_.ValueNames(HKLM, kRun), Names{"Other"});
}

TEST_F(BaseFix, ValueFindingOfAMissingKeyCreatesTheKeyEmpty) {
  Fix("HKLM\\SOFTWARE\\Missing\\Tool");
  EXPECT_TRUE(registry_.Exists(HKLM, "\\SOFTWARE\\Missing"));
  EXPECT_TRUE(registry_.ValueNames(HKLM, "\\SOFTWARE\\Missing").empty());
}

TEST_F(BaseFix, RefusedKeyShowsOneMessageAndStays) {
  registry_.Key(HKLM, "\\SYSTEM\\Services\\Locked");
  registry_.Memory().SetRefusal(HKLM, "SYSTEM\\Services\\Locked", KeyRefusal{.denyDelete = true});
  Fix("HKLM\\SYSTEM\\Services\\Locked");
  EXPECT_TRUE(registry_.Exists(HKLM, "\\SYSTEM\\Services\\Locked"));
  EXPECT_EQ(registry_.Messages(), Names{"Access is denied"});
}

TEST_F(BaseFix, EmptyNameIsTheUnnamedValueNeverTheKey) {
  registry_.Set(HKLM, kRun, "", Sz("C:\\gone.exe"));
  registry_.Set(HKLM, kRun, "Other", Sz("C:\\other.exe"));
  registry_.Key(HKLM, kRun + "\\AutorunsDisabled");
  Fix("HKLM" + kRun + "\\");
  EXPECT_EQ(registry_.ValueNames(HKLM, kRun), Names{"Other"});
  EXPECT_EQ(registry_.SubkeyNames(HKLM, kRun), Names{"AutorunsDisabled"});
}

}  // namespace
}  // namespace qv

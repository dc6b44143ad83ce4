// The routine framework with stand-in routines: the list and its fixed order,
// lookup by name, and the base repair.
#include "scan/Routines.h"

#include <gtest/gtest.h>

#include "tests/scan/RegistrySandbox.h"
#include "ui/ListView.h"

namespace qv {
namespace {

using test::Sz;
using Names = std::vector<std::string>;

// N picks the category name from kNames; Scan does nothing.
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
  // Registers an empty table so this test's routines do not stay in the shared routine list for
  // later tests.
  void TearDown() override { RegisterRoutines(RoutineTable{}); }
};

TEST_F(RoutineListTest, SlotsDecideTheOrderAndEmptySlotsAreSkipped) {
  RoutineTable table;
  // Slots are filled out of order; RoutineList follows slot order, and unfilled slots give no
  // routine.
  table[RoutineSlot::WindowsService] = MakeRoutine<NamedRoutine<2>>;
  table[RoutineSlot::SharedDLLs] = MakeRoutine<NamedRoutine<0>>;
  table[RoutineSlot::ActiveX] = MakeRoutine<NamedRoutine<1>>;
  RegisterRoutines(table);
  Names names;
  for (const TRoutine* routine : RoutineList()) {
    names.push_back(routine->CategoryName());
    // Each routine is built new with no errors and no form.
    EXPECT_EQ(routine->ErrorCount, 0);
    EXPECT_EQ(routine->Form, nullptr);
  }
  EXPECT_EQ(names, (Names{"Shared DLLs", "COM/ActiveX", "Windows Services"}));
  EXPECT_EQ(RoutineCategoryNames(), names) << "the first run's Custom Scan order";

  RoutineTable smaller;
  smaller[RoutineSlot::ActiveX] = MakeRoutine<NamedRoutine<1>>;
  // Only ActiveX is filled, so the earlier three routines are gone from the list.
  RegisterRoutines(smaller);
  ASSERT_EQ(RoutineList().size(), 1u) << "a new registration replaces the list";
}

// A match needs the whole name, with ASCII case ignored. A trailing space, a prefix or the empty
// name finds nothing, and nothing is found once the list is empty.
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

// The base repair, called as the repair derives its arguments from a location.
class BaseFix : public ::testing::Test {
 protected:
  // The repair gets the parent key with a trailing backslash and the last component. A location
  // ending in a backslash has an empty last component, which names the unnamed value.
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
  // Gone goes with Parameters and Deep below it; its sibling Kept stays, and no message is shown.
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

TEST_F(BaseFix, ValueFindingOfAMissingKeyLeavesTheKeyMissing) {
  // Deleting a value of a key that does not exist must not create the key.
  Fix("HKLM\\SOFTWARE\\Missing\\Tool");
  EXPECT_FALSE(registry_.Exists(HKLM, "\\SOFTWARE\\Missing"));
}

TEST_F(BaseFix, RefusedKeyShowsOneMessageAndStays) {
  registry_.Key(HKLM, "\\SYSTEM\\Services\\Locked");
  // The key can be opened but refuses deletion. The key stays, and the sandbox records the one
  // message shown.
  registry_.Memory().SetRefusal(HKLM, "SYSTEM\\Services\\Locked", KeyRefusal{.denyDelete = true});
  Fix("HKLM\\SYSTEM\\Services\\Locked");
  EXPECT_TRUE(registry_.Exists(HKLM, "\\SYSTEM\\Services\\Locked"));
  EXPECT_EQ(registry_.Messages(), Names{"Access is denied"});
}

TEST_F(BaseFix, EmptyNameIsTheUnnamedValueNeverTheKey) {
  registry_.Set(HKLM, kRun, "", Sz("C:\\gone.exe"));
  registry_.Set(HKLM, kRun, "Other", Sz("C:\\other.exe"));
  registry_.Key(HKLM, kRun + "\\AutorunsDisabled");
  // The empty name deletes the unnamed value only: the Run key, its value Other and its subkey
  // AutorunsDisabled stay.
  Fix("HKLM" + kRun + "\\");
  EXPECT_EQ(registry_.ValueNames(HKLM, kRun), Names{"Other"});
  EXPECT_EQ(registry_.SubkeyNames(HKLM, kRun), Names{"AutorunsDisabled"});
}

}  // namespace
}  // namespace qv

/*
 * Checks the program's routine table in two ways. Each fixed slot must hold a factory whose
 * routine reports the category expected at that position. Registering a table must rebuild the
 * global routine list in slot order. An emptied slot is skipped without shifting the others, and
 * the test that empties one registers the full table again afterwards.
 */
#include <gtest/gtest.h>

#include "checks/RoutineTable.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

// The categories in the fixed order of the scan list; the program has all
// eighteen.
const std::vector<std::string> kCategories = {
    "Shared DLLs", "Sound and AppEvents", "Application Path", "COM/ActiveX", "File Extensions",
    "Windows Fonts", "Help and Resources", "Most Recently Used List (MRU)", "Shared Folder",
    "Shell Extensions", "Program Shortcuts", "Obsolete Start Menu", "Startup Programs",
    "Add/Remove Programs", "Multilingual User Interface (MUI)", "Obsolete Software",
    "Windows Services", "Firewall settings"};

TEST(RoutineTable, EveryRoutineSitsAtItsPlace) {
  // The expected list and the table must agree on the slot count before any slot is indexed.
  ASSERT_EQ(kCategories.size(), kRoutineSlotCount);
  const RoutineTable table = ProgramRoutineTable();
  for (std::size_t slot = 0; slot < kRoutineSlotCount; ++slot) {
    const RoutineFactory factory = table.Factories()[slot];
    // Reported as a 1-based place, to match the order of the scan list.
    ASSERT_NE(factory, nullptr) << "place " << slot + 1 << " (" << kCategories[slot] << ") is empty";
    EXPECT_EQ(factory()->CategoryName(), kCategories[slot]) << "place " << slot + 1;
  }
}

TEST(RoutineTable, RegistrationListsEveryCategoryInTheFixedOrder) {
  RegisterRoutines(ProgramRoutineTable());
  EXPECT_EQ(RoutineCategoryNames(), kCategories);
  // Registering twice must leave 18 entries, not 36.
  RegisterRoutines(ProgramRoutineTable());
  EXPECT_EQ(RoutineList().size(), kCategories.size()) << "a second registration replaces the list";
}

TEST(RoutineTable, AnEmptySlotIsLeftOutAndTheOthersKeepTheirOrder) {
  RoutineTable table = ProgramRoutineTable();
  table[RoutineSlot::AppPath] = nullptr;
  RegisterRoutines(table);
  std::vector<std::string> expected = kCategories;
  // The slot's enum value is its index in the category list, so this erases the third name,
  // Application Path.
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(RoutineSlot::AppPath));
  EXPECT_EQ(RoutineCategoryNames(), expected);
  // Puts the full table back so later tests see every category.
  RegisterRoutines(ProgramRoutineTable());
}

}  // namespace
}  // namespace qv

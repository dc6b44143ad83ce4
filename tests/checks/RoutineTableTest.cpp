#include <gtest/gtest.h>

#include "checks/RoutineTable.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

// Each place of the routine list holds the routine of its category, whatever
// routines a build has.
TEST(RoutineTable, EveryRoutineSitsAtItsPlace) {
  const char* const names[kRoutineSlotCount] = {
      "Shared DLLs", "Sound and AppEvents", "Application Path", "COM/ActiveX", "File Extensions",
      "Windows Fonts", "Help and Resources", "Most Recently Used List (MRU)", "Shared Folder",
      "Shell Extensions", "Program Shortcuts", "Obsolete Start Menu", "Startup Programs",
      "Add/Remove Programs", "Multilingual User Interface (MUI)", "Obsolete Software",
      "Windows Services", "Firewall settings"};
  const RoutineTable table = ProgramRoutineTable();
  for (std::size_t slot = 0; slot < kRoutineSlotCount; ++slot) {
    const RoutineFactory factory = table.Factories()[slot];
    if (factory == nullptr) continue;
    EXPECT_EQ(factory()->CategoryName(), names[slot]) << "place " << slot + 1;
  }
}

TEST(RoutineTable, RegistrationKeepsTheTableOrder) {
  RegisterRoutines(ProgramRoutineTable());
  std::vector<std::string> registered;
  for (TRoutine* routine : RoutineList()) registered.push_back(routine->CategoryName());
  std::vector<std::string> expected;
  const RoutineTable table = ProgramRoutineTable();
  for (RoutineFactory factory : table.Factories())
    if (factory != nullptr) expected.push_back(factory()->CategoryName());
  EXPECT_EQ(registered, expected);
}

}  // namespace
}  // namespace qv

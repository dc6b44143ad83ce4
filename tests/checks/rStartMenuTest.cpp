/*
 * Tests the TRoutineStartMenu check, which reads four HKCU menu-order keys in a fixed order: Start
 * Menu2\Programs, Start Menu\Programs, and then their Wow6432Node twins. It reports each direct
 * entry that has no subkeys, whatever values that entry holds. HKLM copies are not read. The tests
 * follow the Errors count across the keys, along with the Status and CurrentlyScanning columns.
 * They also cover the effect of an ignore entry, a stop and unreadable keys, and a repair that
 * deletes one reported entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rStartMenu.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kMenu2 = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";
constexpr const char* kMenu = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs";
constexpr const char* kMenu2Wow =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs";
constexpr const char* kMenuWow =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs";

// Builds the expected row: HKCU plus the menu-order key path plus the entry as location, and the
// entry name as value. The reason is "Invalid key" and the severity "Low".
std::vector<std::string> Obsolete(const char* keyPath, const std::string& entry) {
  return {"Obsolete Start Menu", std::string("HKCU") + keyPath + "\\" + entry, entry, "Invalid key", "Low"};
}

// One entry per menu-order key that has no subkeys, one that has.
constexpr const char* kFourKeys = R"(
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs]
"Order"=hex:08,00,00,00
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\Accessories\System Tools]
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\Old App]
"Order"=hex:08,00,00,00
@="kept values do not matter"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Games\Chess]
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Gone A]
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Gone B]
[HKEY_CURRENT_USER\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\Gone32]
[HKEY_CURRENT_USER\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Tools\X]
[HKEY_CURRENT_USER\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu\Programs\Gone32b]
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\MenuOrder\Start Menu2\Programs\Machine]
)";

// Each test gets a fresh fixture with kFourKeys loaded.
class StartMenu : public ::testing::Test {
 protected:
  void SetUp() override { bench.LoadReg(kFourKeys); }
  test::CheckFixture bench;
  TRoutineStartMenu routine;
};

// Accessories, Games and Tools each have a subkey, and Machine lies under HKLM, which leaves five
// rows. Old App is reported despite its Order and default values.
TEST_F(StartMenu, ReportsDirectEntriesWithoutSubkeysOfTheFourKeysInOrder) {
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(),
            (Rows{Obsolete(kMenu2, "Old App"), Obsolete(kMenu, "Gone A"), Obsolete(kMenu, "Gone B"),
                  Obsolete(kMenu2Wow, "Gone32"), Obsolete(kMenuWow, "Gone32b")}));
  for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  EXPECT_EQ(bench.Errors(), "5");
  EXPECT_EQ(bench.Status(), "Done");
  // CurrentlyScanning ends on Tools, the last entry of the last key, although Tools gave no row.
  EXPECT_EQ(bench.CurrentlyScanning(), std::string("HKCU") + kMenuWow + "\\Tools");
}

TEST_F(StartMenu, TheErrorsColumnRunsOnAcrossTheKeys) {
  std::vector<std::string> shown;
  // The hook takes the Errors column at each pump, so each snapshot shows the count after the
  // entry just handled. The count carries on from key to key instead of restarting.
  bench.App().AddProcessMessagesHook([&](int) { shown.push_back(bench.Errors()); });
  bench.Scan(routine);
  // One pump after each entry: Accessories, Old App | Games, Gone A, Gone B |
  // Gone32 | Gone32b, Tools.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "1", "2", "3", "4", "5", "5"}));
}

TEST_F(StartMenu, AnIgnoredKeySkipsThatKeyOnly) {
  // The upper-case entry still matches Start Menu2\Programs. Only that key's entries are skipped,
  // yet Status ends as Ignored although the other three keys are read to the end.
  bench.Ignore("HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\MENUORDER\\START MENU2\\PROGRAMS");
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(finding.value);
  EXPECT_EQ(reported, (std::vector<std::string>{"Gone A", "Gone B", "Gone32", "Gone32b"}));
  EXPECT_EQ(bench.Status(), "Ignored");
}

TEST_F(StartMenu, AStopEndsItsKeyAndTheLaterKeysAreNotRead) {
  // Pumps run after Accessories (1), Old App (2) and Games (3). A stop raised during pump 3 still
  // lets Gone A be tested and reported, then Gone B and both Wow6432Node keys go unread.
  bench.StopAtPump(3);  // during key 2, after "Games"
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(finding.value);
  EXPECT_EQ(reported, (std::vector<std::string>{"Old App", "Gone A"}));
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), std::string("HKCU") + kMenu + "\\Gone A");
}

TEST_F(StartMenu, AStopBeforeTheScanReadsNothing) {
  // With the stop already set, no key is opened and CurrentlyScanning stays empty, yet Status ends
  // as Ignored.
  bench.StopBeforeScan();
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), "");
}

TEST_F(StartMenu, AnEntryThatCannotBeOpenedIsNotReportedButStillCountsAsAnItem) {
  // Gone A cannot be opened, so it yields no row, but the pump after it still runs, keeping the
  // total at eight.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::CurrentUser, std::string(kMenu) + "\\Gone A",
                                          KeyRefusal::Unreadable()));
  const int pumpsBefore = bench.App().ProcessMessagesCount();
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(finding.value);
  EXPECT_EQ(reported, (std::vector<std::string>{"Old App", "Gone B", "Gone32", "Gone32b"}));
  EXPECT_EQ(bench.App().ProcessMessagesCount() - pumpsBefore, 8);
}

TEST_F(StartMenu, AMenuOrderKeyThatCannotBeOpenedIsSkipped) {
  // Refusing Start Menu\Programs drops Gone A and Gone B, leaving three rows. Status stays Done,
  // unlike with an ignore entry or a stop.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::CurrentUser, kMenu, KeyRefusal::Unreadable()));
  bench.Scan(routine);
  EXPECT_EQ(bench.Findings().size(), 3u);
  EXPECT_EQ(bench.Status(), "Done");
}

TEST_F(StartMenu, ManyAndLongEntries) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  const std::string longEntry(255, 'e');  // the longest key name Windows takes
  ASSERT_TRUE(accessor.Open(std::string(kMenuWow) + "\\" + longEntry, true));
  // Tools gets 1000 subkeys and stays unreported; the long entry has none and is reported.
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(accessor.Open(std::string(kMenuWow) + "\\Tools\\Sub" + std::to_string(i), true));
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  ASSERT_EQ(findings.size(), 6u);
  // In plain byte order 'G' sorts before 'e', so this position shows the entries are ordered
  // without regard to letter case.
  EXPECT_EQ(findings[4].value, longEntry);  // sorted before "Gone32b"
}

TEST_F(StartMenu, RepairDeletesOnlyTheReportedEntry) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 5u);
  // Deleting Old App must leave its sibling Accessories\System Tools and the parent key's Order
  // value.
  bench.Fix(0);
  EXPECT_FALSE(bench.KeyExists(RootKey::CurrentUser, std::string(kMenu2) + "\\Old App"));
  EXPECT_TRUE(bench.KeyExists(RootKey::CurrentUser, std::string(kMenu2) + "\\Accessories\\System Tools"));
  EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, kMenu2, "Order"));
  // Index 2 refers to Gone B in the list from the scan; Gone A beside it must survive.
  bench.Fix(2);
  EXPECT_FALSE(bench.KeyExists(RootKey::CurrentUser, std::string(kMenu) + "\\Gone B"));
  EXPECT_TRUE(bench.KeyExists(RootKey::CurrentUser, std::string(kMenu) + "\\Gone A"));
}

}  // namespace
}  // namespace qv

/*
 * Tests for TRoutineMUI, which checks the value names of the current user's MuiCache key against a
 * test file tree and never reads the values' data. Each fixture test starts from a tree holding
 * app.exe and shell32.dll and a key with eight values of mixed types. Every finding gives the key
 * itself as its location and the value name as its value, and a repair deletes that one name. The
 * tests cover reporting, the unnamed value, stops during and before the scan, ignoring the key,
 * repairs, long names, and a key that is missing or unreadable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rMUI.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Path below HKCU, used both to open the key directly and to check which values remain.
constexpr const char* kMuiCache = "\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";
const std::string kMuiCacheLocation = std::string("HKCU") + kMuiCache;

// The location is always the key itself; the value name goes in the value column.
std::vector<std::string> Missing(const std::string& valueName) {
  return {"Multilingual User Interface (MUI)", kMuiCacheLocation, valueName, "Missing File", "Low"};
}

class MUI : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.Tree().AddFile("C:\\Program Files\\App\\app.exe");
    bench.Tree().AddFile("C:\\Windows\\System32\\shell32.dll");
    // Of these names, only the two gone.exe names, "@C:\Old\res.dll,-5" and "C:\Old\tool.exe" are
    // expected to be reported.
    bench.LoadReg(R"([HKEY_CURRENT_USER\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\MuiCache]
"LangID"=hex:09,04
"C:\\Program Files\\App\\app.exe.FriendlyAppName"="App"
"C:\\Program Files\\Gone\\gone.exe.FriendlyAppName"="Gone"
"C:\\Program Files\\Gone\\gone.exe.ApplicationCompany"=dword:00000001
"@%SystemRoot%\\system32\\shell32.dll,-21"="Documents"
"@C:\\Old\\res.dll,-5"=hex(7):00,00
"%ProgramFiles%\\App\\app.exe"=""
"C:\\Old\\tool.exe"=""
)");
  }
  test::CheckFixture bench;
  TRoutineMUI routine;
};

TEST_F(MUI, ReportsValueNamesWhoseFileIsMissingUnderTheKeysLocation) {
  // Values of every kind: the data is never read.
  EXPECT_EQ(bench.ScanError(routine), "");
  EXPECT_EQ(bench.FindingColumns(),
            (Rows{Missing("C:\\Program Files\\Gone\\gone.exe.FriendlyAppName"),
                  Missing("C:\\Program Files\\Gone\\gone.exe.ApplicationCompany"), Missing("@C:\\Old\\res.dll,-5"),
                  Missing("C:\\Old\\tool.exe")}));
  // Each finding records the routine that produced it.
  for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  EXPECT_EQ(bench.Errors(), "4");
  EXPECT_EQ(bench.Status(), "Done");
  // Only the key's location is shown, never a value name.
  EXPECT_EQ(bench.CurrentlyScanning(), kMuiCacheLocation);
}

TEST_F(MUI, TheUnnamedValueIsTestedLikeAnyName) {
  // The accessor sets no root, and the value is later found under the current user.
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(kMuiCache, false));
  accessor.WriteText("", "cache");
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  // The unnamed value is reported after the eight loaded values, as the fifth finding.
  ASSERT_EQ(findings.size(), 5u);
  EXPECT_EQ(findings[4].value, "");
  // Its repair removes the unnamed value and leaves tool.exe.
  bench.Fix(4);
  EXPECT_FALSE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, ""));
  EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, "C:\\Old\\tool.exe"));
}

TEST_F(MUI, AStopInTheWalkLeavesTheStatusToTheScanRun) {
  bench.StopAtPump(2);
  bench.Scan(routine);
  // LangID, app.exe (pump 2 sets the stop), gone.exe: the walk returns.
  EXPECT_EQ(bench.FindingColumns(), (Rows{Missing("C:\\Program Files\\Gone\\gone.exe.FriendlyAppName")}));
  // The status stays "Done" even though a stop cut the walk short.
  EXPECT_EQ(bench.Status(), "Done");
}

TEST_F(MUI, AStopBeforeTheScanMarksTheRowIgnored) {
  // A stop set before scanning yields no findings and marks the row "Ignored".
  bench.StopBeforeScan();
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
}

TEST_F(MUI, AnIgnoredKeyIsNotRead) {
  bench.Ignore("HKCU\\SOFTWARE\\CLASSES\\LOCAL SETTINGS\\SOFTWARE\\MICROSOFT\\WINDOWS\\SHELL\\MUICACHE");
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
  // The ignored key is never opened, so no location is shown.
  EXPECT_EQ(bench.CurrentlyScanning(), "");
}

TEST_F(MUI, RepairDeletesEachFindingsOwnValue) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 4u);
  // The repairs run in reverse order, and each still deletes its own finding's value.
  bench.Fix(2);
  bench.Fix(0);
  EXPECT_FALSE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, "@C:\\Old\\res.dll,-5"));
  EXPECT_FALSE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, "C:\\Program Files\\Gone\\gone.exe.FriendlyAppName"));
  for (const char* kept : {"LangID", "C:\\Program Files\\App\\app.exe.FriendlyAppName",
                           "C:\\Program Files\\Gone\\gone.exe.ApplicationCompany", "C:\\Old\\tool.exe"})
    EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, kept)) << kept;
  // A value already gone is no error, and nothing else goes with it.
  bench.Fix(0);
  // Repeating a repair on a deleted value removes nothing else.
  EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, "C:\\Old\\tool.exe"));
}

TEST_F(MUI, LongNames) {
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(kMuiCache, false));
  const std::string longMissing = "C:\\" + std::string(16370, 'm') + ".exe";  // 16377 characters
  // A 16383-character name that is not a path gives no finding.
  const std::string longWord(16383, 'w');
  accessor.WriteText(longMissing, "");
  accessor.WriteText(longWord, "");
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  // Only the long path adds a fifth finding, and it keeps the key as its location.
  ASSERT_EQ(findings.size(), 5u);
  EXPECT_TRUE(findings[4].value == longMissing);
  EXPECT_EQ(findings[4].location, kMuiCacheLocation);
  bench.Fix(4);
  EXPECT_FALSE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, longMissing));
  EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, kMuiCache, longWord));
}

TEST(MUICases, AMissingKeyYieldsNothing) {
  test::CheckFixture bench;
  // Only the MuiCache key under Local Settings is read. A MUICache under ShellNoRoam gives no
  // finding.
  bench.LoadReg(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\ShellNoRoam\MUICache]
"C:\\Old\\xp.exe"="XP's place is not read"
)");
  TRoutineMUI routine;
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Done");
}

TEST_F(MUI, AKeyThatCannotBeOpenedYieldsNothing) {
  // An unreadable key gives no findings and no error, and the row is still marked "Done".
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::CurrentUser, kMuiCache,
                                          KeyRefusal::Unreadable()));
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Done");
}

}  // namespace
}  // namespace qv

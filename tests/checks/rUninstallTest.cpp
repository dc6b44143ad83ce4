/*
 * Tests TRoutineUninstall, which walks Installer\Folders value names and the values of Uninstall
 * entries in a registry loaded into a CheckFixture. It reports each path that names nothing in the
 * fixture's file tree, and its repairs delete either a value or a whole entry. Each test follows
 * the same steps: build the fixture's files, load .reg text, call Scan or ScanError, then compare
 * finding rows, the scan row's text, or the registry state after Fix. A fresh fixture per case
 * keeps registry, files, findings and stop requests from carrying over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rUninstall.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Root-less key paths with a leading backslash, the form RegistryAccessor, KeyExists and
// ValueExists take; the Location constants prefix "HKLM" to match the text a finding's location
// carries.
constexpr const char* kUninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
const std::string kUninstallLocation = std::string("HKLM") + kUninstall;
const std::string kFoldersLocation = std::string("HKLM") + kFolders;

// Expected row for an entry value: category, entry key plus value name as the location, the value
// text exactly as stored (quotes, switches and icon index kept), description and severity, in the
// column order FindingColumns yields.
std::vector<std::string> BadEntryValue(const std::string& location, const std::string& value) {
  return {"Add/Remove Programs", location, value, "Invalid path", "High"};
}
// In Installer\Folders the value name is itself the folder and the data is empty, so the location
// is the key plus that name and the reported value is the name.
std::vector<std::string> BadFolder(const std::string& keyLocation, const std::string& folder) {
  return {"Uninstall", keyLocation + "\\" + folder, folder, "Invalid path", "High"};
}

void AddInstalledApp(test::CheckFixture& bench) {
  bench.Tree().AddFile("C:\\Program Files\\App\\uninst.exe");
  bench.Tree().AddFile("C:\\Program Files\\App\\app.exe");
  bench.Tree().AddFolder("C:\\Windows\\Installer\\{App}");
}

// One table row: name goes to SCOPED_TRACE, reg is .reg text for LoadReg, findings are the
// expected rows in report order.
struct UninstallCase {
  const char* name;
  const char* reg;
  Rows findings;
};

// The bad entry lists its values in reverse, yet they come out as InstallLocation, InstallSource,
// DisplayIcon, CacheLocation, so the order is the routine's and not the storage's. In that entry
// the MsiExec command and "Other" yield nothing. An empty InstallLocation, the default value "@"
// and "nowhere" are not reported. The walk-order case also writes its keys in reverse of the
// expected order.
TEST(UninstallCases, ReportsEveryEntryValueAndInstallerFolderThatNamesNothing) {
  // Location prefix of the "Old" entry used by the expected rows.
  const std::string entry = kUninstallLocation + "\\Old";
  const UninstallCase cases[] = {
      {"a healthy entry: switches, icon index, folders",
       R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\App]
"DisplayName"="App"
"UninstallString"="\"C:\\Program Files\\App\\uninst.exe\" /S"
"InstallLocation"="C:\\Program Files\\App\\"
"InstallSource"="%SystemRoot%\\Installer\\{App}"
"DisplayIcon"="C:\\Program Files\\App\\app.exe,0"
"CacheLocation"="C:\\Program Files\\App"
)",
       {}},
      {"every bad value, in the fixed order, values as read",
       R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Old]
"CacheLocation"="C:\\Cache\\Old"
"DisplayIcon"="\"C:\\Old\\old.exe\",1"
"InstallSource"="D:\\Setup\\"
"InstallLocation"="C:\\Old\\"
"UninstallString"="MsiExec.exe /X{Old} C:\\Old\\x"
"Other"="C:\\Old\\other.exe"
)",
       {BadEntryValue(entry + "\\InstallLocation", "C:\\Old\\"),
        BadEntryValue(entry + "\\InstallSource", "D:\\Setup\\"),
        BadEntryValue(entry + "\\DisplayIcon", "\"C:\\Old\\old.exe\",1"),
        BadEntryValue(entry + "\\CacheLocation", "C:\\Cache\\Old")}},
      {"uninstall string with a missing program",
       R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Old]
"UninstallString"="\"C:\\Old\\unins000.exe\" /SILENT"
"InstallLocation"=""
)",
       {BadEntryValue(entry + "\\UninstallString", "\"C:\\Old\\unins000.exe\" /SILENT")}},
      {"installer folders: the value name is the folder; category Uninstall",
       R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
@=""
"C:\\Program Files\\App\\"=""
"C:\\Old\\Data\\"=""
"nowhere"=""
)",
       {BadFolder(kFoldersLocation, "C:\\Old\\Data\\")}},
      {"walk order: installer folders, 32-bit folders, machine, 32-bit, user entries",
       R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\U]
"UninstallString"="C:\\Old\\u.exe"
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\W]
"UninstallString"="C:\\Old\\w.exe"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\M]
"UninstallString"="C:\\Old\\m.exe"
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\F32\\"=""
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\F\\"=""
)",
       {BadFolder(kFoldersLocation, "C:\\Old\\F\\"),
        BadFolder("HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders",
                  "C:\\Old\\F32\\"),
        BadEntryValue(kUninstallLocation + "\\M\\UninstallString", "C:\\Old\\m.exe"),
        BadEntryValue("HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\W\\UninstallString",
                      "C:\\Old\\w.exe"),
        BadEntryValue(std::string("HKCU") + kUninstall + "\\U\\UninstallString", "C:\\Old\\u.exe")}},
  };
  // Each case gets its own fixture and routine, so only that case's .reg text is in the registry.
  for (const UninstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::CheckFixture bench;
    AddInstalledApp(bench);
    bench.LoadReg(c.reg);
    TRoutineUninstall routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.FindingColumns(), c.findings);
    // Each finding must point at the routine instance that produced it, not just at one of the
    // same type.
    for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  }
}

// Only REG_DWORD data equal to 1 marks an entry as a system component. The string "1", other
// registry kinds, an empty DWORD and an eight-byte DWORD all leave it unmarked. None of them makes
// ScanError return text.
TEST(UninstallCases, OnlyADwordOfOneMarksASystemComponent) {
  struct MarkCase {
    const char* data;
    bool marks;
  };
  const MarkCase cases[] = {
      {"dword:00000001", true},
      {"dword:00000000", false},
      {"dword:00000002", false},
      {"\"1\"", false},
      {"hex(2):31,00,00,00", false},
      {"hex:01,00,00,00", false},
      {"hex(b):01,00,00,00,00,00,00,00", false},
      {"hex(7):31,00,00,00,00,00", false},
      {"hex(4):", false},
      // A DWORD too long to read as one marks nothing and raises nothing.
      {"hex(4):01,00,00,00,00,00,00,00", false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.data);
    test::CheckFixture bench;
    bench.LoadReg(std::string(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sys]
"SystemComponent"=)") + c.data + R"(
"UninstallString"="C:\\Old\\remove.exe"
"InstallLocation"="C:\\Old\\"
)");
    TRoutineUninstall routine;
    EXPECT_EQ(bench.ScanError(routine), "");
    // The mark spares the uninstall string only; the other values are checked.
    std::vector<std::string> names;
    // Entry locations end in the value name, so the last component names which value was reported.
    // The expected lists also show that UninstallString is checked before InstallLocation.
    for (const Finding& finding : bench.Findings()) names.push_back(LastKeyComponent(finding.location));
    const std::vector<std::string> expected =
        c.marks ? std::vector<std::string>{"InstallLocation"}
                : std::vector<std::string>{"UninstallString", "InstallLocation"};
    EXPECT_EQ(names, expected);
  }
}

// A text value of another kind stops the scan with "Invalid data type for '<name>'". This holds
// even in an entry marked as a system component, so the mark does not skip the read. The Zed entry
// after it is never reached, and only the Installer\Folders finding made before the error remains.
TEST(UninstallCases, TextValuesOfOtherKindsEndTheScanWithTheRegistryError) {
  struct KindCase {
    const char* value;
    const char* data;
  };
  const KindCase cases[] = {
      {"UninstallString", "dword:00000001"},
      {"InstallLocation", "hex:43,00,3a,00"},
      {"DisplayIcon", "hex(7):43,00,00,00,00,00"},
      {"CacheLocation", "dword:00000000"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.value);
    test::CheckFixture bench;
    // A system component is read all the same.
    bench.LoadReg(std::string(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\"=""
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Odd]
"SystemComponent"=dword:00000001
")") + c.value + "\"=" + c.data + R"(
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zed]
"UninstallString"="C:\\Old\\zed.exe"
)");
    TRoutineUninstall routine;
    EXPECT_EQ(bench.ScanError(routine), std::string("Invalid data type for '") + c.value + "'");
    EXPECT_EQ(bench.Findings().size(), 1u) << "the installer folder found before the error stays";
  }
}

// Shared fixture for single-scenario tests: the installed app's files are added before each test,
// and bench and routine are new for each TEST_F.
class Uninstall : public ::testing::Test {
 protected:
  void SetUp() override { AddInstalledApp(bench); }
  test::CheckFixture bench;
  TRoutineUninstall routine;
};

// Three errors come from one folder value and two values of A, counted over every key walked. The
// scan row still shows the last entry walked, HKCU's "Last", even though it has no finding.
TEST_F(Uninstall, ScanRowShowsTheLastEntryAndTheCountOverAllKeys) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\"=""
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\A]
"UninstallString"="C:\\Old\\a.exe"
"DisplayIcon"="C:\\Old\\a.ico"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Last]
"DisplayName"="fine"
)");
  bench.Scan(routine);
  EXPECT_EQ(bench.Errors(), "3");
  EXPECT_EQ(bench.Status(), "Done");
  EXPECT_EQ(bench.CurrentlyScanning(), std::string("HKCU") + kUninstall + "\\Last");
}

// The ignore text is an upper-case HKLM Uninstall path, so the match ignores case. It matches only
// the key whose whole text it is: entry A under it is left out, while the Wow6432Node and HKCU
// keys, whose text merely contains the same tail, and the folders key are still walked. The status
// then reads "Ignored".
TEST_F(Uninstall, EachWalkedKeyIsLookedUpInTheIgnoreListOnItsOwnText) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\"=""
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\A]
"UninstallString"="C:\\Old\\a.exe"
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\B]
"UninstallString"="C:\\Old\\b.exe"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\C]
"UninstallString"="C:\\Old\\c.exe"
)");
  bench.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL");
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(finding.location);
  EXPECT_EQ(reported, (std::vector<std::string>{
                          kFoldersLocation + "\\C:\\Old\\",
                          "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B\\UninstallString",
                          std::string("HKCU") + kUninstall + "\\C\\UninstallString"}));
  EXPECT_EQ(bench.Status(), "Ignored");
}

// A stop requested at the first message pump lets two of the three folder values be reported.
// After that, the Uninstall walk never reads the "Raises" entry, shown by ScanError returning no
// error despite its DWORD UninstallString.
TEST_F(Uninstall, AStopEndsTheWalkAfterItsItemAndEveryLaterWalkReadsNothing) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\1\\"=""
"C:\\Old\\2\\"=""
"C:\\Old\\3\\"=""
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Raises]
"UninstallString"=dword:00000001
)");
  bench.StopAtPump(1);
  EXPECT_EQ(bench.ScanError(routine), "");
  EXPECT_EQ(bench.Findings().size(), 2u);
  EXPECT_EQ(bench.Status(), "Ignored");
}

// With a stop already set, no key is read: the bad entry raises nothing, nothing is reported and
// no key is shown as being scanned.
TEST_F(Uninstall, AStopBeforeTheScanReadsNothing) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\"=""
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Raises]
"UninstallString"=dword:00000001
)");
  bench.StopBeforeScan();
  EXPECT_EQ(bench.ScanError(routine), "");
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), "");
}

// A 255-character entry name and a value of 3 + 40000 + 4 = 40007 characters must pass through
// unchanged. Among the 500 App entries, only i = 0, 100, 200, 300 and 400 name a missing icon.
// That gives 5 findings plus the long entry's one, for 6 in all, and the test expects the long
// entry's finding last.
TEST_F(Uninstall, HugeEntriesAndManyOfThemAreWalkedToTheEnd) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  const std::string longEntry(255, 'E');  // the longest key name Windows takes
  ASSERT_TRUE(accessor.Open(std::string(kUninstall) + "\\" + longEntry, true));
  accessor.WriteText("UninstallString", "C:\\" + std::string(40000, 'u') + ".exe");
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(accessor.Open(std::string(kUninstall) + "\\App" + std::to_string(i), true));
    accessor.WriteText("DisplayIcon", i % 100 == 0 ? "C:\\Old\\app.ico" : "C:\\Program Files\\App\\app.exe,0");
  }
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  ASSERT_EQ(findings.size(), 6u);
  EXPECT_TRUE(findings.back().location == kUninstallLocation + "\\" + longEntry + "\\UninstallString");
  EXPECT_EQ(findings.back().value.size(), 40007u);
  EXPECT_EQ(bench.Errors(), "6");
}

// A bad UninstallString is repaired by deleting its whole entry key, including the subkey Sub; the
// sibling entry Kept is left untouched.
TEST_F(Uninstall, RepairOfAnUninstallStringRemovesTheWholeEntry) {
  bench.LoadReg(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Old]
"UninstallString"="C:\\Old\\remove.exe"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Old\Sub]
"X"="y"
[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kept]
"UninstallString"="C:\\Program Files\\App\\uninst.exe"
)");
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 1u);
  bench.Fix(0);
  EXPECT_FALSE(bench.KeyExists(RootKey::CurrentUser, std::string(kUninstall) + "\\Old"));
  EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, std::string(kUninstall) + "\\Kept", "UninstallString"));
}

// An entry with a bad UninstallString and a bad InstallLocation: whichever
// finding is repaired first, the entry is gone at the end and no empty key
// is made again. A bad InstallLocation alone costs only that value.
TEST(UninstallRepair, RepairsOfOneEntryInAnyOrderLeaveNoEmptyEntryBehind) {
  // The backslashes in the cases' uninstall strings are doubled because they are pasted into .reg
  // text, which halves them again. Findings come in the order UninstallString then
  // InstallLocation, so index 0 is the entry and index 1 is the value when both are bad. When the
  // uninstall program exists, index 0 is the InstallLocation value.
  const std::string entry = std::string(kUninstall) + "\\Old";
  const struct {
    const char* name;
    const char* uninstallString;
    std::vector<int> order;
    bool entryLeft;
  } cases[] = {
      {"the entry, then its value", "C:\\\\Old\\\\remove.exe", {0, 1}, false},
      {"the value, then the entry", "C:\\\\Old\\\\remove.exe", {1, 0}, false},
      {"the value alone", "C:\\\\Program Files\\\\App\\\\uninst.exe", {0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CheckFixture bench;
    AddInstalledApp(bench);
    bench.LoadReg(std::string(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Old]
"DisplayName"="Old"
"UninstallString"=")") + c.uninstallString + R"("
"InstallLocation"="C:\\Old\\"
)");
    TRoutineUninstall routine;
    bench.Scan(routine);
    ASSERT_EQ(bench.Findings().size(), c.order.size());
    // Fix is applied in the listed order, so a value repair that runs after its entry was deleted
    // must not bring the key back.
    for (int index : c.order) bench.Fix(index);
    EXPECT_EQ(bench.KeyExists(RootKey::LocalMachine, entry), c.entryLeft);
    EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, entry, "InstallLocation"));
    EXPECT_EQ(bench.ValueExists(RootKey::LocalMachine, entry, "DisplayName"), c.entryLeft);
  }
}

// The SystemComponent mark spares UninstallString, so the only findings are InstallSource then
// DisplayIcon, and Fix(0) must delete InstallSource and nothing else.
TEST_F(Uninstall, RepairOfAPathValueRemovesThatValueOnly) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sys]
"SystemComponent"=dword:00000001
"UninstallString"="C:\\Old\\remove.exe"
"InstallSource"="C:\\Old\\Setup\\"
"DisplayIcon"="C:\\Old\\icon.ico"
)");
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 2u);
  bench.Fix(0);
  const std::string entry = std::string(kUninstall) + "\\Sys";
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, entry, "InstallSource"));
  for (const char* kept : {"SystemComponent", "UninstallString", "DisplayIcon"})
    EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, entry, kept)) << kept;
}

TEST_F(Uninstall, RepairOfAnInstallerFolderRemovesThatFolderValueOnly) {
  // "C:\" is a folder that exists; "C:\Old" (no trailing backslash) is not.
  // Its location's last component is "Old", so the key path alone would
  // name the value "C:\".
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\"=""
"C:\\Old"=""
"C:\\Old\\Data\\"=""
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Installer\Folders]
"C:\\Old\\32\\"=""
)");
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 3u);
  // The three findings are "C:\Old", "C:\Old\Data\" and the 32-bit folder; each repair must use
  // the folder name it recorded, so the existing "C:\" value survives.
  for (int i = 0; i < 3; ++i) bench.Fix(i);
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kFolders, "C:\\"));
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kFolders, "C:\\Old"));
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kFolders, "C:\\Old\\Data\\"));
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine,
                                 "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders",
                                 "C:\\Old\\32\\"));
}

// An unreadable entry and an unreadable Wow6432Node Uninstall key are passed over without an
// error, and the walk goes on to Z, finishing with status "Done".
TEST_F(Uninstall, KeysAndEntriesThatCannotBeOpenedArePassedOver) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\A]
"UninstallString"="C:\\Old\\a.exe"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Locked]
"UninstallString"="C:\\Old\\locked.exe"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Z]
"UninstallString"="C:\\Old\\z.exe"
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\W]
"UninstallString"="C:\\Old\\w.exe"
)");
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, std::string(kUninstall) + "\\Locked",
                                          KeyRefusal::Unreadable()));
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                          KeyRefusal::Unreadable()));
  const int pumpsBefore = bench.App().ProcessMessagesCount();
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(finding.location);
  EXPECT_EQ(reported, (std::vector<std::string>{kUninstallLocation + "\\A\\UninstallString",
                                                kUninstallLocation + "\\Z\\UninstallString"}));
  // The locked entry is shown but neither pumps nor tests the stop flag.
  EXPECT_EQ(bench.App().ProcessMessagesCount() - pumpsBefore, 2);
  EXPECT_EQ(bench.Status(), "Done");
}

}  // namespace
}  // namespace qv

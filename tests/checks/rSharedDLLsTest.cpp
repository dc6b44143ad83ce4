// Shared DLLs on a small shared-library list and a mapped drive C:.
#include "checks/rSharedDLLs.h"

#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The root for every direct value check below; kKey1 and kKey2 are paths under it.
constexpr RootKey HKLM = RootKey::LocalMachine;
// The native list is walked first, so every finding from it comes before those of kKey2, as the
// expected rows show.
const std::string kKey1 = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
const std::string kKey2 = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
// A finding's location is this prefix plus the value name exactly as stored, e.g. kLoc1 + "Q:"
// ends in "SharedDlls\Q:".
const std::string kLoc1 = "HKLM" + kKey1 + "\\";
const std::string kLoc2 = "HKLM" + kKey2 + "\\";

// Expected row. The Value column holds the name in lower case, e.g. "C:\Windows\System32\Gone.DLL"
// becomes "c:\windows\system32\gone.dll", while the location keeps the stored case.
Row Missing(const std::string& location, const std::string& value) {
  return {"Shared DLLs", location, value, "Missing File", "High"};
}

// In every test present.dll is a file and Shared is a folder, so a value name that names either of
// them is not reported, even with a trailing backslash.
class SharedDllsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.Tree().AddFile("C:\\Windows\\System32\\present.dll");
    bench_.Tree().AddFolder("C:\\Program Files\\Shared");
  }
  test::CheckFixture bench_;
  TRoutineSharedDLLs routine_;
};

TEST_F(SharedDllsTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Shared DLLs");
  EXPECT_EQ(routine_.Description(), "Checks for the validity of shared DLLs on your computer");
}

// Value names are paths; the data (usage counts of any type) is never read.
TEST_F(SharedDllsTest, ReportsEveryValueNameWhoseFileIsMissingInBothKeys) {
  // Of the named values, only Gone.DLL, Q: and ab are reported. present.dll and the Shared folder
  // exist, bare.dll is not reported, and the data types (dword, hex, text, multi-string) make no
  // difference.
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
@="C:\\nothing.dll"
"C:\\Windows\\System32\\present.dll"=dword:00000001
"C:\\Windows\\System32\\Gone.DLL"=dword:00000002
"bare.dll"=hex:01
"C:\\Program Files\\Shared\\"=dword:00000001
"Q:"="text"
"ab"=hex(7):00,00

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Windows\\System32\\Gone.DLL"=dword:00000001
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Missing(kLoc1 + "C:\\Windows\\System32\\Gone.DLL", "c:\\windows\\system32\\gone.dll"),
                  Missing(kLoc1 + "Q:", "q:"),
                  Missing(kLoc1 + "ab", "ab"),
                  Missing(kLoc2 + "C:\\Windows\\System32\\Gone.DLL",
                          "c:\\windows\\system32\\gone.dll")}));
  EXPECT_EQ(bench_.Errors(), "4");
  EXPECT_EQ(bench_.Status(), "Done");
  // The last value walked is the only one in kKey2, so the status line ends there.
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc2 + "C:\\Windows\\System32\\Gone.DLL");
}

TEST_F(SharedDllsTest, TheUnnamedValueIsShownButNeverTested) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
@="C:\\nothing.dll"
)");
  bench_.Scan(routine_);
  EXPECT_TRUE(bench_.Findings().empty());
  // The unnamed value is still shown, as the key's location with an empty name after the trailing
  // backslash.
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc1);
  EXPECT_EQ(bench_.Status(), "Done");
}

TEST_F(SharedDllsTest, AnIgnoredKeyIsSkippedWhileTheOtherIsStillWalked) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\a.dll"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\b.dll"=dword:00000001
)");
  // The upper-case text matches the mixed-case kLoc1 key, so the ignore list compares without
  // regard to case. Only kKey1 is skipped, yet Status still reads Ignored.
  bench_.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\SHAREDDLLS");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missing(kLoc2 + "C:\\b.dll", "c:\\b.dll")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

TEST_F(SharedDllsTest, StopEndsTheWalkAfterTheCurrentValueAndSkipsTheSecondKey) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\a.dll"=dword:00000001
"C:\\b.dll"=dword:00000001
"C:\\c.dll"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\d.dll"=dword:00000001
)");
  bench_.StopAtPump(1);  // Stop pressed while the first value's messages run
  bench_.Scan(routine_);
  // The stop lands during a.dll's pump, yet b.dll is still tested and reported before the walk
  // ends; c.dll and kKey2's d.dll are never reached.
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missing(kLoc1 + "C:\\a.dll", "c:\\a.dll"),
                                           Missing(kLoc1 + "C:\\b.dll", "c:\\b.dll")}));
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc1 + "C:\\b.dll");
  EXPECT_EQ(bench_.Status(), "Ignored");

  // A second scan on the same fixture starts with no findings; with the stop set beforehand,
  // nothing is walked and nothing is shown.
  bench_.StopBeforeScan();
  bench_.Scan(routine_);
  EXPECT_TRUE(bench_.Findings().empty());
  EXPECT_EQ(bench_.CurrentlyScanning(), "");
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// The repair takes the value name after the walked key, so names without a
// drive path and quoted paths are repaired too; the other values stay.
TEST_F(SharedDllsTest, FixDeletesOnlyTheReportedValue) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Windows\\System32\\present.dll"=dword:00000001
"C:\\Windows\\System32\\Gone.DLL"=dword:00000002
"Q:"=dword:00000001
"ab"=dword:00000001
"\"C:\\Quoted\\gone.dll\""=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\Windows\\System32\\Gone.DLL"=dword:00000001
"C:\\Windows\\System32\\present.dll"=dword:00000001
)");
  bench_.Scan(routine_);
  // The five findings in walk order are Gone.DLL, Q:, ab and the quoted name from kKey1, then
  // Gone.DLL from kKey2.
  ASSERT_EQ(bench_.Findings().size(), 5u);
  for (int i = 0; i < 5; ++i) bench_.Fix(i);
  for (const char* gone : {"C:\\Windows\\System32\\Gone.DLL", "Q:", "ab", "\"C:\\Quoted\\gone.dll\""})
    EXPECT_FALSE(bench_.ValueExists(HKLM, kKey1, gone)) << gone;
  EXPECT_FALSE(bench_.ValueExists(HKLM, kKey2, "C:\\Windows\\System32\\Gone.DLL"));
  EXPECT_TRUE(bench_.ValueExists(HKLM, kKey1, "C:\\Windows\\System32\\present.dll"));
  EXPECT_TRUE(bench_.ValueExists(HKLM, kKey2, "C:\\Windows\\System32\\present.dll"));
  EXPECT_FALSE(bench_.KeyExists(HKLM, kKey1 + "\\C:")) << "no key made from the path's folders";
  bench_.Scan(routine_);
  EXPECT_TRUE(bench_.Findings().empty());
}

TEST_F(SharedDllsTest, BadInputNeitherCrashesNorStopsTheWalk) {
  // The longest value name the registry takes.
  const std::string longName = "C:\\" + std::string(16375, 'x') + ".dll";
  // a.dll is loaded only to be hidden: the refusal below makes kKey1 unreadable, so a.dll never
  // appears among the findings.
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls]
"C:\\a.dll"=dword:00000001
)");
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKLM, kKey1, KeyRefusal::Unreadable()));
  {
    // kKey2 was not loaded above. It is written here through a separate accessor whose scope ends
    // before the scan.
    RegistryAccessor registry(FullAccess);
    registry.SetRoot(HKLM);
    ASSERT_TRUE(registry.Open(kKey2, true));
    // The name has 3 + 16375 + 4 = 16382 characters; the 40000-character text data beside it does
    // not change the finding.
    registry.WriteText(longName, std::string(40000, 'y'));
    registry.WriteNumber("C:\\b.dll", 7);
  }
  bench_.Scan(routine_);
  // The long name is reported in full and in lower case, and the number-valued b.dll after it is
  // still reached.
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Missing(kLoc2 + longName, "c:\\" + std::string(16375, 'x') + ".dll"),
                  Missing(kLoc2 + "C:\\b.dll", "c:\\b.dll")}));
  EXPECT_EQ(bench_.Status(), "Done") << "an unreadable key is skipped without a mark";
  // Finding 0 is the long name; deleting it leaves b.dll's value in place.
  bench_.Fix(0);
  EXPECT_FALSE(bench_.ValueExists(HKLM, kKey2, longName));
  EXPECT_TRUE(bench_.ValueExists(HKLM, kKey2, "C:\\b.dll"));
}

}  // namespace
}  // namespace qv

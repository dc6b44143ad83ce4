/*
 * Tests the TRoutineStartupPrograms check, which walks the machine's native Run key and then its
 * Wow6432Node Run key. It takes the program path out of each text value's command line and reports
 * the value when that file is missing from the fixture's file tree. The value column shows the
 * extracted path in lower case, with environment references left as written. A bare file name is
 * looked up in the Windows folder and is otherwise counted as existing. A value of another kind
 * ends the scan with a registry error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rStartupPrograms.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// kRun is the path without its root, for RegistryAccessor and the fixture's key queries. The
// Location constants are the HKLM-prefixed form that finding locations use.
constexpr const char* kRun = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunLocation = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRun32Location =
    "HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// Builds the expected row: the Run key plus the value name as location, and the extracted
// lower-case path as value. The reason is "Invalid path" and the severity "High".
std::vector<std::string> Bad(const std::string& location, const std::string& value) {
  return {"Startup Programs", location, value, "Invalid path", "High"};
}

// Puts the two programs the cases need into the fixture's file tree. app.exe serves the quoted and
// %ProgramFiles% cases, and notepad.exe is found by bare name in the Windows folder.
void AddPrograms(test::CheckFixture& bench) {
  bench.Tree().AddFile("C:\\Program Files\\App\\app.exe");
  bench.Tree().AddFile("C:\\Windows\\notepad.exe");
}

class StartupPrograms : public ::testing::Test {
 protected:
  void SetUp() override { AddPrograms(bench); }
  test::CheckFixture bench;
  TRoutineStartupPrograms routine;
};

// One table row: a name for SCOPED_TRACE, the registry text and the rows expected from it.
struct RunCase {
  const char* name;
  const char* reg;
  Rows findings;
};

TEST(StartupProgramsCases, JudgesEachRunValueByTheFileItsCommandLineNames) {
  const RunCase cases[] = {
      {"quoted program with a switch",
       R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"App"="\"C:\\Program Files\\App\\app.exe\" /background"
)",
       {}},
      {"missing program: the value column shows the extracted path",
       R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Gone"="\"C:\\Program Files\\Gone\\Gone.exe\" -silent"
)",
       {Bad(std::string(kRunLocation) + "\\Gone", "c:\\program files\\gone\\gone.exe")}},
      {"empty texts and the unnamed value without data are not tested",
       R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
@=""
"Empty"=""
"Expand"=hex(2):00,00
)",
       {}},
      {"bare names: found in the Windows folder, or counted as existing",
       R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Notepad"="notepad.exe"
"Nowhere"="helper.exe /tray"
)",
       {}},
      {"environment references are expanded for the test, not for the value",
       R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Present"="%ProgramFiles%\\App\\app.exe"
"Missing"="%ProgramFiles%\\Gone\\gone.exe"
)",
       {Bad(std::string(kRunLocation) + "\\Missing", "%programfiles%\\gone\\gone.exe")}},
      {"the 32-bit Run key is walked after the native one",
       R"([HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"Old32"="C:\\Old\\old.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Old64"="C:\\Old\\old64.exe"
)",
       {Bad(std::string(kRunLocation) + "\\Old64", "c:\\old\\old64.exe"),
        Bad(std::string(kRun32Location) + "\\Old32", "c:\\old\\old.exe")}},
      {"only the machine's Run keys are read",
       R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"User"="C:\\Old\\user.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce]
"Once"="C:\\Old\\once.exe"
)",
       {}},
  };
  // Each case gets its own fixture with the two programs and only its own registry text, so no
  // case sees keys from another.
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::CheckFixture bench;
    AddPrograms(bench);
    bench.LoadReg(c.reg);
    TRoutineStartupPrograms routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.FindingColumns(), c.findings);
    for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  }
}

// The three missing programs across both keys give Errors "3". The present notepad.exe makes no
// row, yet CurrentlyScanning ends on Ok, the last value walked in the 32-bit key.
TEST_F(StartupPrograms, ScanRowCountsOverBothKeysAndShowsTheLastValue) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"A"="C:\\Old\\a.exe"
"B"="C:\\Old\\b.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"C"="C:\\Old\\c.exe"
"Ok"="C:\\Windows\\notepad.exe"
)");
  bench.Scan(routine);
  EXPECT_EQ(bench.Findings().size(), 3u);
  EXPECT_EQ(bench.Errors(), "3");
  EXPECT_EQ(bench.Status(), "Done");
  EXPECT_EQ(bench.CurrentlyScanning(), std::string(kRun32Location) + "\\Ok");
}

TEST_F(StartupPrograms, IgnoringTheNativeRunKeySkipsBothKeys) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"A"="C:\\Old\\a.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"B"="C:\\Old\\b.exe"
)");
  // The upper-case entry for the native key skips the whole routine. Neither key is opened and
  // CurrentlyScanning stays empty.
  bench.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN");
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), "");
}

// The start-key test asks about the native key only, in any letter case;
// an entry for the 32-bit key leaves out the findings below it.
TEST(StartupProgramsIgnore, TheNativeKeySkipsBothWalksThe32BitKeyItsFindings) {
  // Only the 32-bit key holds a value in these cases. An entry naming that key lets it be walked
  // but leaves B out, with Status Done. HKLM\SOFTWARE\Microsoft lies above the native key, so both
  // keys are skipped and Status is Ignored. An entry below the 32-bit key does not cover B.
  const struct {
    const char* entry;
    std::size_t findings;
    const char* status;
  } cases[] = {
      {"HKLM\\SOFTWARE\\WOW6432NODE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN", 0, "Done"},
      {"HKLM\\SOFTWARE\\Microsoft", 0, "Ignored"},
      {"HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run\\Other", 1, "Done"},
  };
  for (const auto& c : cases) {
    test::CheckFixture bench;
    bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"B"="C:\\Old\\b.exe"
)");
    bench.Ignore(c.entry);
    TRoutineStartupPrograms routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.Findings().size(), c.findings) << c.entry;
    EXPECT_EQ(bench.Status(), c.status) << c.entry;
  }
}

TEST_F(StartupPrograms, StopEndsTheNativeKeyButTheSecondKeyStillTestsItsFirstValue) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"A"="C:\\Old\\a.exe"
"B"="C:\\Old\\b.exe"
"C"="C:\\Old\\c.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"D"="C:\\Old\\d.exe"
"E"="C:\\Old\\e.exe"
)");
  bench.StopAtPump(1);  // Stop pressed while the pump after A runs
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(LastKeyComponent(finding.location));
  // Once A's pump raises the stop, B is still tested and C is not. The 32-bit key is then opened
  // and tests D before the stop ends it, so E goes unread.
  EXPECT_EQ(reported, (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(bench.Status(), "Ignored");
}

TEST_F(StartupPrograms, StopRequestedBeforeTheScanReadsNothing) {
  // The number would raise if it were read.
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"A"=dword:1
)");
  bench.StopBeforeScan();
  // ScanError returns the scan's error text; it is empty because the dword value A was never read.
  EXPECT_EQ(bench.ScanError(routine), "");
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
}

// Only the native key exists here. The stop raised after A still lets B be tested, which gives two
// rows.
TEST_F(StartupPrograms, AMissingRunKeyMarksTheRowDone) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"A"="C:\\Old\\a.exe"
"B"="C:\\Old\\b.exe"
)");
  // The stop after A's pump marks "Ignored"; the missing 32-bit key then
  // writes "Done" over it.
  bench.StopAtPump(1);
  bench.Scan(routine);
  EXPECT_EQ(bench.Findings().size(), 2u);
  EXPECT_EQ(bench.Status(), "Done");
  // CurrentlyScanning ends on the 32-bit key path itself, the key that was found missing.
  EXPECT_EQ(bench.CurrentlyScanning(), kRun32Location);
}

TEST(StartupProgramsCases, ValuesOfOtherKindsEndTheScanWithTheRegistryError) {
  struct KindCase {
    const char* data;
    const char* error;
  };
  const KindCase cases[] = {
      {"dword:00000001", "Invalid data type for 'Number'"},
      {"hex:43,00,3a,00", "Invalid data type for 'Number'"},
      {"hex(7):43,00,00,00,00,00", "Invalid data type for 'Number'"},
  };
  // Dword, binary and multi-string data each end the scan with the same message naming the value.
  // Before is already reported and After is never reached, so exactly one row remains.
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.data);
    test::CheckFixture bench;
    TRoutineStartupPrograms routine;
    bench.LoadReg(std::string(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Before"="C:\\Old\\before.exe"
"Number"=)") + c.data + R"(
"After"="C:\\Old\\after.exe"
)");
    EXPECT_EQ(bench.ScanError(routine), c.error);
    ASSERT_EQ(bench.Findings().size(), 1u);
    EXPECT_EQ(bench.Findings()[0].location, std::string(kRunLocation) + "\\Before");
  }
}

TEST_F(StartupPrograms, HugeNamesAndCommandLinesAreTestedLikeAnyOther) {
  const std::string longName(16383, 'N');  // the longest value name Windows takes
  // The missing program sits in a 30000-character folder, and the value column must carry that
  // whole path in lower case.
  const std::string longFolder = "C:\\" + std::string(30000, 'd');
  bench.Tree().AddFile("C:\\" + std::string(200, 'e') + "\\x.exe");
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  ASSERT_TRUE(accessor.Open(kRun, true));
  accessor.WriteText(longName, longFolder + "\\x.exe /s");
  // Present names an existing x.exe followed by a 20000-character switch. The switch is not part
  // of the extracted path, so Present gives no row.
  accessor.WriteText("Present", "C:\\" + std::string(200, 'e') + "\\x.exe -" + std::string(20000, 'a'));
  // Blanks alone name no program: the extracted path is empty, and missing.
  accessor.WriteText("Blanks", std::string(20000, ' '));
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  ASSERT_EQ(findings.size(), 2u);
  // The longName row comes first and Blanks second. EXPECT_TRUE keeps a failure from printing
  // these huge strings, which EXPECT_EQ would do.
  EXPECT_TRUE(findings[0].location == std::string(kRunLocation) + "\\" + longName);
  EXPECT_TRUE(findings[0].value == "c:\\" + std::string(30000, 'd') + "\\x.exe");
  EXPECT_EQ(findings[1].location, std::string(kRunLocation) + "\\Blanks");
  EXPECT_EQ(findings[1].value, "");
}

TEST_F(StartupPrograms, RepairRemovesOnlyItsRunValue) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"Gone"="C:\\Old\\gone.exe"
"App"="C:\\Program Files\\App\\app.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"Old"="C:\\Old\\old.exe"
)");
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 2u);
  // Index 1 is Old in the 32-bit key; removing it must leave Gone in the native key untouched.
  bench.Fix(1);
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine,
                                 "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Old"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRun, "Gone"));
  bench.Fix(0);
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kRun, "Gone"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRun, "App"));
  // Removing Gone must leave App and the Run key itself.
  EXPECT_TRUE(bench.KeyExists(RootKey::LocalMachine, kRun));
}

TEST_F(StartupPrograms, ARunKeyThatCannotBeOpenedEndsItsWalkOnly) {
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"A"="C:\\Old\\a.exe"
[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Run]
"B"="C:\\Old\\b.exe"
)");
  // Refusing the native Run key ends only that walk; the 32-bit key is still read and reports B.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, kRun, KeyRefusal::Unreadable()));
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(), (Rows{Bad(std::string(kRun32Location) + "\\B", "c:\\old\\b.exe")}));
}

}  // namespace
}  // namespace qv

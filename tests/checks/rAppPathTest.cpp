// Application Path on small App Paths keys and a mapped drive C:.
#include "checks/rAppPath.h"

#include <gtest/gtest.h>

#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr RootKey HKLM = RootKey::LocalMachine;
const std::string kKey1 = "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::string kKey2 = "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const std::string kLoc1 = "HKLM" + kKey1 + "\\";
const std::string kLoc2 = "HKLM" + kKey2 + "\\";

// A text as a .reg file writes it between quotes.
std::string RegQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

Row Invalid(const std::string& location, const std::string& value) {
  return {"Application Path", location, value, "Invalid path", "High"};
}

class AppPathTest : public ::testing::Test {
 protected:
  void SetUp() override { bench_.Tree().AddFile("C:\\Apps\\present.exe"); }
  test::CheckFixture bench_;
  TRoutineAppPath routine_;
};

TEST_F(AppPathTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Application Path");
  EXPECT_EQ(routine_.Description(), "Checks for invalid application paths");
}

// Only the default value is judged, as a whole; a subkey without any value
// fails too.
TEST_F(AppPathTest, ReportsMissingProgramsAndSubkeysWithoutValues) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\a-present.exe]
@="\"C:\\Apps\\present.exe\" /minimized"
"Path"="C:\\Gone"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\b-gone.exe]
@="\"C:\\Apps\\gone.exe\" /x"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\c-novalues.exe\Sub]
"x"="y"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\d-pathonly.exe]
"Path"="C:\\Gone"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\e-bare.exe]
@="bare.exe"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\f-env.exe]
@=hex(2):25,00,50,00,72,00,6f,00,67,00,72,00,61,00,6d,00,46,00,69,00,6c,00,65,00,73,00,25,00,\
  5c,00,65,00,6e,00,76,00,2e,00,65,00,78,00,65,00,00,00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\g-emptydefault.exe]
@=""

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\App Paths\h-gone32.exe]
@="C:\\Apps32\\gone32.exe"
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Invalid(kLoc1 + "b-gone.exe", "\"C:\\Apps\\gone.exe\" /x"),
                  Invalid(kLoc1 + "c-novalues.exe", ""),
                  Invalid(kLoc1 + "f-env.exe", "%ProgramFiles%\\env.exe"),
                  Invalid(kLoc2 + "h-gone32.exe", "C:\\Apps32\\gone32.exe")}));
  EXPECT_EQ(bench_.Errors(), "4");
  EXPECT_EQ(bench_.Status(), "Done");
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc2 + "h-gone32.exe");
}

TEST_F(AppPathTest, AnIgnoredKeyIsSkippedWhileTheOtherIsStillWalked) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\a.exe]

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\App Paths\b.exe]
)");
  bench_.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\APP PATHS");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid(kLoc2 + "b.exe", "")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

TEST_F(AppPathTest, StopEndsTheWalkAfterTheCurrentSubkeyAndSkipsTheSecondKey) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\a.exe]

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\b.exe]

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\c.exe]

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\App Paths\d.exe]
)");
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid(kLoc1 + "a.exe", ""), Invalid(kLoc1 + "b.exe", "")}));
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc1 + "b.exe");
  EXPECT_EQ(bench_.Status(), "Ignored");
}

TEST_F(AppPathTest, FixDeletesTheApplicationSubkeyWithEverythingBelowIt) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\example.exe]
@="C:\\Apps\\example.exe"
"Path"="C:\\Apps"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\example.exe\Sub]
"x"="y"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\present.exe]
@="C:\\Apps\\present.exe"
)");
  bench_.Scan(routine_);
  ASSERT_EQ(bench_.Findings().size(), 1u);
  bench_.Fix(0);
  EXPECT_FALSE(bench_.KeyExists(HKLM, kKey1 + "\\example.exe"));
  EXPECT_TRUE(bench_.KeyExists(HKLM, kKey1 + "\\present.exe"));
  EXPECT_TRUE(bench_.KeyExists(HKLM, kKey1));
}

// An application subkey that cannot be opened is passed over without a stop
// test or a message pump: the stop pressed during the next subkey's pump is
// seen one subkey later than it would be otherwise.
TEST_F(AppPathTest, UnreadableSubkeysAndLongTextsArePassedOrJudged) {
  const std::string longText = "C:\\Apps\\" + std::string(40000, 'z') + ".exe";
  const std::string longName(300, 'n');
  bench_.LoadReg("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\a-locked.exe]\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\b-long.exe]\n"
                 "@=" + RegQuoted(longText) + "\n\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\c" + longName + "]\n\n");
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKLM, kKey1 + "\\a-locked.exe",
                                           KeyRefusal::Unreadable()));
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Invalid(kLoc1 + "b-long.exe", longText), Invalid(kLoc1 + "c" + longName, "")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// A default value of another type than text ends the scan with the registry
// error; what was reported before stays.
TEST_F(AppPathTest, ADefaultValueOfAnotherTypeEndsTheScan) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\a.exe]

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\b.exe]
@=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\c.exe]
)");
  EXPECT_EQ(bench_.ScanError(routine_), "Invalid data type for ''");
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid(kLoc1 + "a.exe", "")}));
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc1 + "b.exe");
}

}  // namespace
}  // namespace qv

// Most Recently Used List on a small Run-dialog history and a mapped drive C:.
#include "checks/rMRU.h"

#include <gtest/gtest.h>

#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Root used when the repair test checks which entries are left.
constexpr RootKey HKCU = RootKey::CurrentUser;
const std::string kRunMru = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
// Location prefix of the RunMRU key, ending in a backslash so an entry's name can be appended.
const std::string kLoc = "HKCU" + kRunMru + "\\";

// Builds an expected row. The category here lacks the routine's " (MRU)" suffix, and the severity
// is "Medium".
Row Invalid(const std::string& name, const std::string& value) {
  return {"Most Recently Used List", kLoc + name, value, "Invalid path", "Medium"};
}

// The tree holds notepad in the Windows folder, two programs and a folder in C:\Apps.
class MruTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.Tree().AddFile("C:\\Windows\\notepad.exe");
    bench_.Tree().AddFile("C:\\Apps\\present.exe");
    bench_.Tree().AddFile("C:\\Apps\\TOOL.EXE");
    bench_.Tree().AddFolder("C:\\Apps\\Folder");
  }
  test::CheckFixture bench_;
  TRoutineMRU routine_;
};

TEST_F(MruTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Most Recently Used List (MRU)");
  EXPECT_EQ(routine_.Description(), "Checks the items in the most recently used list are valid");
}

// Each entry loses its two-character ending and gains ".exe" unless it ends
// in ".exe" exactly; the finding's category omits " (MRU)".
TEST_F(MruTest, ReportsEntriesWhoseProgramIsMissing) {
  // "\1" is cut from each entry. c already ends in ".exe" and is reported as it stands. e ends in
  // ".EXE" and so gains ".exe". The existing folder f becomes Folder.exe and is reported. g loses
  // its two-character ending too. d, h, i and j give no finding.
  bench_.LoadReg(R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"a"="notepad\\1"
"b"="C:\\Apps\\present.exe\\1"
"c"="C:\\Apps\\gone.exe\\1"
"d"="C:\\Apps\\TOOL.EXE\\1"
"e"="C:\\Apps\\GONE.EXE\\1"
"f"="C:\\Apps\\Folder\\1"
"g"="C:\\Apps\\gone\\€"
"h"="x"
"i"=""
"j"="cmd /k dir\\1"
"MRUList"="C:\\gone\\1"
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid("c", "C:\\Apps\\gone.exe"),
                                           Invalid("e", "C:\\Apps\\GONE.EXE.exe"),
                                           Invalid("f", "C:\\Apps\\Folder.exe"),
                                           Invalid("g", "C:\\Apps\\gone.exe")}));
  EXPECT_EQ(bench_.Errors(), "4");
  EXPECT_EQ(bench_.Status(), "Done");
  // MRUList is skipped, so j is the last entry shown.
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc + "j") << "MRUList is not shown";
}

// Only the name exactly "MRUList" is the order value.
TEST(MruOrderValue, ANameInOtherCaseIsAnEntry) {
  test::CheckFixture bench;
  bench.LoadReg(R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"mrulist"="C:\\gone\\1"
)");
  TRoutineMRU routine;
  bench.Scan(routine);
  // A lower-case "mrulist" is walked like any entry: "C:\gone\1" becomes C:\gone.exe.
  EXPECT_EQ(bench.FindingColumns(), (Rows{Invalid("mrulist", "C:\\gone.exe")}));
}

TEST_F(MruTest, IgnoreAndStopMarkTheRow) {
  bench_.LoadReg(R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"a"="C:\\gone1\\1"
"b"="C:\\gone2\\1"
"c"="C:\\gone3\\1"
)");
  // With a stop at the first pump, a and b are reported, c is skipped, and the row is marked
  // "Ignored".
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid("a", "C:\\gone1.exe"), Invalid("b", "C:\\gone2.exe")}));
  EXPECT_EQ(bench_.Status(), "Ignored");

  // An ignored key yields no findings and also marks the row "Ignored".
  bench_.Ignore("HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\RUNMRU");
  bench_.Scan(routine_);
  EXPECT_TRUE(bench_.Findings().empty());
  EXPECT_EQ(bench_.Status(), "Ignored");
}

TEST_F(MruTest, FixDeletesTheEntryAndKeepsTheOrderValue) {
  bench_.LoadReg(R"([HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\RunMRU]
"a"="C:\\gone\\1"
"b"="notepad\\1"
"MRUList"="ab"
)");
  bench_.Scan(routine_);
  ASSERT_EQ(bench_.Findings().size(), 1u);
  // The repair deletes only entry a; b and MRUList are left in place.
  bench_.Fix(0);
  EXPECT_FALSE(bench_.ValueExists(HKCU, kRunMru, "a"));
  EXPECT_TRUE(bench_.ValueExists(HKCU, kRunMru, "b"));
  EXPECT_TRUE(bench_.ValueExists(HKCU, kRunMru, "MRUList"));
}

TEST_F(MruTest, AnEntryOfAnotherTypeEndsTheScanLongEntriesAreJudged) {
  // A 40000-character entry is followed by a number value and then a missing entry.
  bench_.LoadReg("[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU]\n"
                 "\"a\"=\"C:\\\\" + std::string(40000, 'm') + "\\\\1\"\n"
                 "\"b\"=dword:00000001\n\"c\"=\"C:\\\\gone\\\\1\"\n");
  // The scan ends with an error at b. a is already reported in full, and c is never reached.
  EXPECT_EQ(bench_.ScanError(routine_), "Invalid data type for 'b'");
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid("a", "C:\\" + std::string(40000, 'm') + ".exe")}));
}

}  // namespace
}  // namespace qv

// Help and Resources on small help lists, type-library keys and a mapped drive C:.
#include "checks/rHelpPath.h"

#include <gtest/gtest.h>

#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Root used when the repair test checks the type-library keys.
constexpr RootKey HKLM = RootKey::LocalMachine;
constexpr RootKey HKCR = RootKey::ClassesRoot;
const std::string kHelp = "\\SOFTWARE\\Microsoft\\Windows\\Help";
// Location prefix of the Help key. It ends in a backslash so that a help file's value name can be
// appended.
const std::string kLocHelp = "HKLM" + kHelp + "\\";

// Help-list values that name a missing file are reported as "Missing File"; type-library HELPDIR
// folders are reported as "Missing Help Folder", both with severity "Low".
Row MissingFile(const std::string& location, const std::string& value) {
  return {"Help and Resources", location, value, "Missing File", "Low"};
}
Row MissingFolder(const std::string& location, const std::string& value) {
  return {"Help and Resources", location, value, "Missing Help Folder", "Low"};
}

// The tree holds one help file in C:\Help, one in the Windows folder, and an empty Windows Help
// folder.
class HelpPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.Tree().AddFile("C:\\Help\\example.hlp");
    bench_.Tree().AddFile("C:\\Windows\\winhelp.hlp");
    bench_.Tree().AddFolder("C:\\Windows\\Help");
  }
  test::CheckFixture bench_;
  TRoutineHelpPath routine_;
};

TEST_F(HelpPathTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Help and Resources");
  EXPECT_EQ(routine_.Description(), "Checks the correct location of help files and related resources");
}

// The folder gets its backslash; the path is judged strictly, so a path
// without a drive is reported unless the Windows folders hold the file.
TEST_F(HelpPathTest, HelpListsReportMissingFilesStrictly) {
  // "C:\Help" gains a backslash, so C:\Help\example.hlp is found. "C:\Help\" is joined without
  // doubling the backslash. Empty data leaves the bare name: bare.hlp is reported, while
  // winhelp.hlp is found in C:\Windows. "Docs" yields Docs\relative.hlp, which is reported.
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"example.hlp"="C:\\Help"
"other.hlp"="C:\\Help\\"
"bare.hlp"=""
"winhelp.hlp"=""
"relative.hlp"="Docs"
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{MissingFile(kLocHelp + "other.hlp", "C:\\Help\\other.hlp"),
                  MissingFile(kLocHelp + "bare.hlp", "bare.hlp"),
                  MissingFile(kLocHelp + "relative.hlp", "Docs\\relative.hlp")}));
  EXPECT_EQ(bench_.Errors(), "3");
  EXPECT_EQ(bench_.Status(), "Done");
}

// The keys are loaded in one order, yet the findings come out Wow6432Node Help, Wow6432Node HTML
// Help, Help, HTML Help, then the type library. The walk order is therefore fixed by the routine.
TEST_F(HelpPathTest, TheFourListsAreWalked32BitFirstThenTheTypeLibraries) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\HTML Help]
"d.chm"="C:\\Gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"c.hlp"="C:\\Gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\HTML Help]
"b.chm"="C:\\Gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\Help]
"a.hlp"="C:\\Gone"

[HKEY_CLASSES_ROOT\TypeLib\{L}\1.0\HELPDIR]
@="C:\\Gone"
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{MissingFile("HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\Help\\a.hlp", "C:\\Gone\\a.hlp"),
                  MissingFile("HKLM\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\HTML Help\\b.chm",
                              "C:\\Gone\\b.chm"),
                  MissingFile(kLocHelp + "c.hlp", "C:\\Gone\\c.hlp"),
                  MissingFile("HKLM\\SOFTWARE\\Microsoft\\Windows\\HTML Help\\d.chm", "C:\\Gone\\d.chm"),
                  MissingFolder("HKCR\\TypeLib\\{L}\\1.0\\HELPDIR", "C:\\Gone")}));
}

// Each version's HELPDIR on its own; only a leaf with at most the unnamed
// value is examined.
TEST_F(HelpPathTest, TypeLibrariesReportMissingOrEmptyHelpFolders) {
  // {L1} 1.0 names an existing folder and {L3} is not reported. {L2} 1.1 holds a second value and
  // 1.2 has a subkey, so neither is a leaf and neither is read. An empty unnamed value (1.0) and a
  // HELPDIR with no value (1.3) are both reported with empty data. {L4} has no HELPDIR.
  bench_.LoadReg(R"([HKEY_CLASSES_ROOT\TypeLib\{L1}\1.0\HELPDIR]
@="C:\\Help"

[HKEY_CLASSES_ROOT\TypeLib\{L1}\2.0\HELPDIR]
@="C:\\GoneHelp"

[HKEY_CLASSES_ROOT\TypeLib\{L1}\3.0\HELPDIR]
@="C:\\GoneToo"

[HKEY_CLASSES_ROOT\TypeLib\{L2}\1.0\HELPDIR]
@=""

[HKEY_CLASSES_ROOT\TypeLib\{L2}\1.1\HELPDIR]
@="C:\\GoneHelp"
"x"="y"

[HKEY_CLASSES_ROOT\TypeLib\{L2}\1.2\HELPDIR\Sub]

[HKEY_CLASSES_ROOT\TypeLib\{L2}\1.3\HELPDIR]

[HKEY_CLASSES_ROOT\TypeLib\{L3}\1.0\HELPDIR]
@="%SystemRoot%\\Help"

[HKEY_CLASSES_ROOT\TypeLib\{L4}\1.0\0\win32]
@="C:\\Gone\\lib.tlb"
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{MissingFolder("HKCR\\TypeLib\\{L1}\\2.0\\HELPDIR", "C:\\GoneHelp"),
                  MissingFolder("HKCR\\TypeLib\\{L1}\\3.0\\HELPDIR", "C:\\GoneToo"),
                  MissingFolder("HKCR\\TypeLib\\{L2}\\1.0\\HELPDIR", ""),
                  MissingFolder("HKCR\\TypeLib\\{L2}\\1.3\\HELPDIR", "")}));
  // The last location is {L4}'s HELPDIR even though that key does not exist, so each version's
  // HELPDIR location is visited whether or not it is there.
  EXPECT_EQ(bench_.CurrentlyScanning(), "HKCR\\TypeLib\\{L4}\\1.0\\HELPDIR");
}

TEST_F(HelpPathTest, IgnoreEntriesSkipOnlyTheirList) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\HTML Help]
"d.chm"="C:\\Gone"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"c.hlp"="C:\\Gone"
)");
  // Ignoring the Help key skips only that list. HTML Help is still walked and reported, and the
  // row is marked "Ignored".
  bench_.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\HELP");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{MissingFile("HKLM\\SOFTWARE\\Microsoft\\Windows\\HTML Help\\d.chm", "C:\\Gone\\d.chm")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// Pumps in the type-library walk: one after each version, one after each
// library, whether it opened or not.
TEST_F(HelpPathTest, StopEndsAWalkAfterTheCurrentItem) {
  bench_.LoadReg(R"([HKEY_CLASSES_ROOT\TypeLib\{A}\1.0\HELPDIR]
@="C:\\Gone"

[HKEY_CLASSES_ROOT\TypeLib\{B-Locked}\1.0\HELPDIR]
@="C:\\Gone"

[HKEY_CLASSES_ROOT\TypeLib\{C}\1.0\HELPDIR]
@="C:\\Gone"

[HKEY_CLASSES_ROOT\TypeLib\{C}\2.0\HELPDIR]
@="C:\\Gone"

[HKEY_CLASSES_ROOT\TypeLib\{D}\1.0\HELPDIR]
@="C:\\Gone"
)");
  // {B-Locked} cannot be opened, so it gives no finding but still counts one pump.
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKCR, "\\TypeLib\\{B-Locked}",
                                           KeyRefusal::Unreadable()));
  bench_.StopAtPump(3);  // {A}: version, library; {B-Locked}: library
  bench_.Scan(routine_);
  // The stop is set at {B-Locked}'s pump, yet {C} 1.0 is still reported. {C} 2.0 and {D} are not.
  EXPECT_EQ(bench_.FindingColumns(), (Rows{MissingFolder("HKCR\\TypeLib\\{A}\\1.0\\HELPDIR", "C:\\Gone"),
                                           MissingFolder("HKCR\\TypeLib\\{C}\\1.0\\HELPDIR", "C:\\Gone")}));
  EXPECT_EQ(bench_.Status(), "Done") << "a stop after an item does not mark the row";

  // Second phase on the same fixture: three missing help files in the Help key.
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"a.hlp"="C:\\Gone"
"b.hlp"="C:\\Gone"
"c.hlp"="C:\\Gone"
)");
  // With a stop at the first help value, a and b are reported and c is skipped.
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{MissingFile(kLocHelp + "a.hlp", "C:\\Gone\\a.hlp"),
                                           MissingFile(kLocHelp + "b.hlp", "C:\\Gone\\b.hlp")}));
  EXPECT_EQ(bench_.Status(), "Ignored") << "the walks after the stop mark it";
}

TEST_F(HelpPathTest, FixDeletesTheHelpValueOrTheHelpDirKey) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\Help]
"gone.hlp"="C:\\Help"
"example.hlp"="C:\\Help"

[HKEY_CLASSES_ROOT\TypeLib\{L}\1.0]
@="Example library"

[HKEY_CLASSES_ROOT\TypeLib\{L}\1.0\HELPDIR]
@="C:\\GoneHelp"
)");
  bench_.Scan(routine_);
  ASSERT_EQ(bench_.Findings().size(), 2u);
  // The first finding is the help value and the second is the type-library folder.
  bench_.Fix(0);
  bench_.Fix(1);
  // Repairing a help finding deletes only its value; example.hlp stays.
  EXPECT_FALSE(bench_.ValueExists(HKLM, kHelp, "gone.hlp"));
  EXPECT_TRUE(bench_.ValueExists(HKLM, kHelp, "example.hlp"));
  // Repairing a folder finding deletes the whole HELPDIR key, while the version key and its
  // unnamed value stay.
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\TypeLib\\{L}\\1.0\\HELPDIR"));
  EXPECT_TRUE(bench_.ValueExists(HKCR, "\\TypeLib\\{L}\\1.0", ""));
}

TEST(HelpPathBadInput, ValuesOfAnotherTypeEndTheScanWhereTheyAreRead) {
  const struct {
    const char* reg;
    const char* error;
  } cases[] = {
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\Help]\n\"x.hlp\"=dword:00000001\n",
       "Invalid data type for 'x.hlp'"},
      {"[HKEY_CLASSES_ROOT\\TypeLib\\{L}\\1.0\\HELPDIR]\n@=hex:00\n", "Invalid data type for ''"},
      // Not a leaf: never read.
      {"[HKEY_CLASSES_ROOT\\TypeLib\\{L}\\1.0\\HELPDIR]\n@=hex:00\n\"x\"=\"y\"\n", ""},
  };
  // An empty expected error means the scan finished without one. The third case shows that a
  // non-leaf HELPDIR is never read, so its bad value causes no error.
  for (const auto& c : cases) {
    test::CheckFixture bench;
    bench.LoadReg(c.reg);
    TRoutineHelpPath routine;
    EXPECT_EQ(bench.ScanError(routine), c.error) << c.reg;
  }
}

TEST_F(HelpPathTest, LongNamesAndTextsAreJudged) {
  const std::string longName(16000, 'h');
  // The expected folder is built apart from the registry text, which needs doubled backslashes
  // inside its quotes.
  const std::string longFolder = "C:\\" + std::string(40000, 'f');
  bench_.LoadReg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\Help]\n\"" + longName +
                 "\"=\"C:\\\\" + std::string(40000, 'f') + "\"\n");
  bench_.Scan(routine_);
  // The 40000-character folder and the 16000-character name are joined with one backslash and
  // reported in full.
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{MissingFile(kLocHelp + longName, longFolder + "\\" + longName)}));
}

}  // namespace
}  // namespace qv

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "checks/rProgramShortcuts.h"
#include "checks/uShortcut.h"
#include "tests/support/CheckFixture.h"
#include "tests/support/ShellLinkWriter.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

std::vector<std::string> Broken(const std::string& shortcut, const std::string& target) {
  return {"Program Shortcuts", shortcut, target, "Invalid path", "Medium"};
}

// The Shortcut settings key with the given value lines.
std::string ShortcutSettings(const std::string& values) {
  return "[HKEY_CURRENT_USER\\Software\\Quorvane\\Shortcut]\n" + values;
}

std::string LinkWithLocalPath(const std::string& path) {
  test::ShellLinkParts parts;
  parts.localBasePath = path;
  return test::WriteShellLink(parts).bytes;
}

std::string LinkWithoutPath(std::vector<std::string> items) {
  test::ShellLinkParts parts;
  parts.idList = std::move(items);
  parts.linkInfo = false;
  return test::WriteShellLink(parts).bytes;
}

class ProgramShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.Tree().AddFile("C:\\Apps\\app.exe", "MZ");
    bench.Tree().AddFile("C:\\Windows\\notepad.exe", "MZ");
  }
  // A shortcut file at path pointing at target.
  void AddLink(const std::string& path, const std::string& target) {
    bench.Tree().AddFile(path, test::LinkToPath(target));
  }
  test::CheckFixture bench;
  TRoutineProgramShortcuts routine;
};

TEST_F(ProgramShortcuts, NameAndDescription) {
  EXPECT_EQ(routine.CategoryName(), "Program Shortcuts");
  EXPECT_EQ(routine.Description(), "Checks all shortcuts for valid links to programs and documents");
}

// One folder holding every kind of file the walk meets; findings come in the
// file system's order, a subfolder's at its place among the entries.
TEST_F(ProgramShortcuts, ReportsShortcutsWhoseTargetIsGone) {
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n"));
  struct File {
    const char* name;
    std::string bytes;
  } files[] = {
      {"A gone.lnk", test::LinkToPath("C:\\Apps\\gone.exe")},
      {"B app.lnk", test::LinkToPath("C:\\Apps\\app.exe")},
      {"C folder.lnk", test::LinkToPath("C:\\Apps")},
      {"D web.lnk", LinkWithoutPath({test::UrlItem("https://example.com/")})},
      {"E panel.lnk", LinkWithoutPath({test::ControlPanelItem(), test::ControlPanelAppletItem()})},
      {"F site.url", "[InternetShortcut]\r\nURL=file://C:/Apps/gone.exe\r\n"},
      {"G padded.lnk", LinkWithLocalPath(" \tC:\\Apps\\gone2.exe \r\n")},
      {"H file url.lnk", LinkWithLocalPath("file://C:/Apps/gone.exe")},
      {"I bare name.lnk", LinkWithLocalPath("gone.exe")},
      {"J share.lnk", LinkWithLocalPath("\\\\server\\share\\gone.exe")},
      {"K empty.lnk", ""},
      {"L cut.lnk", test::LinkToPath("C:\\Apps\\gone.exe").substr(0, 120)},
      {"M notes.txt", test::LinkToPath("C:\\Apps\\gone.exe")},
      {"N\\Deeper\\O gone.lnk", test::LinkToPath("D:\\Removed\\tool.exe")},
      {"Z gone.LNK", test::LinkToPath("C:\\Apps\\gone.exe")},
  };
  for (const File& file : files) bench.Tree().AddFile(std::string("C:\\Links\\") + file.name, file.bytes);

  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(),
            (Rows{Broken("C:\\Links\\A gone.lnk", "C:\\Apps\\gone.exe"),
                  Broken("C:\\Links\\G padded.lnk", "C:\\Apps\\gone2.exe"),
                  Broken("C:\\Links\\N\\Deeper\\O gone.lnk", "D:\\Removed\\tool.exe"),
                  Broken("C:\\Links\\Z gone.LNK", "C:\\Apps\\gone.exe")}));
  EXPECT_EQ(bench.Errors(), "4");
  EXPECT_EQ(bench.Status(), "Done");
  EXPECT_EQ(bench.CurrentlyScanning(), "C:\\Links\\Z gone.LNK");
  for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
}

// Which folders are searched: value 1 only, in the registry's order; an
// inner folder listed on its own is searched again.
TEST_F(ProgramShortcuts, SearchesTheFoldersSwitchedOnInTheSettings) {
  AddLink("C:\\Menu\\Old.lnk", "C:\\Apps\\old.exe");
  AddLink("C:\\Menu\\Inner\\Inner.lnk", "C:\\Apps\\inner.exe");
  AddLink("C:\\Off\\Off.lnk", "C:\\Apps\\off.exe");
  AddLink("C:\\Two\\Two.lnk", "C:\\Apps\\two.exe");
  AddLink("C:\\Desk\\Desk.lnk", "C:\\Apps\\desk.exe");
  bench.LoadReg(ShortcutSettings(
      "\"C:\\\\Desk\"=dword:00000001\n"
      "\"C:\\\\Menu\\\\Inner\"=dword:00000000\n"
      "\"C:\\\\Off\"=dword:00000000\n"
      "\"C:\\\\Two\"=dword:00000002\n"
      "\"C:\\\\Missing\"=dword:00000001\n"
      "\"c:\\\\menu\"=dword:00000001\n"
      "\"C:\\\\Menu\\\\Inner\\\\\"=dword:00000001\n"));
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(),
            (Rows{Broken("C:\\Desk\\Desk.lnk", "C:\\Apps\\desk.exe"),
                  Broken("c:\\menu\\Inner\\Inner.lnk", "C:\\Apps\\inner.exe"),
                  Broken("c:\\menu\\Old.lnk", "C:\\Apps\\old.exe"),
                  Broken("C:\\Menu\\Inner\\\\Inner.lnk", "C:\\Apps\\inner.exe")}));
  EXPECT_EQ(bench.Errors(), "4");
}

TEST_F(ProgramShortcuts, WithoutSettingsNothingIsSearched) {
  AddLink("C:\\Links\\Gone.lnk", "C:\\Apps\\gone.exe");
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Done");
  EXPECT_EQ(bench.Errors(), "0");

  bench.LoadReg(ShortcutSettings(""));
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
}

// A value that is not a REG_DWORD ends the scan with the registry's error
// when its turn comes; the folders before it have been searched.
TEST(ProgramShortcutsSettings, AValueOfAnotherTypeEndsTheScan) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"\"C:\\\\Other\"=\"1\"\n", "Invalid data type for 'C:\\Other'"},
      {"\"C:\\\\Other\"=hex:01,00,00,00\n", "Invalid data type for 'C:\\Other'"},
      {"\"C:\\\\Other\"=hex(4):01,00,00,00,00\n", "Failed to get data for 'C:\\Other'"},
      {"@=\"1\"\n", "Invalid data type for ''"},
  };
  for (const Case& c : cases) {
    test::CheckFixture bench;
    bench.Tree().AddFile("C:\\Links\\Gone.lnk", test::LinkToPath("C:\\Apps\\gone.exe"));
    bench.Tree().AddFile("C:\\Later\\Later.lnk", test::LinkToPath("C:\\Apps\\later.exe"));
    bench.LoadReg(ShortcutSettings(std::string("\"C:\\\\Links\"=dword:00000001\n") + c.line +
                                   "\"C:\\\\Later\"=dword:00000001\n"));
    TRoutineProgramShortcuts routine;
    EXPECT_EQ(bench.ScanError(routine), c.error) << c.line;
    EXPECT_EQ(bench.FindingColumns(), (Rows{Broken("C:\\Links\\Gone.lnk", "C:\\Apps\\gone.exe")}))
        << c.line;
  }
}

// The unnamed value names no folder (as a path it would stand for the whole
// current drive); a folder name as long as a value name can be is searched
// like any other; a target far longer than MAX_PATH is reported whole.
TEST_F(ProgramShortcuts, OddNamesAndTargets) {
  AddLink("C:\\Program Files\\Quorvane\\Gone.lnk", "C:\\Apps\\gone.exe");
  AddLink("C:\\Root.lnk", "C:\\Apps\\gone.exe");
  const std::string longestFolderName(16383 - 3, 'x');
  std::string longTarget = "C:\\Apps";
  while (longTarget.size() < 40000) longTarget += "\\long folder name";
  test::ShellLinkParts longLink;
  longLink.localBasePath = longTarget;
  longLink.unicode = true;
  bench.Tree().AddFile("C:\\Links\\Long.lnk", test::WriteShellLink(longLink).bytes);
  bench.LoadReg(ShortcutSettings("@=dword:00000001\n\"C:\\\\" + longestFolderName +
                                 "\"=dword:00000001\n\"C:\\\\Links\"=dword:00000001\n"));
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(), (Rows{Broken("C:\\Links\\Long.lnk", longTarget)}));
}

// Each folder ends at its first shortcut after a stop, sound or broken
// (other files do not end it); the parent goes on up to its own next
// shortcut, and so does every further folder of the settings.
TEST_F(ProgramShortcuts, AStopEndsEachFolderAtItsNextShortcut) {
  AddLink("C:\\Links\\A.lnk", "C:\\Apps\\a.exe");        // pump 1
  AddLink("C:\\Links\\B\\B1.lnk", "C:\\Apps\\b1.exe");  // pump 2: the stop
  AddLink("C:\\Links\\B\\B2.lnk", "C:\\Apps\\b2.exe");  // reported, ends B
  AddLink("C:\\Links\\B\\B3.lnk", "C:\\Apps\\b3.exe");
  bench.Tree().AddFile("C:\\Links\\BB.txt", "text");      // not a shortcut: goes on
  AddLink("C:\\Links\\C.lnk", "C:\\Apps\\c.exe");         // reported, ends Links
  AddLink("C:\\Links\\D.lnk", "C:\\Apps\\d.exe");
  AddLink("C:\\More\\E.lnk", "C:\\Apps\\app.exe");        // sound, ends More
  AddLink("C:\\More\\F.lnk", "C:\\Apps\\f.exe");
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n\"C:\\\\More\"=dword:00000001\n"));
  bench.StopAtPump(2);
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(), (Rows{Broken("C:\\Links\\A.lnk", "C:\\Apps\\a.exe"),
                                          Broken("C:\\Links\\B\\B1.lnk", "C:\\Apps\\b1.exe"),
                                          Broken("C:\\Links\\B\\B2.lnk", "C:\\Apps\\b2.exe"),
                                          Broken("C:\\Links\\C.lnk", "C:\\Apps\\c.exe")}));
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), "C:\\More\\E.lnk");
}

TEST_F(ProgramShortcuts, AStopBeforeTheScanSearchesNothing) {
  AddLink("C:\\Links\\A.lnk", "C:\\Apps\\a.exe");
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n"));
  bench.StopBeforeScan();
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), "");
}

// The repair moves the shortcut to the Recycle Bin; the target's folder and
// the shortcut's folder stay.
TEST_F(ProgramShortcuts, RepairMovesTheShortcutToTheRecycleBin) {
  AddLink("C:\\Links\\Gone.lnk", "C:\\Apps\\gone.exe");
  AddLink("C:\\Links\\Also gone.lnk", "C:\\Apps\\gone.exe");
  AddLink("C:\\Links\\App.lnk", "C:\\Apps\\app.exe");
  const std::string gone = bench.Tree().ReadFile("C:\\Links\\Gone.lnk");
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n"));
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 2u);

  bench.Fix(1);  // "Gone.lnk"
  EXPECT_FALSE(bench.Tree().Exists("C:\\Links\\Gone.lnk"));
  EXPECT_EQ(bench.Tree().ReadFile("C:\\$Recycle.Bin\\Gone.lnk"), gone);
  EXPECT_TRUE(bench.Tree().Exists("C:\\Links\\Also gone.lnk"));
  EXPECT_TRUE(bench.Tree().Exists("C:\\Links\\App.lnk"));
  EXPECT_TRUE(bench.Tree().Exists("C:\\Apps\\app.exe"));

  bench.Fix(1);  // gone already: nothing happens, nothing is reported
  EXPECT_FALSE(bench.Tree().Exists("C:\\$Recycle.Bin\\Gone.lnk (2)"));
  EXPECT_TRUE(bench.Tree().Messages().empty());

  // A folder that took the shortcut's name is not the finding.
  bench.Tree().Files().RemoveFile("C:\\Links\\Also gone.lnk");
  bench.Tree().AddFile("C:\\Links\\Also gone.lnk\\inside.txt", "keep");
  bench.Fix(0);
  EXPECT_EQ(bench.Tree().ReadFile("C:\\Links\\Also gone.lnk\\inside.txt"), "keep");
}

// Where the shortcut cannot go to the Recycle Bin the shell would delete it
// for good: the repair leaves it and says why.
TEST_F(ProgramShortcuts, RepairKeepsAShortcutThatCannotGoToTheRecycleBin) {
  bench.Tree().AddDrive('N');
  bench.Tree().Shell().SetWithoutRecycleBin('N');
  AddLink("N:\\Links\\Gone.lnk", "C:\\Apps\\gone.exe");
  bench.LoadReg(ShortcutSettings("\"N:\\\\Links\"=dword:00000001\n"));
  bench.Scan(routine);
  ASSERT_EQ(bench.FindingColumns(), Rows{Broken("N:\\Links\\Gone.lnk", "C:\\Apps\\gone.exe")});

  try {
    bench.Fix(0);
    ADD_FAILURE() << "the repair reported success";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "The shortcut cannot be moved to the Recycle Bin");
  }
  EXPECT_TRUE(bench.Tree().Exists("N:\\Links\\Gone.lnk"));
}

// An elevated repair must not be steered by the user's own files: a shortcut
// swapped for a link, or a folder on its way swapped for one, after the scan,
// leaves what the link names alone, and that finding is not repaired.
TEST_F(ProgramShortcuts, RepairRefusesWhatChangedOrIsReachedThroughALink) {
  namespace fs = std::filesystem;
  const std::string guarded = "MZ guarded";
  bench.Tree().AddFile("C:\\Windows\\Gone.lnk", guarded);
  bench.Tree().AddFile("C:\\Windows\\Deep\\Gone.lnk", guarded);
  auto hostOf = [&](std::string_view path) { return bench.Tree().HostPath(path); };
  const std::string top = "C:\\Links\\Gone.lnk";
  const std::string deep = "C:\\Links\\Deep\\Gone.lnk";
  struct Case {
    const char* what;
    std::function<void()> swap;
    std::string refused;
  } cases[] = {
      {"the shortcut swapped for a link to a file outside",
       [&] {
         fs::remove(hostOf(top));
         fs::create_symlink(hostOf("C:\\Windows\\Gone.lnk"), hostOf(top));
         bench.Tree().Files().ForgetListings();
       },
       top},
      {"its folder swapped for a link to a folder outside",
       [&] {
         fs::remove_all(hostOf("C:\\Links\\Deep"));
         fs::create_directory_symlink(hostOf("C:\\Windows\\Deep"), hostOf("C:\\Links\\Deep"));
         bench.Tree().Files().ForgetListings();
       },
       deep},
      {"the shortcut rewritten in place",
       [&] { bench.Tree().AddFile(top, test::LinkToPath("C:\\Apps\\other.exe")); }, top},
  };
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n"));
  for (const Case& c : cases) {
    AddLink(top, "C:\\Apps\\gone.exe");
    AddLink(deep, "C:\\Apps\\gone.exe");
    bench.Scan(routine);
    ASSERT_EQ(bench.FindingColumns(),
              (Rows{Broken(deep, "C:\\Apps\\gone.exe"), Broken(top, "C:\\Apps\\gone.exe")}))
        << c.what;
    c.swap();
    for (int finding = 0; finding < 2; ++finding) {
      if (bench.Findings()[finding].location != c.refused) {
        bench.Fix(finding);  // the other one is repaired as usual
        continue;
      }
      try {
        bench.Fix(finding);
        ADD_FAILURE() << c.what << ": the repair reported success";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "The shortcut has changed since the scan or is reached through a link")
            << c.what;
      }
    }
    EXPECT_TRUE(bench.Tree().Exists(c.refused)) << c.what;
    EXPECT_EQ(bench.Tree().ReadFile("C:\\Windows\\Gone.lnk"), guarded) << c.what;
    EXPECT_EQ(bench.Tree().ReadFile("C:\\Windows\\Deep\\Gone.lnk"), guarded) << c.what;
    fs::remove_all(hostOf("C:\\Links"));
    fs::remove_all(hostOf("C:\\$Recycle.Bin"));
    bench.Tree().Files().ForgetListings();
  }
}

// A shortcut the scan already reached through a link is reported, but its
// repair is refused.
TEST_F(ProgramShortcuts, RepairRefusesAShortcutFoundThroughALink) {
  AddLink("C:\\Elsewhere\\Gone.lnk", "C:\\Apps\\gone.exe");
  std::filesystem::create_directory_symlink(bench.Tree().HostPath("C:\\Elsewhere"),
                                            bench.Tree().HostPath(bench.Tree().AddFolder("C:\\Links")) / "Inner");
  bench.Tree().Files().ForgetListings();
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n"));
  bench.Scan(routine);
  ASSERT_EQ(bench.FindingColumns(), Rows{Broken("C:\\Links\\Inner\\Gone.lnk", "C:\\Apps\\gone.exe")});
  EXPECT_THROW(bench.Fix(0), std::runtime_error);
  EXPECT_TRUE(bench.Tree().Exists("C:\\Elsewhere\\Gone.lnk"));
}

// Thousands of files in one folder and a deep chain of folders: every file
// is looked at once, the deep shortcut is found at its place.
TEST_F(ProgramShortcuts, LargeAndDeepTrees) {
  // Written on the host directly (quicker), then listed afresh.
  const std::filesystem::path links = bench.Tree().HostPath(bench.Tree().AddFolder("C:\\Links"));
  const std::string sound = test::LinkToPath("C:\\Apps\\app.exe");
  for (int i = 0; i < 1500; ++i) {
    const std::string number = std::to_string(10000 + i);
    std::ofstream(links / ("file" + number + ".txt")) << "x";
    std::ofstream(links / ("link" + number + ".lnk"), std::ios::binary) << sound;
  }
  bench.Tree().Files().ForgetListings();
  std::string deep = "C:\\Links\\deep";
  for (int level = 0; level < 150; ++level) deep += "\\d";
  AddLink(deep + "\\Gone.lnk", "C:\\Apps\\gone.exe");
  AddLink("C:\\Links\\zz Gone.lnk", "C:\\Apps\\gone.exe");
  bench.LoadReg(ShortcutSettings("\"C:\\\\Links\"=dword:00000001\n"));
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(), (Rows{Broken(deep + "\\Gone.lnk", "C:\\Apps\\gone.exe"),
                                          Broken("C:\\Links\\zz Gone.lnk", "C:\\Apps\\gone.exe")}));
  EXPECT_EQ(bench.CurrentlyScanning(), "C:\\Links\\zz Gone.lnk");
}

TEST_F(ProgramShortcuts, ShortcutsAreTheFilesTheShellCallsSo) {
  AddLink("C:\\Links\\a.lnk", "C:\\Apps\\app.exe");
  bench.Tree().AddFile("C:\\Links\\b.url", "[InternetShortcut]\r\n");
  bench.Tree().AddFile("C:\\Links\\c.lnk.txt", "");
  EXPECT_TRUE(IsShortcutFile("C:\\Links\\A.LNK"));
  EXPECT_FALSE(IsShortcutFile("C:\\Links\\b.url"));
  EXPECT_FALSE(IsShortcutFile("C:\\Links\\c.lnk.txt"));
  EXPECT_FALSE(IsShortcutFile("C:\\Links\\missing.lnk"));
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\a.lnk"), "C:\\Apps\\app.exe");
  EXPECT_EQ(GetShortcutTarget("C:\\Links\\b.url"), "");
}

}  // namespace
}  // namespace qv

// Restore points and the restore run on a mapped machine: the list in date
// order, the branch rows, a restore that brings changed values back exactly,
// the repair's undo folder restored as the branch "Repair", failures named.
#include "backup/RegistryRestore.h"

#include <gtest/gtest.h>

#include "backup/RegistryBackup.h"
#include "platform/regfile/RegFile.h"
#include "settings/BackupFolders.h"
#include "settings/SettingsKeys.h"
#include "tests/backup/BackupFixture.h"

namespace qv {
namespace {

using test::BackupFixture;
using test::Lines;
using test::RecordingProgress;

TEST(RestorePoints, AreListedOldestFirstByTheTimeInTheirNames) {
  BackupFixture f;
  for (const char* name : {"12-31-2010  09.00.00", "01-15-2011  10.00.00 (2)", "Old",
                           "01-15-2011  10.00.00", "13-45-2011  10.00.00", "01-15-2011  09.59.59",
                           "notes"})
    f.tree.AddFolder(std::string("C:\\B\\") + name);
  f.tree.AddFile("C:\\B\\12-31-2012  09.00.00", "a plain file is no restore point");
  // Names that parse as times come oldest first, with a " (2)" copy after its base name. Names
  // that do not parse, including the invalid month 13, come first in the order the test expects.
  // The plain file is left out.
  EXPECT_EQ(ListRestorePoints("C:\\B"),
            (Lines{"13-45-2011  10.00.00", "notes", "Old", "12-31-2010  09.00.00",
                   "01-15-2011  09.59.59", "01-15-2011  10.00.00", "01-15-2011  10.00.00 (2)"}));
}

TEST(RestorePoints, AnEmptyOrRelativeFolderListsNothing) {
  BackupFixture f;
  f.tree.AddFolder("C:\\Program Files\\Quorvane\\Backup\\01-15-2011  10.00.00");
  // Empty, relative, drive-relative and root-relative folders list nothing, even though a matching
  // Backup folder exists on C:.
  for (const char* folder : {"", "Backup", "C:Backup", "\\Backup"})
    EXPECT_EQ(ListRestorePoints(folder), Lines{}) << folder;
  EXPECT_EQ(ListRestorePoints("C:\\Missing"), Lines{});
  // A trailing backslash on an absolute folder is accepted.
  EXPECT_EQ(ListRestorePoints("C:\\Program Files\\Quorvane\\Backup\\"),
            Lines{"01-15-2011  10.00.00"});
}

TEST(RestorePoints, BranchesAreTheFileNamesUpToTheirLastDot) {
  BackupFixture f;
  const std::string point = "C:\\B\\01-15-2011  10.00.00";
  for (const char* name : {"HKEY_USERS.reg", "archive.tar.reg", "notes.txt", "README", ".hidden"})
    f.tree.AddFile(point + "\\" + name);
  f.tree.AddFolder(point + "\\Sub.reg");
  EXPECT_EQ(RestorePointBranches("C:\\B", "01-15-2011  10.00.00"),
            (Lines{"", "archive.tar", "HKEY_USERS", "notes", "README"}));
  EXPECT_EQ(BranchFilePath("C:\\B", "01-15-2011  10.00.00", "archive.tar"),
            "C:\\B\\01-15-2011  10.00.00\\archive.tar.reg");
  EXPECT_EQ(RestorePointBranches("C:\\B", "Missing"), Lines{});
}

class RestoreRunTest : public ::testing::Test {
 protected:
  void SetUp() override { f_.tree.Locale().SetNow({2011, 5, 17, 14, 3, 9}); }
  std::string Backup(const Lines& roots) {
    BackupRecord record(roots.size());
    RecordingProgress progress;
    RunBackup("C:\\B", test::Items(roots), stop_, editor_, progress, record);
    // Dropping the first 5 characters ("C:\B\") leaves only the restore-point folder's own name.
    return record.restorePointFolder.substr(5);
  }
  RunRecord Restore(const RestoreInput& input) {
    RunRecord record(input.items.size());
    RunRestore(input, stop_, editor_, progress_, record);
    return record;
  }
  static std::string Dump(const std::string& key) {
    // Exports the key and its subkeys as registry text, giving a snapshot that can be compared as
    // a string.
    return ExportRegText(Platform::Registry(), {key});
  }

  BackupFixture f_;
  std::atomic<bool> stop_{false};
  WaitedProcess editor_;
  RecordingProgress progress_;
};

TEST_F(RestoreRunTest, BringsChangedValuesBackExactly) {
  // The fixture covers a dword, a string with non-ASCII text, quotes and a backslash, an
  // expandable string written as hex(2), a binary default value and a subkey.
  ImportRegText(f_.tree.Registry(), R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Demo\Sub]
"Count"=dword:00000007
"Name"="ZoÃ« \"quoted\" \\ back"
"Where"=hex(2):25,53,79,73,74,65,6d,52,6f,6f,74,25,00
@=hex:01,02,03

[HKEY_CURRENT_USER\Software\Demo\Sub\Deep]
"x"="y"
)",
                "fixture.reg");
  const std::string before = Dump("HKEY_CURRENT_USER\\Software\\Demo");
  // The backup is taken after the snapshot, so both describe the same state.
  const std::string point = Backup({"HKEY_CURRENT_USER"});
  // Changes values, turns Where into a plain string, and deletes the Deep subkey.
  ImportRegText(f_.tree.Registry(), R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Demo\Sub]
"Count"=dword:00000008
"Name"="changed"
"Where"="not expandable any more"
@=hex:01

[-HKEY_CURRENT_USER\Software\Demo\Sub\Deep]
)",
                "change.reg");
  // Makes sure the change really shows up before the restore is judged.
  ASSERT_NE(Dump("HKEY_CURRENT_USER\\Software\\Demo"), before);

  const RestoreInput input{"C:\\B", point, test::Items(RestorePointBranches("C:\\B", point))};
  ASSERT_EQ(input.items.size(), 1u);
  EXPECT_EQ(input.items[0].name, "HKEY_CURRENT_USER");
  const RunRecord record = Restore(input);
  // An exact string match: Deep is back, and Where has its expandable type again.
  EXPECT_EQ(Dump("HKEY_CURRENT_USER\\Software\\Demo"), before);
  // A restore row reports "Please wait..." where a backup row reports Running.
  EXPECT_EQ(progress_.events, (Lines{"select 0", "0: Please wait...", "0: Done"}));
  EXPECT_EQ(RestoreClosingText(input.items, record, false),
            "The restore has been completed successfully!");
}

TEST_F(RestoreRunTest, TheRepairsUndoFolderRestoresWhatTheRepairDeleted) {
  {
    RegistryAccessor accessor(FullAccess);
    accessor.SetRoot(RootKey::CurrentUser);
    ASSERT_TRUE(accessor.Open("\\Software\\Quorvane\\General", true));
    // Points the settings at C:\B, so the repair's undo file lands in a restore point there.
    accessor.WriteText(kBackupFolderValue, "C:\\B");
    ASSERT_TRUE(accessor.Open("\\Software\\Gone\\Deep", true));
    accessor.WriteText("File", "C:\\Gone\\x.dll");
  }
  const std::string before = Dump("HKEY_CURRENT_USER\\Software\\Gone");
  ASSERT_TRUE(test::RepairRemovesKey(f_.tree.Registry(), "\\Software\\Gone"));
  ASSERT_EQ(Dump("HKEY_CURRENT_USER\\Software\\Demo").find("Gone"), std::string::npos);

  const Lines points = ListRestorePoints("C:\\B");
  ASSERT_EQ(points, Lines{"05-17-2011  14.03.09"});
  const RestoreInput input{"C:\\B", points[0], test::Items(RestorePointBranches("C:\\B", points[0]))};
  ASSERT_EQ(input.items.size(), 1u);
  // Repair.reg in the repair's restore point appears as the branch "Repair".
  EXPECT_EQ(input.items[0].name, "Repair");
  const RunRecord record = Restore(input);
  EXPECT_EQ(Dump("HKEY_CURRENT_USER\\Software\\Gone"), before);
  EXPECT_EQ(RestoreClosingText(input.items, record, false),
            "The restore has been completed successfully!");
}

TEST_F(RestoreRunTest, FailedAndUnreachedBranchesAreNamed) {
  const std::string point = Backup({"HKEY_CURRENT_USER", "HKEY_USERS"});
  // The added file becomes a third branch, "notes", sorted after HKEY_USERS.
  f_.tree.AddFile("C:\\B\\" + point + "\\notes.txt", "not a registry export");
  const RestoreInput input{"C:\\B", point, test::Items(RestorePointBranches("C:\\B", point),
                                                       {true, true, true})};
  ASSERT_EQ(input.items[2].name, "notes");
  const RunRecord all = Restore(input);
  // The notes file is not a registry export, so its row fails.
  EXPECT_EQ(progress_.events.back(), "2: Failed");
  EXPECT_EQ(RestoreClosingText(input.items, all, false),
            "The restore has not been completed.\r\rFailed: notes");

  progress_.events.clear();
  progress_.onStatus = [&](int item, const std::string& status) {
    // Stopping after row 0 leaves rows 1 and 2 unreached; both are named in the closing text.
    if (item == 0 && status == "Done") stop_ = true;
  };
  const RunRecord stopped = Restore(input);
  EXPECT_EQ(progress_.events.back(), "0: Done");
  EXPECT_EQ(RestoreClosingText(input.items, stopped, true),
            "The restore has not been completed.\r\rThe restore was stopped.\rNot restored: "
            "HKEY_USERS, notes");
}

// The editor passes over a line it cannot read and imports the rest, as
// Windows' regedit does; its exit code marks the branch.
TEST_F(RestoreRunTest, ABranchFileWithABadLineIsFailedAndItsGoodValuesImported) {
  const std::string point = Backup({"HKEY_CURRENT_USER"});
  // Overwrites the backed-up branch with a file containing one line the editor cannot read.
  f_.tree.AddFile("C:\\B\\" + point + "\\HKEY_CURRENT_USER.reg",
                  "Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Demo]\r\n"
                  "\"Path\"=\"C:\\\\Restored\\\\x.exe\"\r\n"
                  "\"Bad\"=\"b\" junk\r\n"
                  "\"After\"=dword:00000001\r\n");
  const RestoreInput input{"C:\\B", point, test::Items({"HKEY_CURRENT_USER"})};
  const RunRecord record = Restore(input);
  // The editor's exit code marks the row Failed, although the lines before and after the bad one
  // were imported.
  EXPECT_EQ(progress_.events.back(), "0: Failed");
  EXPECT_EQ(RestoreClosingText(input.items, record, false),
            "The restore has not been completed.\r\rFailed: HKEY_CURRENT_USER");
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  ASSERT_TRUE(accessor.Open("\\Software\\Demo", false));
  EXPECT_EQ(accessor.ReadText("Path"), "C:\\Restored\\x.exe");
  EXPECT_EQ(accessor.ReadNumber("After"), 1);
  EXPECT_FALSE(accessor.HasValue("Bad"));
}

TEST_F(RestoreRunTest, UncheckedRowsKeepAnEmptyStatus) {
  const std::string point = Backup({"HKEY_CURRENT_USER", "HKEY_USERS"});
  // Only the second row is checked.
  const RestoreInput input{"C:\\B", point, test::Items({"HKEY_CURRENT_USER", "HKEY_USERS"},
                                                       {false, true})};
  const RunRecord record = Restore(input);
  // The unchecked row is selected but gets no status.
  EXPECT_EQ(progress_.events, (Lines{"select 0", "select 1", "1: Please wait...", "1: Done"}));
  EXPECT_EQ(RestoreClosingText(input.items, record, false),
            "The restore has been completed successfully!");
}

}  // namespace
}  // namespace qv

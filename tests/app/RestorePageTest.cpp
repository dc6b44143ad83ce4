// The Restore page in the main window, headless with real worker threads:
// the restore-point list and branch rows, a restore with the system restore
// point first, the repair's undo folder restored, Delete with its question.
#include <gtest/gtest.h>

#include "platform/regfile/RegFile.h"
#include "tests/app/PagesFixture.h"
#include "tests/backup/BackupFixture.h"

namespace qv {
namespace {

using test::Lines;
using test::PagesFixture;

constexpr const char* kBackup = PagesFixture::kBackupFolder;

// Exports the key as .reg text from the installed registry. Comparing the text before and after
// shows the key came back exactly.
std::string Dump(const std::string& key) { return ExportRegText(Platform::Registry(), {key}); }

TEST(RestorePage, ListsRestorePointsOldestFirstAndChoosesTheNewest) {
  PagesFixture f;
  RestorePage& page = f.window->restore;
  // Before the page is shown, Start and Stop are off, Delete is on, and an idle page reports a
  // stop as requested.
  EXPECT_FALSE(page.btnRestoreStart.Enabled());
  EXPECT_FALSE(page.btnRestoreStop.Enabled());
  EXPECT_TRUE(page.btnDeleteRestore.Enabled());
  EXPECT_TRUE(page.StopRequested());
  EXPECT_FALSE(page.RestoreRunning());
  // Two restore points with two .reg files each. notes.txt is a file, not a folder, so it is never
  // listed.
  for (const char* point : {"12-31-2010  09.00.00", "01-15-2011  10.00.00"})
    for (const char* file : {"HKEY_CURRENT_USER.reg", "archive.tar.reg"})
      f.tree.AddFile(std::string(kBackup) + "\\" + point + "\\" + file, "REGEDIT4\r\n");
  f.tree.AddFile(std::string(kBackup) + "\\notes.txt");

  f.window->toolRegRestoreClick();
  // Ordered by the date in the name, not as text: as text, "01-15-2011" would come before
  // "12-31-2010".
  EXPECT_EQ(page.lbRestorePoint.Items(), (Lines{"12-31-2010  09.00.00", "01-15-2011  10.00.00"}));
  EXPECT_EQ(page.lbRestorePoint.SelectedText(), "01-15-2011  10.00.00");
  // Captions drop ".reg", so "archive.tar.reg" shows as "archive.tar". It sorts before
  // "HKEY_CURRENT_USER", which plain byte order would not do.
  EXPECT_EQ(PagesFixture::Captions(page.lvRestoreItems), (Lines{"archive.tar", "HKEY_CURRENT_USER"}));
  for (ListItem& row : page.lvRestoreItems) EXPECT_TRUE(row.Checked());
  EXPECT_TRUE(page.btnRestoreStart.Enabled());

  // A relative backup folder lists no points, so Start shows an error asking for one.
  page.BackupFolderText = [] { return std::string("Backup"); };
  f.window->toolRegRestoreClick();
  EXPECT_EQ(page.lbRestorePoint.Count(), 0) << "a relative folder lists nothing";
  page.btnRestoreStartClick();
  EXPECT_EQ(f.Messages(), Lines{"Please choose a restore point"});
  EXPECT_EQ(f.app.MessageBoxes()[0].kind, MessageKind::Error);
}

TEST(RestorePage, RestoresTheCheckedBranchesAfterASystemRestorePoint) {
  PagesFixture f;
  f.GateTheCompanion();
  f.companionGate.Open();
  f.window->toolRegBackupClick();
  f.window->backup.btnStartBackupClick();
  ASSERT_TRUE(f.WaitForBackup());
  const std::string before = Dump("HKEY_CURRENT_USER\\Software\\Demo");
  // The key is removed after the backup so the restore has something to bring back.
  ASSERT_TRUE(RegistryAccessor(FullAccess).RemoveKey("\\Software\\Demo"));
  f.app.ClearMessageBoxes();

  RestorePage& page = f.window->restore;
  f.window->toolRegRestoreClick();
  ASSERT_EQ(PagesFixture::Captions(page.lvRestoreItems),
            (Lines{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                   "HKEY_LOCAL_MACHINE", "HKEY_USERS"}));
  // Leaves only row 2, HKEY_CURRENT_USER, checked.
  for (int row : {0, 1, 3, 4}) page.lvRestoreItems.Item(row).SetChecked(false);
  const std::size_t startsBefore = f.Starts().size();
  page.btnRestoreStartClick();
  ASSERT_TRUE(f.WaitForRestore());

  EXPECT_EQ(Dump("HKEY_CURRENT_USER\\Software\\Demo"), before);
  // Only the checked row gets a status.
  EXPECT_EQ(PagesFixture::Statuses(page.lvRestoreItems), (Lines{"", "", "Done", "", ""}));
  EXPECT_EQ(f.Messages(), Lines{"The restore has been completed successfully!"});
  const auto starts = f.Starts();
  // Exactly two programs start: the system restore point through the shell, then the one import
  // with " /s" and the quoted .reg path.
  ASSERT_EQ(starts.size(), startsBefore + 2);
  EXPECT_TRUE(starts[startsBefore].throughShell) << "the system restore point comes first";
  EXPECT_EQ(starts[startsBefore + 1].commandLine,
            " /s \"" + std::string(PagesFixture::kPoint) + "\\HKEY_CURRENT_USER.reg\"");
  EXPECT_TRUE(page.btnRestoreStart.Enabled());
  EXPECT_FALSE(page.btnRestoreStop.Enabled());
  EXPECT_TRUE(page.lbRestorePoint.Enabled());
  EXPECT_TRUE(page.LastRunSucceeded());
}

TEST(RestorePage, TheRepairsUndoFolderIsARestorePointWithTheBranchRepair) {
  PagesFixture f;
  {
    RegistryAccessor accessor(FullAccess);
    accessor.SetRoot(RootKey::CurrentUser);
    ASSERT_TRUE(accessor.Open("\\Software\\Gone\\Deep", true));
    accessor.WriteText("File", "C:\\Gone\\x.dll");
  }
  const std::string before = Dump("HKEY_CURRENT_USER\\Software\\Gone");
  // The repair's undo folder under the backup folder is listed as a restore point. Its one file
  // shows as the "Repair" branch.
  ASSERT_TRUE(test::RepairRemovesKey(f.tree.Registry(), "\\Software\\Gone"));
  RestorePage& page = f.window->restore;
  f.window->toolRegRestoreClick();
  EXPECT_EQ(page.lbRestorePoint.Items(), Lines{"05-17-2011  14.03.09"});
  EXPECT_EQ(PagesFixture::Captions(page.lvRestoreItems), Lines{"Repair"});
  page.btnRestoreStartClick();
  ASSERT_TRUE(f.WaitForRestore());
  EXPECT_EQ(Dump("HKEY_CURRENT_USER\\Software\\Gone"), before);
  EXPECT_EQ(f.Messages(), Lines{"The restore has been completed successfully!"});
}

// Where System Restore exists but made no point, the restore goes on and its
// closing message says so; where System Restore is missing, nothing is said.
TEST(RestorePage, ARestorePointSystemRestoreCouldNotMakeIsNamedAtTheEnd) {
  PagesFixture f;
  // SrClient.dll makes System Restore count as present. The registered program returning 1 stands
  // for it making no point, which adds the closing line.
  f.tree.AddFile("C:\\Windows\\System32\\SrClient.dll");
  f.tree.Programs().Register("MakeSystemRestore.exe", [](const ProgramRun&) { return 1u; });
  f.window->toolRegBackupClick();
  f.window->backup.btnStartBackupClick();
  ASSERT_TRUE(f.WaitForBackup());
  f.app.ClearMessageBoxes();
  f.window->toolRegRestoreClick();
  f.window->restore.btnRestoreStartClick();
  ASSERT_TRUE(f.WaitForRestore());
  EXPECT_EQ(f.Messages(), Lines{"The restore has been completed successfully!\r\r"
                                "No system restore point could be made."});
}

TEST(RestorePage, DeleteAsksFirstAndKeepsAnEntryItCouldNotDelete) {
  PagesFixture f;
  RestorePage& page = f.window->restore;
  const std::string older = std::string(kBackup) + "\\12-31-2010  09.00.00";
  const std::string newer = std::string(kBackup) + "\\01-15-2011  10.00.00";
  f.tree.AddFile(older + "\\HKEY_USERS.reg", "REGEDIT4\r\n");
  f.tree.AddFile(newer + "\\HKEY_USERS.reg", "REGEDIT4\r\n");
  f.window->toolRegRestoreClick();

  // No leaves both the folder and the list alone. The question names the selected point, the
  // newest.
  f.app.QueueAnswer(MessageAnswer::No);
  page.btnDeleteRestoreClick();
  EXPECT_EQ(f.Messages(),
            Lines{"Would you like to delete the restore point \"01-15-2011  10.00.00\" ?"});
  EXPECT_TRUE(f.tree.Exists(newer));
  EXPECT_EQ(page.lbRestorePoint.Count(), 2);

  f.app.QueueAnswer(MessageAnswer::Yes);
  // Yes deletes the folder and its entry. Nothing is selected afterwards, so Start asks for a
  // point again.
  page.btnDeleteRestoreClick();
  EXPECT_FALSE(f.tree.Exists(newer));
  EXPECT_EQ(page.lbRestorePoint.Items(), Lines{"12-31-2010  09.00.00"});
  EXPECT_EQ(page.lvRestoreItems.Count(), 1) << "the branch list keeps its rows";
  f.app.ClearMessageBoxes();
  page.btnRestoreStartClick();
  EXPECT_EQ(f.Messages(), Lines{"Please choose a restore point"});

  // Gone behind the page's back: the shell cannot delete it.
  page.lbRestorePoint.SetItemIndex(0);
  // The folder is removed on the host, behind the page. The page's delete then fails, and the
  // entry stays with an error.
  std::filesystem::remove_all(f.tree.HostPath(older));
  f.app.ClearMessageBoxes();
  f.app.QueueAnswer(MessageAnswer::Yes);
  page.btnDeleteRestoreClick();
  EXPECT_EQ(f.Messages().back(),
            "The restore point \"12-31-2010  09.00.00\" could not be deleted.");
  EXPECT_EQ(page.lbRestorePoint.Items(), Lines{"12-31-2010  09.00.00"});
}

}  // namespace
}  // namespace qv

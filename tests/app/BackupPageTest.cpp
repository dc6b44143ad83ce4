// The Backup page in the main window, headless with real worker threads: the
// root-key list, a run with its folder, files, statuses, log and closing
// message, Stop with its question, a start that fails, and the refusal of a
// backup while a restore runs.
#include <gtest/gtest.h>

#include "tests/app/PagesFixture.h"

namespace qv {
namespace {

using test::Lines;
using test::PagesFixture;

// The captions expected in list order; a run exports in this same order.
const Lines kNtRoots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                        "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

TEST(BackupPage, ListsTheFiveNtRootsCheckedWithNoStatus) {
  PagesFixture f;
  BackupPage& page = f.window->backup;
  EXPECT_EQ(PagesFixture::Captions(page.lvBackupItems), kNtRoots);
  for (ListItem& row : page.lvBackupItems) EXPECT_TRUE(row.Checked()) << row.Caption();
  // Lines(5, "") expects five empty statuses, one per root.
  EXPECT_EQ(PagesFixture::Statuses(page.lvBackupItems), Lines(5, ""));
  EXPECT_EQ(page.btnStartBackup.Caption(), "&Start Backup");
  EXPECT_TRUE(page.btnStartBackup.Enabled());
  EXPECT_EQ(page.btnStopBackup.Caption(), "&Stop Backup");
  EXPECT_FALSE(page.btnStopBackup.Enabled());
  EXPECT_FALSE(page.StopRequested());
  EXPECT_FALSE(page.BackupRunning());
}

TEST(BackupPage, ARunExportsEveryCheckedRootIntoADatedFolder) {
  PagesFixture f;
  BackupPage& page = f.window->backup;
  f.window->toolRegBackupClick();
  EXPECT_TRUE(f.tree.Exists(PagesFixture::kBackupFolder)) << "showing the page creates the folder";
  // Item 3 is HKEY_USERS, so it gets no file and keeps an empty status.
  page.lvBackupItems.Item(3).SetChecked(false);
  page.btnStartBackupClick();
  EXPECT_FALSE(page.btnStartBackup.Enabled());
  EXPECT_TRUE(page.btnStopBackup.Enabled());
  ASSERT_TRUE(f.WaitForBackup());

  // The expected file names are in alphabetical order, unlike the export order the memo shows.
  EXPECT_EQ(f.FileNames(PagesFixture::kPoint),
            (Lines{"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_CONFIG.reg", "HKEY_CURRENT_USER.reg",
                   "HKEY_LOCAL_MACHINE.reg"}));
  EXPECT_EQ(PagesFixture::Statuses(page.lvBackupItems), (Lines{"Done", "Done", "Done", "", "Done"}));
  EXPECT_EQ(page.BackupMemo.Lines(),
            (Lines{"Backup Started...", "Backing Up: HKEY_CLASSES_ROOT",
                   "Backing Up: HKEY_CURRENT_USER", "Backing Up: HKEY_LOCAL_MACHINE",
                   "Backing Up: HKEY_CURRENT_CONFIG", "Backup Finished"}));
  // The window caption is left holding the last editor command line: /e, the quoted target file
  // and the root name.
  EXPECT_EQ(f.window->Caption(),
            " /e \"" + std::string(PagesFixture::kPoint) +
                "\\HKEY_CURRENT_CONFIG.reg\" \"HKEY_CURRENT_CONFIG\"");
  EXPECT_EQ(f.Messages(), Lines{"Backup Finished"});
  EXPECT_EQ(f.app.MessageBoxes()[0].kind, MessageKind::Information);
  EXPECT_TRUE(page.btnStartBackup.Enabled());
  EXPECT_FALSE(page.btnStopBackup.Enabled());
  // StopRequested is true once a run has ended, even one that finished on its own.
  EXPECT_TRUE(page.StopRequested());
  EXPECT_EQ(page.LastRestorePointFolder(), PagesFixture::kPoint);
  EXPECT_TRUE(page.LastRunSucceeded());

  page.btnStartBackupClick();
  ASSERT_TRUE(f.WaitForBackup());
  // The second run's folder gets " (2)" appended; either root file is accepted as proof that it
  // was written there.
  EXPECT_TRUE(f.tree.Exists(std::string(PagesFixture::kPoint) + " (2)\\HKEY_USERS.reg") ||
              f.tree.Exists(std::string(PagesFixture::kPoint) + " (2)\\HKEY_CURRENT_USER.reg"))
      << "a second run in the same second gets its own folder";
  // Six log lines per run, twice, gives 12.
  EXPECT_EQ(page.BackupMemo.Lines().size(), 12u) << "the log keeps both runs";
}

TEST(BackupPage, StopAsksFirstAndEndsOnlyTheExportOfThisRun) {
  // Built with true, the fixture holds each editor run at editorGate, so the backup can be caught
  // in the middle of an export.
  PagesFixture f(true);
  BackupPage& page = f.window->backup;
  page.btnStopBackupClick();
  EXPECT_TRUE(f.Messages().empty()) << "no question when no backup runs";

  // The user's own registry editor runs beside the backup's.
  f.tree.Programs().Register("C:\\Users\\User\\regedit.exe", [](const ProgramRun& run) {
    // This stands for an editor the user started; it runs until terminated or 30 seconds pass.
    run.WaitUntilTerminated(std::chrono::seconds(30));
    return 0u;
  });
  const auto users = f.tree.Programs().Start("C:\\Users\\User\\regedit.exe", "", ShowState::Normal);
  page.btnStartBackupClick();
  // Waits until the first export has reached the gate.
  ASSERT_TRUE(f.editorGate.WaitArrived(1));
  // No to the question keeps the backup running.
  f.app.QueueAnswer(MessageAnswer::No);
  page.btnStopBackupClick();
  EXPECT_TRUE(page.BackupRunning());
  ASSERT_TRUE(f.app.ProcessMessagesUntil([&] { return page.lvBackupItems.Item(0).SubItem(0) == "Running"; }));
  f.app.QueueAnswer(MessageAnswer::Yes);
  // Yes stops it; the buttons are reset at once, before the worker has finished.
  page.btnStopBackupClick();
  EXPECT_FALSE(page.BackupRunning());
  EXPECT_TRUE(page.btnStartBackup.Enabled());
  EXPECT_FALSE(page.btnStopBackup.Enabled());
  ASSERT_TRUE(f.WaitForBackup());

  EXPECT_EQ(f.Messages()[0], "Would you like to stop backup ?");
  EXPECT_EQ(f.app.MessageBoxes()[0].kind, MessageKind::Confirmation);
  // Only the root that was exporting shows Stopped; the roots never started stay empty.
  EXPECT_EQ(PagesFixture::Statuses(page.lvBackupItems), (Lines{"Stopped", "", "", "", ""}));
  EXPECT_EQ(f.FileNames(PagesFixture::kPoint), Lines{}) << "the cut-off export is removed";
  // The stopped root is listed among those not backed up, along with those never reached.
  EXPECT_EQ(f.Messages().back(),
            "Backup Finished\r\rThe backup was stopped.\rNot backed up: HKEY_CLASSES_ROOT, "
            "HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG");
  EXPECT_FALSE(page.LastRunSucceeded());
  // Stopping ends only the backup's editor, so exactly one process is left.
  const auto running = f.tree.Programs().ListProcesses();
  ASSERT_EQ(running.size(), 1u) << "the user's registry editor keeps running";
  users->Terminate();
}

TEST(BackupPage, AFailedStartLeavesThePageAsItWas) {
  PagesFixture f;
  BackupPage& page = f.window->backup;
  // A folder that cannot be created makes the start fail before any worker runs.
  page.BackupFolderText = [] { return std::string("C:\\Missing\\Backup"); };
  // RunGuarded turns the raised failure into the message box checked next.
  f.app.RunGuarded([&] { page.btnStartBackupClick(); });
  EXPECT_EQ(f.Messages(), Lines{"The backup folder \"C:\\Missing\\Backup\" cannot be created."});
  EXPECT_FALSE(page.bmdBackupRegistry.Running());
  EXPECT_TRUE(page.btnStartBackup.Enabled());
  EXPECT_FALSE(page.btnStopBackup.Enabled());
  EXPECT_TRUE(page.lvBackupItems.Enabled());
  EXPECT_TRUE(page.BackupMemo.Lines().empty());
  EXPECT_FALSE(page.BackupRunning());
  // No long operation is left registered, so a later backup or restore can still start.
  EXPECT_EQ(f.window->operations.Running(), LongOperation::None);
}

TEST(BackupPage, BackupAndRestoreNeverRunAtOnce) {
  PagesFixture f(true);
  BackupPage& backup = f.window->backup;
  RestorePage& restore = f.window->restore;
  backup.btnStartBackupClick();
  ASSERT_TRUE(f.editorGate.WaitArrived(1));
  f.window->toolRegRestoreClick();
  ASSERT_GT(restore.lbRestorePoint.Count(), 0);
  // The restore's Start button is disabled while the backup holds the window's operation.
  EXPECT_FALSE(restore.btnRestoreStart.Enabled());
  restore.btnRestoreStartClick();
  EXPECT_FALSE(restore.bmdRestore.Running()) << "no restore while a backup runs";
  f.editorGate.Open();
  ASSERT_TRUE(f.WaitForBackup());

  f.window->toolRegRestoreClick();
  EXPECT_TRUE(restore.btnRestoreStart.Enabled());
  // Closing the gate again pauses the restore's editor runs, so the backup can be tried while the
  // restore is under way.
  f.editorGate.Close();
  restore.btnRestoreStartClick();
  // The restore backs up all five roots before importing, so the sixth arrival is the first
  // import.
  ASSERT_TRUE(f.editorGate.WaitArrived(6)) << "five exports, then the first import";
  EXPECT_FALSE(backup.btnStartBackup.Enabled());
  backup.btnStartBackupClick();
  EXPECT_FALSE(backup.bmdBackupRegistry.Running()) << "no backup while a restore runs";
  f.editorGate.Open();
  ASSERT_TRUE(f.WaitForRestore());
  EXPECT_TRUE(backup.btnStartBackup.Enabled());
}

}  // namespace
}  // namespace qv

// Export and import by the registry editor (the in-process one of the
// program table, or a stand-in registered in its place) and the backup run
// on a mapped machine: folder layout, file names, statuses, log lines, stop.
#include "backup/RegistryBackup.h"

#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "tests/backup/BackupFixture.h"

namespace qv {
namespace {

using test::BackupFixture;
using test::Lines;
using test::RecordingProgress;

TEST(RegistryEditorParameters, AreTheEditorsOwnCommandLines) {
  BackupFixture f;
  f.tree.Files().SetEnvironment("SystemRoot", "C:\\WINDOWS");
  // The editor path is taken from the SystemRoot environment value plus "\regedit.exe".
  EXPECT_EQ(RegistryEditorPath(), "C:\\WINDOWS\\regedit.exe");
  // Parameters begin with a blank and append ".reg" to the base path. The quotes keep the two
  // blanks in a restore-point name inside one argument.
  EXPECT_EQ(ExportParameters("HKEY_CLASSES_ROOT", "C:\\B\\x\\HKEY_CLASSES_ROOT"),
            " /e \"C:\\B\\x\\HKEY_CLASSES_ROOT.reg\" \"HKEY_CLASSES_ROOT\"");
  EXPECT_EQ(ExportParameters("HKEY_USERS", "D:\\Backup\\05-17-2011  14.03.09\\HKEY_USERS"),
            " /e \"D:\\Backup\\05-17-2011  14.03.09\\HKEY_USERS.reg\" \"HKEY_USERS\"");
  EXPECT_EQ(ImportParameters("D:\\B\\05-17-2011  14.03.09\\HKEY_USERS.reg"),
            " /s \"D:\\B\\05-17-2011  14.03.09\\HKEY_USERS.reg\"");
}

// An export is Done only when the editor exits with 0 and leaves a non-empty file; every other mix
// is Failed.
TEST(RegistryEditorExport, IsJudgedByExitCodeAndFile) {
  const std::string file = "C:\\B\\HKEY_USERS";
  struct Case {
    const char* what;
    std::function<void(BackupFixture&)> arrange;
    const char* key;
    EditorOutcome outcome;
    bool fileLeft;
  } cases[] = {
      {"the in-process editor", [](BackupFixture&) {}, "HKEY_CURRENT_USER", EditorOutcome::Done,
       true},
      {"a missing key", [](BackupFixture&) {}, "HKEY_CURRENT_USER\\Software\\Nothing",
       EditorOutcome::Failed, false},
      {"exit 0 and no file", [](BackupFixture& f) { f.ReplaceEditor(0, ""); }, "HKEY_USERS",
       EditorOutcome::Failed, false},
      {"exit 0 and an old file of that name",
       [&](BackupFixture& f) {
         // A stale file from an earlier export must not count as this export's result; the
         // expectation is that it is gone afterwards.
         f.tree.AddFile(file + ".reg", "REGEDIT4\r\n");
         f.ReplaceEditor(0, "");
       },
       "HKEY_USERS", EditorOutcome::Failed, false},
      {"exit 0 and an empty file", [](BackupFixture& f) { f.ReplaceEditor(0, "", true); },
       "HKEY_USERS", EditorOutcome::Failed, true},
      {"exit 1 and a file", [](BackupFixture& f) { f.ReplaceEditor(1, "REGEDIT4\r\n"); },
       "HKEY_USERS", EditorOutcome::Failed, true},
      {"no editor in the Windows folder",
       [](BackupFixture& f) { f.tree.Files().SetEnvironment("SystemRoot", "C:\\Elsewhere"); },
       "HKEY_USERS", EditorOutcome::Failed, false},
  };
  for (const Case& c : cases) {
    BackupFixture f;
    c.arrange(f);
    Lines captions;
    // A fresh WaitedProcess per case, because one that has been ended stays ended.
    WaitedProcess editor;
    EXPECT_EQ(ExportRegistryBranch(c.key, file, editor,
                                   [&](const std::string& text) { captions.push_back(text); }),
              c.outcome)
        << c.what;
    // A failed export with exit code 1 or an empty file keeps its file. A missing key, a missing
    // editor or a stale file leaves none.
    EXPECT_EQ(f.tree.Exists(file + ".reg"), c.fileLeft) << c.what;
    // The caption callback gets the export parameters exactly once, even when the editor cannot be
    // started.
    EXPECT_EQ(captions, Lines{ExportParameters(c.key, file)}) << c.what;
  }
}

TEST(RegistryEditorExport, StoppedExportLeavesNoFileAndEndsOnlyItsOwnEditor) {
  BackupFixture f;
  // Another registry editor (the user's) runs beside ours.
  f.tree.Programs().Register("C:\\Tools\\regedit.exe", [](const ProgramRun& run) {
    run.WaitUntilTerminated(std::chrono::seconds(30));
    return 0u;
  });
  // The user's own editor is started first, so the check below shows that stopping ends only the
  // editor started by the export.
  const auto users = f.tree.Programs().Start("C:\\Tools\\regedit.exe", "", ShowState::Normal);
  ASSERT_NE(users, nullptr);
  f.BlockingEditor();
  WaitedProcess editor;
  // The stopper ends the editor from a second thread while ExportRegistryBranch is blocked waiting
  // for it. It waits for the first write so that a partial file exists to be removed.
  std::thread stopper([&] {
    f.WaitUntilEditorWrote();
    editor.End();
  });
  EXPECT_EQ(ExportRegistryBranch("HKEY_CURRENT_USER", "C:\\B\\HKEY_CURRENT_USER", editor, {}),
            EditorOutcome::Stopped);
  // Joined before the checks, so End has returned and the export has finished.
  stopper.join();
  EXPECT_FALSE(f.tree.Exists("C:\\B\\HKEY_CURRENT_USER.reg"));
  const auto running = f.tree.Programs().ListProcesses();
  ASSERT_EQ(running.size(), 1u) << "the user's editor keeps running";
  EXPECT_EQ(running[0].exeFile, "regedit.exe");
  // Ends the user's editor and waits for it, so its handler does not sit out its 30-second wait
  // while the fixture is torn down.
  users->Terminate();
  users->Wait();
  // An ended editor stays ended: nothing more starts through it.
  const std::size_t starts = f.tree.Programs().History().size();
  EXPECT_EQ(ExportRegistryBranch("HKEY_USERS", "C:\\B\\HKEY_USERS", editor, {}),
            EditorOutcome::Stopped);
  // No new entry in the start history: the ended WaitedProcess refuses to start another editor.
  EXPECT_EQ(f.tree.Programs().History().size(), starts);
}

// The editor is started only for a file whose start marks a registry export. Any other file, or no
// file, fails before anything is started.
TEST(RegistryEditorImport, HandsOnlyRegistryExportsToTheEditor) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file
    std::uint32_t exitCode;
    EditorOutcome outcome;
    bool started;
  } cases[] = {
      {"a version 5 export", "\xFF\xFEW\0i\0n\0d\0o\0w\0s\0 \0R\0e\0g\0i\0s\0t\0r\0y\0 \0E\0d\0i\0t\0o\0r\0 "
                             "\0V\0e\0r\0s\0i\0o\0n\0 \0005\0.\0000\0000\0",
       0, EditorOutcome::Done, true},
      {"a REGEDIT4 export", "REGEDIT4\r\n", 0, EditorOutcome::Done, true},
      {"the editor fails", "REGEDIT4\r\n", 1, EditorOutcome::Failed, true},
      {"no registry export", "notes", 0, EditorOutcome::Failed, false},
      {"no file", nullptr, 0, EditorOutcome::Failed, false},
  };
  for (const Case& c : cases) {
    BackupFixture f;
    f.ReplaceEditor(c.exitCode, "");
    const std::string file = "C:\\B\\x.reg";
    if (c.bytes != nullptr)
      f.tree.AddFile(file, c.bytes[0] == '\xFF' ? std::string(c.bytes, 2 + 2 * 36) : c.bytes);
    WaitedProcess editor;
    EXPECT_EQ(ImportRegistryFile(file, editor), c.outcome) << c.what;
    const auto history = f.tree.Programs().History();
    // A non-empty history means the editor was started; the last start shows the command line it
    // was given.
    EXPECT_EQ(!history.empty(), c.started) << c.what;
    if (c.started) {
      EXPECT_EQ(history.back().commandLine, ImportParameters(file)) << c.what;
    }
  }
}

TEST(BackupRootKeys, FollowThePlatform) {
  const Lines nt = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                    "HKEY_CURRENT_CONFIG"};
  Lines nine = nt;
  nine.push_back("HKEY_DYN_DATA");
  // A record with first field 2 gives the five roots, and 1 adds HKEY_DYN_DATA. Any other value,
  // or no record, gives an empty list, so nothing is backed up.
  EXPECT_EQ(BackupRootKeys(VersionRecord{2, 10, 0}), nt);
  EXPECT_EQ(BackupRootKeys(VersionRecord{1, 4, 10}), nine);
  EXPECT_EQ(BackupRootKeys(VersionRecord{3, 1, 0}), Lines{});
  EXPECT_EQ(BackupRootKeys(std::nullopt), Lines{});
}

class BackupRunTest : public ::testing::Test {
 protected:
  // A fixed clock gives the restore-point folder a known name, which point_ spells out.
  void SetUp() override { f_.tree.Locale().SetNow({2011, 5, 17, 14, 3, 9}); }
  BackupRecord Run(const std::vector<RunItem>& items) {
    // The record is sized to the item count so it can hold one result per row.
    BackupRecord record(items.size());
    RunBackup("C:\\B", items, stop_, editor_, progress_, record);
    return record;
  }

  BackupFixture f_;
  std::atomic<bool> stop_{false};
  WaitedProcess editor_;
  RecordingProgress progress_;
  const std::string point_ = "C:\\B\\05-17-2011  14.03.09";
};

TEST_F(BackupRunTest, WritesOneFilePerCheckedRootIntoADatedFolder) {
  const auto items = test::Items(BackupRootKeys(VersionRecord{2, 10, 0}));
  const BackupRecord record = Run(items);
  EXPECT_TRUE(record.completed);
  EXPECT_EQ(record.restorePointFolder, point_);
  // Files come back in directory-listing order, while the log below shows the export order of the
  // items.
  EXPECT_EQ(f_.FileNames(point_), (Lines{"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_CONFIG.reg",
                                         "HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg",
                                         "HKEY_USERS.reg"}));
  EXPECT_EQ(progress_.log, (Lines{"Backing Up: HKEY_CLASSES_ROOT", "Backing Up: HKEY_CURRENT_USER",
                                  "Backing Up: HKEY_LOCAL_MACHINE", "Backing Up: HKEY_USERS",
                                  "Backing Up: HKEY_CURRENT_CONFIG"}));
  // Each row is first selected, then set to Running, then to its result.
  EXPECT_EQ(progress_.events[0], "select 0");
  EXPECT_EQ(progress_.events[1], "0: Running");
  EXPECT_EQ(progress_.events[2], "0: Done");
  // The last caption is the command line of the last export, HKEY_CURRENT_CONFIG.
  EXPECT_EQ(progress_.captions.back(),
            ExportParameters("HKEY_CURRENT_CONFIG", point_ + "\\HKEY_CURRENT_CONFIG"));
  // The final false means the run was not stopped, so the text adds nothing to "Backup Finished".
  EXPECT_EQ(BackupClosingText(items, record, false), "Backup Finished");
}

TEST_F(BackupRunTest, UncheckedRowsAreSelectedButNotExported) {
  const auto items = test::Items({"HKEY_CURRENT_USER", "HKEY_USERS"}, {false, false});
  const BackupRecord record = Run(items);
  // The dated folder is created even when no row is checked.
  EXPECT_TRUE(f_.tree.Exists(point_));
  EXPECT_EQ(f_.FileNames(point_), Lines{});
  // Unchecked rows are selected in turn but get no status.
  EXPECT_EQ(progress_.events, (Lines{"select 0", "select 1"}));
  EXPECT_EQ(BackupClosingText(items, record, false), "Backup Finished");
}

TEST_F(BackupRunTest, TwoRunsInOneSecondGetTwoFolders) {
  const auto items = test::Items({"HKEY_CURRENT_USER"});
  Run(items);
  const BackupRecord second = Run(items);
  // A second run within the same second finds the name taken and appends " (2)".
  EXPECT_EQ(second.restorePointFolder, point_ + " (2)");
  EXPECT_TRUE(f_.tree.Exists(point_ + " (2)\\HKEY_CURRENT_USER.reg"));
  // One log line per run, since each run has one checked root.
  EXPECT_EQ(progress_.log.size(), 2u);
}

TEST_F(BackupRunTest, StopIsSeenBeforeTheNextRow) {
  const auto items = test::Items({"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_USERS"});
  progress_.onStatus = [&](int item, const std::string& status) {
    // Setting stop_ as row 1 reports Done shows where the stop flag is read: row 2 is never
    // selected.
    if (item == 1 && status == "Done") stop_ = true;
  };
  const BackupRecord record = Run(items);
  EXPECT_FALSE(record.completed);
  EXPECT_EQ(f_.FileNames(point_), (Lines{"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg"}));
  EXPECT_EQ(progress_.events.back(), "1: Done");
  // Lines are separated by "\r". Rows the run never reached are listed after "Not backed up:".
  EXPECT_EQ(BackupClosingText(items, record, true),
            "Backup Finished\r\rThe backup was stopped.\rNot backed up: HKEY_USERS");
}

TEST_F(BackupRunTest, AStoppedExportShowsStoppedAndKeepsNoFile) {
  f_.BlockingEditor();
  const auto items = test::Items({"HKEY_CURRENT_USER", "HKEY_USERS"});
  std::thread stopper([&] {
    f_.WaitUntilEditorWrote();
    stop_ = true;
    editor_.End();
  });
  const BackupRecord record = Run(items);
  stopper.join();
  // Ending the editor mid-export marks row 0 Stopped and removes its partial file. Because stop_
  // is already set, row 1 is never selected.
  EXPECT_EQ(progress_.events, (Lines{"select 0", "0: Running", "0: Stopped"}));
  EXPECT_EQ(f_.FileNames(point_), Lines{});
  EXPECT_EQ(BackupClosingText(items, record, true),
            "Backup Finished\r\rThe backup was stopped.\rNot backed up: HKEY_CURRENT_USER, "
            "HKEY_USERS");
}

TEST_F(BackupRunTest, FailedRootsAreCountedAndNamed) {
  // HKEY_DYN_DATA opens nothing on an NT system: its export fails.
  const auto items = test::Items({"HKEY_CURRENT_USER", "HKEY_DYN_DATA", "HKEY_USERS"});
  const BackupRecord record = Run(items);
  EXPECT_TRUE(record.completed);
  // Three events per row: "select 0", "0: Running" and "0: Done" take indices 0 to 2, so index 5
  // is row 1's result.
  EXPECT_EQ(progress_.events[5], "1: Failed");
  // The failure count and each failed root's name are appended after a blank line.
  EXPECT_EQ(BackupClosingText(items, record, false),
            "Backup Finished\r\r1 root key failed: HKEY_DYN_DATA");
}

TEST_F(BackupRunTest, NoRestorePointFolderEndsTheRunWithNothingExported) {
  const auto items = test::Items({"HKEY_CURRENT_USER"});
  BackupRecord record(items.size());
  RunBackup("C:\\Missing\\B", items, stop_, editor_, progress_, record);
  EXPECT_FALSE(record.completed);
  // The run ends before any row is selected, because the restore-point folder cannot be created.
  EXPECT_TRUE(progress_.events.empty());
  EXPECT_EQ(BackupClosingText(items, record, false),
            "Backup Finished\r\rThe backup ended early: no restore-point folder can be created in "
            "\"C:\\Missing\\B\".\rNot backed up: HKEY_CURRENT_USER");
}

}  // namespace
}  // namespace qv

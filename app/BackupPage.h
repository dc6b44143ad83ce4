#pragma once
// The Backup page of the main window: the root-key list with its check
// marks and statuses, the progress log, Start and Stop. A run exports the
// checked root keys on the worker component bmdBackupRegistry into a new
// restore-point folder of the backup folder. It takes the folder, the rows
// and their check marks when it starts and reports to those rows; while it
// runs, the list is disabled and no other long operation starts.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LongOperations.h"
#include "app/RunReports.h"
#include "backup/RegistryBackup.h"
#include "threads/BMDThread.h"
#include "ui/ListView.h"
#include "ui/StdControls.h"

namespace qv {

class Form;

class BackupPage {
 public:
  // form: the main window (its caption shows each export's command line);
  // page: the tab sheet the controls are placed on.
  BackupPage(Form& form, Control& page, LongOperations& operations);
  // Asks a running backup to stop; the export under way finishes, and the
  // worker is waited for before the controls it reports to go.
  ~BackupPage();

  GroupBox grbBackupItems;
  ListView lvBackupItems;
  GroupBox grbProgress;
  Memo BackupMemo;
  Button btnStartBackup;
  Button btnStopBackup;

  // The backup folder text (the User Settings dialog's box); the stored
  // setting until the main window sets it.
  std::function<std::string()> BackupFolderText;

  // One checked row per root key of the platform, statuses empty.
  void BuildRootKeyList();
  // The page is shown: the backup folder is created when it is missing.
  void PageShown();
  void btnStartBackupClick();
  void btnStopBackupClick();

  // The window closes: the run stops before its next root key.
  void StopForClose() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }
  bool BackupRunning() const { return backupRunning_; }
  // The last run's restore-point folder ("" when none was made) and whether
  // every checked root key was exported; meaningful once it has ended.
  std::string LastRestorePointFolder() const;
  bool LastRunSucceeded() const;

 private:
  struct Run {
    Run(TakenRows rows, std::string folder)
        : taken(std::move(rows)), backupFolder(std::move(folder)), record(taken.items.size()) {}
    TakenRows taken;
    std::string backupFolder;
    BackupRecord record;
    WaitedProcess editor;
    bool stoppedByUser = false;
  };
  void LayOut();
  void EnableStart(LongOperation running);
  void BackupStart();
  void BackupExecute(TBMDExecuteThread& worker);
  void BackupTerminate();

  Form& form_;
  LongOperations& operations_;
  std::atomic<bool> stopRequested_{false};
  bool backupRunning_ = false;
  std::unique_ptr<Run> run_;  // the current or last run; the worker reads it
  std::optional<LongOperations::Run> operation_;

 public:
  // Destroyed first, while the controls and the run it reports to exist.
  TBMDThread bmdBackupRegistry;

 private:
  // Last: the page stops following the operations before anything goes.
  LongOperations::Subscription subscription_;
};

}  // namespace qv

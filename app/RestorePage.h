#pragma once
// The Restore page of the main window: the restore points of the backup
// folder (oldest first, the newest selected), the branch files of the chosen
// one with their check marks and progress, Start, Stop and Delete. A run
// requests a system restore point, then imports the checked branches on the
// worker component bmdRestore. It takes the folder, the restore point, the
// rows and their check marks when it starts and reports to those rows; while
// it runs, the lists and Delete are disabled and the page is not rebuilt.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/LongOperations.h"
#include "backup/SystemRestore.h"
#include "app/RunReports.h"
#include "backup/RegistryRestore.h"
#include "threads/BMDThread.h"
#include "ui/ListView.h"
#include "ui/StdControls.h"

namespace qv {

class Form;

class RestorePage {
 public:
  // form: the main window (the owner of the system restore point program);
  // page: the tab sheet the controls are placed on.
  RestorePage(Form& form, Control& page, LongOperations& operations);
  // Asks a running restore to stop before its next branch; the import under
  // way is never killed, and the worker is waited for before the controls
  // it reports to go.
  ~RestorePage();

  GroupBox grbRestorePoint;
  ListBox lbRestorePoint;
  GroupBox grbRestoreItems;
  ListView lvRestoreItems;
  Button btnRestoreStart;
  Button btnRestoreStop;
  Button btnDeleteRestore;

  // The backup folder text (the User Settings dialog's box); the stored
  // setting until the main window sets it.
  std::function<std::string()> BackupFolderText;
  // Requests a system restore point and returns when that has ended. When
  // System Restore exists and made none, the restore goes on and says so at
  // its end.
  std::function<SystemRestoreOutcome()> RequestSystemRestorePoint;

  // The page is shown: the restore-point list is built again (not while a
  // restore runs) and its newest entry chosen.
  void PageShown();
  void lbRestorePointClick();
  void btnRestoreStartClick();
  void btnRestoreStopClick();
  void btnDeleteRestoreClick();

  // The window closes: the run stops before its next branch, also when the
  // window closed while the system restore point was awaited.
  void StopForClose() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }
  bool RestoreRunning() const { return restoreRunning_; }
  // Whether the last run imported every checked branch; meaningful once it
  // has ended.
  bool LastRunSucceeded() const;

 private:
  struct Run {
    Run(RestoreInput in, std::vector<ListItem*> taken)
        : input(std::move(in)), rows(std::move(taken)), record(input.items.size()) {}
    RestoreInput input;
    std::vector<ListItem*> rows;
    RunRecord record;
    WaitedProcess editor;  // never ended: an import is not killed
    bool stoppedByUser = false;
    bool noSystemRestorePoint = false;
  };
  void LayOut();
  void EnableControls();
  void RestoreStart();
  void RestoreExecute(TBMDExecuteThread& worker);
  void RestoreTerminate();

  Form& form_;
  LongOperations& operations_;
  std::string restoreFolder_;
  std::atomic<bool> stopRequested_{true};
  bool restoreRunning_ = false;  // cleared by Stop, while the worker finishes
  bool runActive_ = false;       // from the run's start until its end
  std::unique_ptr<Run> run_;  // the current or last run; the worker reads it
  std::optional<LongOperations::Run> operation_;

 public:
  // Destroyed first, while the controls and the run it reports to exist.
  TBMDThread bmdRestore;

 private:
  // Last: the page stops following the operations before anything goes.
  LongOperations::Subscription subscription_;
};

}  // namespace qv

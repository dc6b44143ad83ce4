/*
 * Runs a registry backup as a long operation in three steps on bmdBackupRegistry. BackupStart
 * checks the folder and takes the checked rows into a Run. BackupExecute exports them on the
 * worker through RunBackup, reporting to those rows and the memo. BackupTerminate restores the
 * controls, releases the operation and shows the closing text. run_ is shared with the worker, and
 * stopRequested_ is atomic because the UI thread sets it while the worker reads it; the
 * LongOperations subscription keeps Start disabled while another kind of operation runs.
 */
#include "app/BackupPage.h"

#include <stdexcept>

#include "app/AdministratorRestart.h"
#include "platform/Platform.h"
#include "settings/BackupFolders.h"
#include "ui/Application.h"
#include "ui/Form.h"

namespace qv {

namespace {
constexpr int kStatusSubItem = 0;

// The backup folder, created when missing (one level: its parent must exist).
void RequireBackupFolder(const std::string& folder) {
  // An empty folder is rejected before EnsureBackupFolder is asked; both failures throw, so
  // PageShown and BackupStart stop before they change anything.
  if (folder.empty()) throw std::runtime_error("No backup folder is set");
  if (!EnsureBackupFolder(folder))
    throw std::runtime_error("The backup folder \"" + folder + "\" cannot be created");
}
}  // namespace

BackupPage::BackupPage(Form& form, Control& page, LongOperations& operations)
    : grbBackupItems(&page, "grbBackupItems"),
      lvBackupItems(&grbBackupItems, "lvBackupItems"),
      grbProgress(&page, "grbProgress"),
      BackupMemo(&grbProgress, "BackupMemo"),
      btnStartBackup(&page, "btnStartBackup"),
      btnStopBackup(&page, "btnStopBackup"),
      BackupFolderText(StoredBackupFolder),
      form_(form),
      operations_(operations),
      bmdBackupRegistry(&page, "bmdBackupRegistry") {
  grbBackupItems.SetCaption("Backup Items");
  grbProgress.SetCaption("Progress");
  lvBackupItems.SetCheckBoxes(true);
  lvBackupItems.SetRowSelect(true);
  lvBackupItems.SetReadOnly(true);
  lvBackupItems.SetMultiSelect(false);
  lvBackupItems.AddColumn("Root Key", 300);
  lvBackupItems.AddColumn("Status", 135);
  BackupMemo.SetReadOnly(true);
  btnStartBackup.SetCaption(kStartBackupCaption);
  btnStopBackup.SetCaption(kStopBackupCaption);
  btnStopBackup.SetEnabled(false);
  btnStartBackup.OnClick = [this] { btnStartBackupClick(); };
  btnStopBackup.OnClick = [this] { btnStopBackupClick(); };
  bmdBackupRegistry.OnStart = [this](TBMDThread*, TBMDExecuteThread*, void*&) { BackupStart(); };
  bmdBackupRegistry.OnExecute = [this](TBMDThread*, TBMDExecuteThread* worker, void*&) {
    BackupExecute(*worker);
  };
  bmdBackupRegistry.OnTerminate = [this](TBMDThread*, TBMDExecuteThread*, void*&) {
    BackupTerminate();
  };
  // Called after every begin and end of any long operation, including this page's own.
  subscription_ = operations_.Subscribe([this](LongOperation running) { EnableStart(running); });
  LayOut();
}

// Only sets the flag, before any member is destroyed, so an export loop sees the stop when it next
// checks.
BackupPage::~BackupPage() { StopForClose(); }

void BackupPage::LayOut() {
  grbBackupItems.SetBounds(4, 0, 455, 150);
  lvBackupItems.SetBounds(8, 16, 439, 126);
  grbProgress.SetBounds(4, 152, 455, 140);
  BackupMemo.SetBounds(8, 16, 439, 116);
  btnStartBackup.SetBounds(4, 298, 105, 25);
  btnStopBackup.SetBounds(117, 298, 105, 25);
}

void BackupPage::EnableStart(LongOperation running) {
  // Backup counts as free because a running backup holds the operation itself; backupRunning_ then
  // keeps Start disabled. Example: a running Scan disables Start; None enables it unless
  // backupRunning_ is still true.
  const bool free = running == LongOperation::None || running == LongOperation::Backup;
  btnStartBackup.SetEnabled(free && !backupRunning_);
}

void BackupPage::BuildRootKeyList() {
  lvBackupItems.Clear();
  // The root keys depend on the platform version, so the list is rebuilt from them; each row
  // starts checked with an empty status.
  for (const std::string& root : BackupRootKeys(Platform::Files().QueryVersion())) {
    ListItem& row = lvBackupItems.Add(root);
    row.SetSubItem(kStatusSubItem, "");
    row.SetChecked(true);
  }
}

void BackupPage::PageShown() { RequireBackupFolder(BackupFolderText()); }

void BackupPage::btnStartBackupClick() {
  // operation_ keeps the long operation until BackupTerminate resets it.
  StartAsOperation(operations_, LongOperation::Backup, operation_, bmdBackupRegistry);
}

// On the UI thread. Everything that can fail comes before the first change,
// so a failed start leaves the page as it was.
void BackupPage::BackupStart() {
  const std::string folder = BackupFolderText();
  // Checked again because the folder text or the folder itself may have changed since the page was
  // shown.
  RequireBackupFolder(folder);
  // Built completely before run_ is replaced, so a throw here leaves the last run's record for
  // LastRestorePointFolder and LastRunSucceeded.
  auto run = std::make_unique<Run>(TakeRows(lvBackupItems), folder);
  for (ListItem* row : run->taken.rows) row->SetSubItem(kStatusSubItem, "");
  btnStartBackup.SetEnabled(false);
  btnStopBackup.SetEnabled(true);
  lvBackupItems.SetEnabled(false);
  // Cleared here because BackupTerminate and StopForClose leave it set.
  stopRequested_ = false;
  backupRunning_ = true;
  BackupMemo.Append(kBackupStartedLine);
  run_ = std::move(run);
}

// On the worker. An error ends the run; the record keeps what was done.
void BackupPage::BackupExecute(TBMDExecuteThread& worker) {
  Run& run = *run_;
  // Progress goes to the rows taken at the start, not to whatever the list shows now.
  QueuedRunProgress progress(worker, run.taken.rows, kStatusSubItem, &BackupMemo, &form_);
  try {
    RunBackup(run.backupFolder, run.taken.items, stopRequested_, run.editor, progress, run.record);
  } catch (const std::exception& error) {
    // Errors are caught into the record, where BackupClosingText finds them; nothing propagates
    // out of the worker.
    run.record.error = error.what();
  } catch (...) {
    run.record.error = "an unknown error";
  }
}

void BackupPage::BackupTerminate() {
  // Left set until the next BackupStart clears it.
  stopRequested_ = true;
  backupRunning_ = false;
  btnStopBackup.SetEnabled(false);
  lvBackupItems.SetEnabled(true);
  BackupMemo.Append(kBackupFinishedText);
  // Ends the long operation; the subscription's EnableStart then sees None with backupRunning_
  // false and enables Start again.
  operation_.reset();
  // Offers elevation only when a failed name lies under a machine-wide root; "Backup" brings the
  // restarted instance back to this page.
  ShowFailureOfferingElevation(BackupClosingText(run_->taken.items, run_->record, run_->stoppedByUser),
                               MessageKind::Information,
                               FailedOnMachineKey(run_->taken.items, run_->record), "Backup");
}

void BackupPage::btnStopBackupClick() {
  if (!backupRunning_) return;
  // The pointer is kept so that, after the question, a run that ended and a newer run started
  // meanwhile can both be told apart from this one.
  Run* run = run_.get();
  Application& app = Application::Current();
  if (app.MessageBox(kStopBackupQuestion, app.Title(), MessageKind::Confirmation,
                     MessageButtons::YesNo) != MessageAnswer::Yes)
    return;
  if (!backupRunning_ || run_.get() != run) return;  // it ended while the question was shown
  // Start is enabled before the worker ends, but operation_ still holds the long operation until
  // BackupTerminate resets it.
  btnStartBackup.SetEnabled(true);
  btnStopBackup.SetEnabled(false);
  stopRequested_ = true;
  backupRunning_ = false;
  run->stoppedByUser = true;
  // Only the registry editor this run started: not the user's, not a restore's.
  run->editor.End();
}

std::string BackupPage::LastRestorePointFolder() const {
  return run_ ? run_->record.restorePointFolder : "";
}

bool BackupPage::LastRunSucceeded() const {
  // True only for a completed run with an empty shortfall; a run that exported every checked root
  // but one gives false.
  return run_ && run_->record.completed && ShortfallOf(run_->taken.items, run_->record).Empty();
}

}  // namespace qv

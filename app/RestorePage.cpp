/*
 * Lays out the Restore page and runs a restore on bmdRestore in three stages. RestoreStart, on the
 * UI thread, takes the rows and requests a system restore point. RestoreExecute imports on the
 * worker. RestoreTerminate reports and releases the long operation. runActive_ spans start to end
 * and locks the inputs, while restoreRunning_ drops at a user stop; stopRequested_ is shared with
 * the worker.
 */
#include "app/RestorePage.h"

#include "app/AdministratorRestart.h"
#include "backup/uDeleteFolder.h"
#include "platform/files/Folders.h"
#include "settings/BackupFolders.h"
#include "ui/Application.h"
#include "ui/Form.h"

namespace qv {

namespace {
constexpr int kProgressSubItem = 0;
}  // namespace

RestorePage::RestorePage(Form& form, Control& page, LongOperations& operations)
    : grbRestorePoint(&page, "grbRestorePoint"),
      lbRestorePoint(&grbRestorePoint, "lbRestorePoint"),
      grbRestoreItems(&page, "grbRestoreItems"),
      lvRestoreItems(&grbRestoreItems, "lvRestoreItems"),
      btnRestoreStart(&page, "btnRestoreStart"),
      btnRestoreStop(&page, "btnRestoreStop"),
      btnDeleteRestore(&page, "btnDeleteRestore"),
      BackupFolderText(StoredBackupFolder),
      form_(form),
      operations_(operations),
      bmdRestore(&page, "bmdRestore") {
  grbRestorePoint.SetCaption("Select restore point");
  grbRestoreItems.SetCaption("Select Registry branches to restore");
  lvRestoreItems.SetCheckBoxes(true);
  lvRestoreItems.SetRowSelect(true);
  lvRestoreItems.SetReadOnly(true);
  lvRestoreItems.SetMultiSelect(false);
  lvRestoreItems.AddColumn("Branch", 170);
  lvRestoreItems.AddColumn("Progress", 90);
  btnRestoreStart.SetCaption(kStartRestoreCaption);
  btnRestoreStop.SetCaption(kStopRestoreCaption);
  btnDeleteRestore.SetCaption(kDeleteRestoreCaption);
  btnRestoreStart.SetEnabled(false);
  btnRestoreStop.SetEnabled(false);
  lbRestorePoint.OnClick = [this] { lbRestorePointClick(); };
  btnRestoreStart.OnClick = [this] { btnRestoreStartClick(); };
  btnRestoreStop.OnClick = [this] { btnRestoreStopClick(); };
  btnDeleteRestore.OnClick = [this] { btnDeleteRestoreClick(); };
  bmdRestore.OnStart = [this](TBMDThread*, TBMDExecuteThread*, void*&) { RestoreStart(); };
  bmdRestore.OnExecute = [this](TBMDThread*, TBMDExecuteThread* worker, void*&) {
    RestoreExecute(*worker);
  };
  bmdRestore.OnTerminate = [this](TBMDThread*, TBMDExecuteThread*, void*&) { RestoreTerminate(); };
  // Any change reported by the operations makes the buttons be evaluated again.
  subscription_ = operations_.Subscribe([this](LongOperation) { EnableControls(); });
  LayOut();
}

// The flag is raised in the destructor body, before any member is destroyed, so the worker is
// already told to stop when bmdRestore goes.
RestorePage::~RestorePage() { StopForClose(); }

void RestorePage::LayOut() {
  grbRestorePoint.SetBounds(4, 0, 170, 292);
  lbRestorePoint.SetBounds(8, 16, 154, 268);
  grbRestoreItems.SetBounds(178, 0, 281, 292);
  lvRestoreItems.SetBounds(8, 16, 265, 268);
  btnRestoreStart.SetBounds(4, 298, 105, 25);
  btnRestoreStop.SetBounds(117, 298, 105, 25);
  // Delete's right edge, 354 + 105 = 459, lines up with the right group box's 178 + 281.
  btnDeleteRestore.SetBounds(354, 298, 105, 25);
}

// Start needs a restore point to choose from and no long operation running;
// while a run goes on its inputs stay as they were taken.
void RestorePage::EnableControls() {
  const bool othersIdle = operations_.Running() == LongOperation::None;
  btnRestoreStart.SetEnabled(!runActive_ && othersIdle && lbRestorePoint.Count() > 0);
  btnRestoreStop.SetEnabled(restoreRunning_);
  btnDeleteRestore.SetEnabled(!runActive_);
  lbRestorePoint.SetEnabled(!runActive_);
  lvRestoreItems.SetEnabled(!runActive_);
}

void RestorePage::PageShown() {
  // A run holds pointers to the current rows, so the lists are not rebuilt while one is active.
  if (runActive_) return;
  lbRestorePoint.Clear();
  restoreFolder_ = BackupFolderText();
  for (const std::string& name : ListRestorePoints(restoreFolder_)) lbRestorePoint.Add(name);
  if (lbRestorePoint.Count() > 0) {
    // The last entry is chosen and its branches loaded at once, so Start needs no extra click.
    lbRestorePoint.SetItemIndex(lbRestorePoint.Count() - 1);
    lbRestorePointClick();
  }
  EnableControls();
}

void RestorePage::lbRestorePointClick() {
  if (runActive_) return;
  if (lbRestorePoint.ItemIndex() >= 0) {
    lvRestoreItems.BeginUpdate();
    lvRestoreItems.Clear();
    for (const std::string& branch :
         RestorePointBranches(restoreFolder_, lbRestorePoint.SelectedText())) {
      ListItem& row = lvRestoreItems.Add(branch);
      row.SetSubItem(kProgressSubItem, "");
      row.SetChecked(true);
    }
    lvRestoreItems.EndUpdate();
  }
  EnableControls();
}

void RestorePage::btnRestoreStartClick() {
  Application& app = Application::Current();
  if (lbRestorePoint.ItemIndex() < 0) {
    app.MessageBox(kChooseRestorePointText, app.Title(), MessageKind::Error, MessageButtons::Ok);
    return;
  }
  // StartAsOperation does nothing when the worker still runs or another long operation holds the
  // slot.
  StartAsOperation(operations_, LongOperation::Restore, operation_, bmdRestore);
}

// On the UI thread: the inputs are taken before the system restore point is
// requested, since messages run while it is awaited.
void RestorePage::RestoreStart() {
  TakenRows taken = TakeRows(lvRestoreItems);
  // Replacing run_ drops the previous run's record, which LastRunSucceeded read until now.
  run_ = std::make_unique<Run>(
      RestoreInput{restoreFolder_, lbRestorePoint.SelectedText(), std::move(taken.items)},
      std::move(taken.rows));
  for (ListItem* row : run_->rows) row->SetSubItem(kProgressSubItem, "");
  // Lowered only here and raised again in RestoreTerminate, so the flag is false only while a run
  // may import.
  stopRequested_ = false;
  restoreRunning_ = true;
  // Flags and buttons change before the request, because messages keep being handled while it is
  // awaited.
  runActive_ = true;
  EnableControls();
  // The restore goes on whatever became of the system restore point.
  try {
    run_->noSystemRestorePoint =
        RequestSystemRestorePoint && RequestSystemRestorePoint() == SystemRestoreOutcome::NotMade;
  } catch (const std::exception&) {
    // A failed request is treated like one that made no restore point: the import still runs and
    // the end report says so.
    run_->noSystemRestorePoint = true;
  }
  // The program ends (the window was closed while the request was awaited,
  // which already asked the run to stop): nothing is imported.
  if (Application::Current().Terminated()) stopRequested_ = true;
}

// On the worker. An error ends the run; the record keeps what was done.
void RestorePage::RestoreExecute(TBMDExecuteThread& worker) {
  Run& run = *run_;
  QueuedRunProgress progress(worker, run.rows, kProgressSubItem, nullptr, nullptr);
  try {
    RunRestore(run.input, stopRequested_, run.editor, progress, run.record);
  } catch (const std::exception& error) {
    // The error is kept in the record, so RestoreTerminate reports it together with what was
    // imported.
    run.record.error = error.what();
  } catch (...) {
    run.record.error = "an unknown error";
  }
}

void RestorePage::RestoreTerminate() {
  stopRequested_ = true;
  restoreRunning_ = false;
  runActive_ = false;
  // Releasing the held operation frees the slot before EnableControls, so other pages' buttons can
  // be enabled again.
  operation_.reset();
  EnableControls();
  std::string text = RestoreClosingText(run_->input.items, run_->record, run_->stoppedByUser);
  // The report is the summary, two carriage returns, then the notice that no system restore point
  // was made.
  if (run_->noSystemRestorePoint) text += std::string("\r\r") + kNoSystemRestorePointText;
  // Elevation is offered when FailedOnMachineKey finds a failure; a restart reopens this page.
  ShowFailureOfferingElevation(text, MessageKind::Information, FailedOnMachineKey(run_->input.items, run_->record),
                               "Restore");
}

// Ends the run before its next branch; the import under way finishes.
void RestorePage::btnRestoreStopClick() {
  if (!restoreRunning_) return;
  stopRequested_ = true;
  // Stop is disabled at once, while runActive_ keeps the lists locked until RestoreTerminate.
  restoreRunning_ = false;
  run_->stoppedByUser = true;
  EnableControls();
}

void RestorePage::btnDeleteRestoreClick() {
  if (runActive_ || lbRestorePoint.ItemIndex() < 0) return;
  const std::string name = lbRestorePoint.SelectedText();
  Application& app = Application::Current();
  if (app.MessageBox("Would you like to delete the restore point \"" + name + "\" ?", app.Title(),
                     MessageKind::Confirmation, MessageButtons::YesNo) != MessageAnswer::Yes)
    return;
  // The list may have been rebuilt while the question was open, so the name is looked up again
  // rather than trusting the old index.
  if (runActive_ || lbRestorePoint.IndexOf(name) < 0) return;  // changed while asked
  if (!ShellDeleteFolder(WithTrailingBackslash(restoreFolder_) + name)) {
    app.MessageBox("The restore point \"" + name + "\" could not be deleted.", app.Title(),
                   MessageKind::Error, MessageButtons::Ok);
    return;
  }
  lbRestorePoint.Delete(lbRestorePoint.IndexOf(name));
  EnableControls();
}

bool RestorePage::LastRunSucceeded() const {
  // False before any run, when the record is not marked completed, or when ShortfallOf finds
  // anything missing.
  return run_ && run_->record.completed && ShortfallOf(run_->input.items, run_->record).Empty();
}

}  // namespace qv

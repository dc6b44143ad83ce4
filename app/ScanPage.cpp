/*
 * Builds the Scan page's controls and fills the category list from the Custom Scan values in the
 * current user's registry. A scan runs in the UI thread: each checked category's routine is called
 * in list order, with messages processed after each one, so Stop Scan can set the form's stop flag
 * between categories. Findings reach the results list through AddFinding, which may untick ones
 * kept from the list being replaced. A scan and a repair each hold a LongOperations run for the
 * length of their click handler. EnableControls, reached through the subscription, switches Start
 * Scan, Repair and the category list on and off as runs begin and end.
 */
#include "app/ScanPage.h"

#include "app/AdministratorRestart.h"
#include "platform/registry/uRegistry.h"
#include "scan/IgnoreList.h"
#include "scan/Repair.h"
#include "scan/ScanLog.h"
#include "scan/ScanText.h"
#include "settings/SettingsKeys.h"
#include "ui/Application.h"

namespace qv {

namespace {
// The sixth image that DrawScanImages adds (indices start at 0); every category row uses it.
constexpr int kCategoryImageIndex = 5;

// The scan image list: small coloured squares drawn here, one per state
// (the finding icon at its fixed index).
void DrawScanImages(ImageList& images) {
  // Seven colours make seven images at indices 0 to 6, in this order, so inserting a colour shifts
  // which image kCategoryImageIndex picks.
  const Color colours[] = {0xFF4A7EBB, 0xFF4A7EBB, 0xFF4A7EBB, 0xFF4A7EBB, 0xFF4A7EBB,
                           0xFF2E8B57, 0xFFD9534F};
  for (Color colour : colours) {
    Bitmap image(16, 16, 0);
    // A 10x10 square from (3,3), with a 12x12 frame from (2,2) just around it; the outer pixels
    // stay as the bitmap was created.
    image.FillRect(3, 3, 10, 10, colour);
    image.FrameRect(2, 2, 12, 12, 0xFF303030);
    images.Add(image);
  }
}

// What makes two findings the same for the user's check mark.
std::vector<std::string> FindingIdentity(const std::string& category, const std::string& location,
                                         const std::string& value, const std::string& cause) {
  // These four strings, in this order, are keptUnticked_'s key; std::set compares the vectors
  // element by element, so a finding matches only when category, location, value and cause are all
  // equal, whatever its priority.
  return {category, location, value, cause};
}

// Clears what an earlier scan wrote in a category row, so a category the new scan skips shows an
// empty status and 0 errors.
void ResetRow(ListItem& row) {
  row.SetSubItem(kScanningSubItem, "");
  row.SetSubItem(kErrorsSubItem, "0");
  row.SetSubItem(kStatusSubItem, "");
}
}  // namespace

ScanPage::ScanPage(TRoutinedForm& form, Control& page, LongOperations& operations)
    : grbScanItems(&page, "grbScanItems"),
      lvScanRegItems(&grbScanItems, "lvScanRegItems"),
      grbScanResult(&page, "grbScanResult"),
      lvScanResult(&grbScanResult, "lvScanResult"),
      btnStartScan(&page, "btnStartScan"),
      btnStopScan(&page, "btnStopScan"),
      btnRepair(&page, "btnRepair"),
      btnCheckAll(&page, "btnCheckAll"),
      form_(form),
      operations_(operations) {
  DrawScanImages(imlRegScan);
  grbScanItems.SetCaption("Scanning Items");
  grbScanResult.SetCaption("Scanning Result");
  for (ListView* list : {&lvScanRegItems, &lvScanResult}) {
    list->SetCheckBoxes(true);
    list->SetRowSelect(true);
    list->SetReadOnly(true);
    list->SetSmallImages(&imlRegScan);
  }
  lvScanRegItems.SetMultiSelect(false);
  lvScanRegItems.AddColumn("Scanning Subject Name", 190);
  lvScanRegItems.AddColumn("Currently Scanning", 193);
  lvScanRegItems.AddColumn("Errors", 70, Alignment::Right);
  lvScanRegItems.AddColumn("Status", 65, Alignment::Right);
  lvScanRegItems.SetSortedByCaption(true);
  lvScanResult.AddColumn("Scanning Subject Name", 150);
  lvScanResult.AddColumn("Location", 100);
  lvScanResult.AddColumn("Value", 100);
  lvScanResult.AddColumn("Cause", 79);
  lvScanResult.AddColumn("Priority", 80, Alignment::Right);

  btnStartScan.SetCaption(std::string(kStartScanCaption));
  btnStopScan.SetCaption(std::string(kStopScanCaption));
  btnStopScan.SetEnabled(false);
  btnRepair.SetCaption(std::string(kRepairCaption));
  btnRepair.SetEnabled(false);
  btnCheckAll.SetCaption(std::string(kUnCheckAllCaption));
  btnStartScan.OnClick = [this] { btnStartScanClick(); };
  btnStopScan.OnClick = [this] { btnStopScanClick(); };
  btnRepair.OnClick = [this] { btnRepairClick(); };
  btnCheckAll.OnClick = [this] { btnCheckAllClick(); };
  // Keeps Start Scan, Repair and the category list in step with whichever long operation runs,
  // including ones begun elsewhere.
  subscription_ = operations_.Subscribe([this](LongOperation running) { EnableControls(running); });
  LayOut();
}

void ScanPage::EnableControls(LongOperation running) {
  const bool free = running == LongOperation::None;
  btnStartScan.SetEnabled(free);
  // Repair needs both no running operation and at least one finding; the category list stays
  // usable during a scan and is disabled only during a repair.
  btnRepair.SetEnabled(free && lvScanResult.Count() > 0);
  lvScanRegItems.SetEnabled(running != LongOperation::Repair);
}

void ScanPage::LayOut() {
  grbScanItems.SetBounds(4, 0, 455, 150);
  lvScanRegItems.SetBounds(8, 16, 439, 126);
  grbScanResult.SetBounds(4, 152, 455, 140);
  lvScanResult.SetBounds(8, 16, 439, 116);
  btnStartScan.SetBounds(4, 298, 105, 25);
  btnStopScan.SetBounds(117, 298, 105, 25);
  btnRepair.SetBounds(230, 298, 105, 25);
  btnCheckAll.SetBounds(343, 298, 116, 25);
}

// Also sets the form's stop flag, so a scan loop still running stops before its next category.
void ScanPage::ResetScanState() {
  ScanRunning = false;
  form_.StopRequested = true;
}

void ScanPage::BuildCategoryList() {
  // Rebuilt from scratch each time; the routine pointer stored as each row's data is what
  // btnStartScanClick later runs.
  lvScanRegItems.Clear();
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  accessor.Open(kCustomScanKey, true);
  std::vector<std::string> names;
  accessor.ValueNames(names);
  for (const std::string& name : names) {
    TRoutine* routine = FindRoutineByName(name);
    if (routine == nullptr) continue;  // written by hand: no category of that name
    ListItem& row = lvScanRegItems.Add(name);
    row.SetSubItem(kScanningSubItem, routine->Description());
    row.SetSubItem(kErrorsSubItem, "0");
    row.SetSubItem(kStatusSubItem, "");
    row.SetImageIndex(kCategoryImageIndex);
    row.SetData(routine);
    try {
      // The check mark is the value's flag, so the values that list the categories also hold the
      // user's choices.
      row.SetChecked(accessor.ReadFlag(name));
    } catch (const RegistryError& error) {
      // The category stays listed, unchecked, and the rest of the list is built.
      row.SetChecked(false);
      Application::Current().ShowError(error.what());
    }
  }
}

TRoutinedForm* ScanPage::OwningRoutinedForm() const {
  // Starts at the list's parent and climbs Parent() links until one is a TRoutinedForm; when none
  // is found, RunRoutine leaves the routine's Form as it was.
  for (Control* owner = lvScanRegItems.Parent(); owner != nullptr; owner = owner->Parent())
    if (auto* form = dynamic_cast<TRoutinedForm*>(owner)) return form;
  return nullptr;
}

void ScanPage::RunRoutine(TRoutine& routine, ListItem& scanRow) {
  if (TRoutinedForm* form = OwningRoutinedForm()) routine.Form = form;
  // The row shows the scanning status while Scan runs; if the routine leaves that status unchanged
  // it becomes done afterwards, and any status the routine wrote itself is kept.
  scanRow.SetSubItem(kStatusSubItem, std::string(kStatusScanning));
  // Each run counts errors from zero, matching the Errors column reset to 0 before the scan.
  routine.ErrorCount = 0;
  routine.Scan(scanRow);
  if (scanRow.SubItem(kStatusSubItem) == kStatusScanning)
    scanRow.SetSubItem(kStatusSubItem, std::string(kStatusDone));
}

void ScanPage::btnStartScanClick() {
  // The run is held until this handler returns, so EndScan's message box appears while the scan
  // still counts as running; while another operation runs, the click does nothing.
  const auto run = operations_.TryBegin(LongOperation::Scan);
  if (!run) return;
  const IgnoreListCache ignoreList;
  Application& app = Application::Current();
  for (ListItem& row : lvScanRegItems) ResetRow(row);
  btnStopScan.SetEnabled(true);
  ScanRunning = true;
  // Cleared here and set again by Stop Scan or ResetScanState; it is tested before each category.
  form_.StopRequested = false;
  lvScanResult.Clear();
  const int count = lvScanRegItems.Count();
  // The list can change while messages are processed between categories, so the index is bounded
  // by both the count at the start and the current count; when rows disappear the loop ends early
  // instead of indexing past the end.
  for (int i = 0; i < count && i < lvScanRegItems.Count(); ++i) {
    if (form_.StopRequested) break;
    ListItem& row = lvScanRegItems.Item(i);
    // Selecting the row shows the user which category is being scanned.
    lvScanRegItems.SetItemIndex(i);
    auto* routine = row.DataAs<TRoutine>();
    // Unchecked rows and rows without a routine are skipped but still process messages below.
    if (row.Checked() && routine != nullptr) {
      try {
        RunRoutine(*routine, row);
      } catch (const std::exception& error) {
        // One broken category must not end the scan nor leave Start Scan disabled.
        row.SetSubItem(kStatusSubItem, std::string(kStatusError));
        app.ShowError(row.Caption() + ": " + error.what());
      }
    }
    // Lets the UI repaint and Stop Scan's click run; the stop it sets is seen at the top of the
    // next iteration.
    app.ProcessMessages();
  }
  EndScan();
}

void ScanPage::StartScanKeepingClearedMarks() {
  // Taken from the findings list before the new scan clears it, and only from its unticked rows.
  keptUnticked_.clear();
  for (ListItem& row : lvScanResult) {
    if (!row.Checked()) {
      keptUnticked_.insert(FindingIdentity(row.Caption(), row.SubItem(kLocationSubItem), row.SubItem(kValueSubItem),
                                           row.SubItem(kCauseSubItem)));
    }
  }
  // Clears the set when this function leaves, even when btnStartScanClick throws, so no later scan
  // unticks findings from this set.
  struct Forget {
    std::set<std::vector<std::string>>& kept;
    ~Forget() { kept.clear(); }
  } forget{keptUnticked_};
  btnStartScanClick();
}

// Start Scan and Repair come back when the scan's operation ends, after the
// finished message.
void ScanPage::EndScan() {
  Application& app = Application::Current();
  try {
    // The log receives the number of findings in the results list.
    WriteScanLog(lvScanResult.Count());
  } catch (const std::exception& error) {
    // A log that cannot be written is reported; the scan still ends normally.
    app.ShowError(error.what());
  }
  // Modal, and shown while the scan's run is still held, so Start Scan stays disabled until it is
  // closed.
  app.MessageBox(std::string(kScanFinishedText), app.Title(), MessageKind::Information,
                 MessageButtons::Ok);
  btnStopScan.SetEnabled(false);
}

void ScanPage::btnStopScanClick() {
  // Does nothing when no scan is running or it was already stopped, so a second click does not ask
  // again.
  if (!ScanRunning) return;
  Application& app = Application::Current();
  if (app.MessageBox(std::string(kStopConfirmText), app.Title(), MessageKind::Confirmation,
                     MessageButtons::YesNo) != MessageAnswer::Yes)
    return;
  // Both flags are set, but the scan loop reads only the form's stop flag.
  ScanRunning = false;
  form_.StopRequested = true;
  // Start Scan comes back when the stopped scan has ended.
  btnStopScan.SetEnabled(false);
}

void ScanPage::btnCheckAllClick() {
  // The caption tells the direction of this click: when it reads Check All, every finding is
  // checked and the caption becomes UnCheck All, and the other way round.
  const bool check = btnCheckAll.Caption() == kCheckAllCaption;
  btnCheckAll.SetCaption(std::string(check ? kUnCheckAllCaption : kCheckAllCaption));
  // The update bracket around the loop makes the list redraw once, not per row.
  lvScanResult.BeginUpdate();
  for (ListItem& row : lvScanResult) row.SetChecked(check);
  lvScanResult.EndUpdate();
}

void ScanPage::btnRepairClick() {
  const auto run = operations_.TryBegin(LongOperation::Repair);
  if (!run) return;
  // Values, taken before anything else can run: the restore point's wait and
  // the Fix operations' message boxes let messages through.
  const std::vector<Finding> findings = CheckedFindings(lvScanResult);
  // With nothing checked it returns before any restore point or undo file, and the run is released
  // on return.
  if (findings.empty()) return;
  Application& app = Application::Current();
  // True only when a restore point was requested, a callback is wired and it reports anything but
  // Made; with no callback, no warning is added.
  const bool noRestorePoint = RestorePointRequested() && OnRequestRestorePoint &&
                              OnRequestRestorePoint() != SystemRestoreOutcome::Made;
  std::string undoFile;
  try {
    // If the undo file cannot be prepared, nothing is repaired and an error box ends the click.
    undoFile = PrepareUndoFile();
  } catch (const std::exception& error) {
    app.MessageBox("Nothing was repaired. " + std::string(error.what()), app.Title(),
                   MessageKind::Error, MessageButtons::Ok);
    return;
  }
  const RepairReport report = RepairFindings(findings, undoFile);
  // Only rows reported as repaired leave the list, so failed findings stay for another attempt.
  RemoveRepairedRows(lvScanResult, report.repaired);
  const std::string summary = RepairSummary(report);
  // With no restore point, its warning comes first, two carriage returns before the summary, and
  // the kind becomes Warning; report.rightsMissing is passed on for the offer of elevation.
  ShowFailureOfferingElevation(noRestorePoint ? std::string(kNoSystemRestorePointText) + "\r\r" + summary : summary,
                               noRestorePoint ? MessageKind::Warning : MessageKind::Information,
                               report.rightsMissing, "Scan");
}

void ScanPage::AddFinding(const std::string& category, const std::string& location,
                          const std::string& value, const std::string& cause,
                          const std::string& priority, std::int32_t& errorCount,
                          ListItem& scanRow) {
  RecordFinding(lvScanResult, category, location, value, cause, priority, errorCount, scanRow);
  // The emptiness test skips the lookup for ordinary scans; a match unticks the findings list's
  // last row, after RecordFinding.
  if (!keptUnticked_.empty() && keptUnticked_.count(FindingIdentity(category, location, value, cause)) != 0) {
    lvScanResult.Item(lvScanResult.Count() - 1).SetChecked(false);
  }
}

}  // namespace qv

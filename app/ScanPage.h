#pragma once
// The Scan page of the main window: the category list with its check marks,
// the scan run over the checked categories, the findings list, Stop Scan,
// Check All / UnCheck All and Repair. The page's controls live on the page
// control the main window gives it; the main window forwards AddFinding here.
// A scan and a repair are long operations of the main window: each begins
// only when no other one runs, and while one runs Start Scan and Repair are
// disabled (during a repair the category list too).
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/LongOperations.h"
#include "backup/SystemRestore.h"
#include "scan/Routines.h"
#include "ui/Graphics.h"
#include "ui/ListView.h"
#include "ui/StdControls.h"

namespace qv {

class ScanPage {
 public:
  // page: the tab sheet (or panel) the controls are placed on; form: the
  // window that receives findings and carries the stop flag; operations:
  // the window's long operations.
  ScanPage(TRoutinedForm& form, Control& page, LongOperations& operations);

  // The controls, named as the window's components.
  GroupBox grbScanItems;
  ListView lvScanRegItems;
  GroupBox grbScanResult;
  ListView lvScanResult;
  Button btnStartScan;
  Button btnStopScan;
  Button btnRepair;
  Button btnCheckAll;
  ImageList imlRegScan{16, 16};

  // A scan was started and not stopped by the user.
  bool ScanRunning = false;

  // Asks for a system restore point before a repair, when "Create SRP" is
  // set. Unless one was made, the repair goes on with a warning: the user
  // asked for one.
  std::function<SystemRestoreOutcome()> OnRequestRestorePoint;

  // ScanRunning false, stop flag set.
  void ResetScanState();
  // One row per Custom Scan value that names a category, kept sorted.
  void BuildCategoryList();
  // Does nothing while another long operation (a scan too) runs.
  void btnStartScanClick();
  // A scan that the schedule starts: findings the same as ones the user
  // unticked in the list it replaces (category, location, value and cause)
  // come back unticked, so a repair never deletes what the user kept.
  void StartScanKeepingClearedMarks();
  void RunRoutine(TRoutine& routine, ListItem& scanRow);
  void btnStopScanClick();
  void btnCheckAllClick();
  // Takes the checked findings as they are at the press, then asks for the
  // restore point and repairs them. Does nothing while another long
  // operation runs.
  void btnRepairClick();
  // The main window's AddFinding.
  void AddFinding(const std::string& category, const std::string& location,
                  const std::string& value, const std::string& cause,
                  const std::string& priority, std::int32_t& errorCount, ListItem& scanRow);

 private:
  void LayOut();
  // The first TRoutinedForm up the ownership chain of the scan list.
  TRoutinedForm* OwningRoutinedForm() const;
  void EndScan();
  // Start Scan, Repair and the category list as the running operation allows.
  void EnableControls(LongOperation running);

  TRoutinedForm& form_;
  // Findings to add unticked (StartScanKeepingClearedMarks).
  std::set<std::vector<std::string>> keptUnticked_;
  LongOperations& operations_;
  LongOperations::Subscription subscription_;  // last: gone before the controls
};

}  // namespace qv

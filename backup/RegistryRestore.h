#pragma once
// The restore: the checked branch files of one restore point imported back
// by the registry editor, row by row with a stop check before each row.
// Every restore point is listed alike, the repair's undo folders too (their
// Repair.reg is the branch "Repair").
#include <atomic>
#include <string>
#include <vector>

#include "backup/BranchRun.h"

namespace qv {

inline constexpr const char* kStartRestoreCaption = "&Start Restore";
inline constexpr const char* kStopRestoreCaption = "&Stop Restore";
inline constexpr const char* kDeleteRestoreCaption = "Delete";
inline constexpr const char* kRowPleaseWait = "Please wait...";
inline constexpr const char* kRestoreSucceededText = "The restore has been completed successfully!";
inline constexpr const char* kChooseRestorePointText = "Please choose a restore point";

// The branch rows of a restore point: for every entry of its folder that is
// no folder, the name up to its last "." (a name without one whole), in
// the file system's order. Empty when it cannot be listed.
std::vector<std::string> RestorePointBranches(const std::string& restoreFolder,
                                              const std::string& restorePoint);

// restoreFolder + "\" + restorePoint + "\" + branch + ".reg".
std::string BranchFilePath(const std::string& restoreFolder, const std::string& restorePoint,
                           const std::string& branch);

// What a restore takes when it starts and keeps for its whole length.
struct RestoreInput {
  std::string restoreFolder;
  std::string restorePoint;
  std::vector<RunItem> items;
};

// The run, on the calling (worker) thread. stop is read before each row.
void RunRestore(const RestoreInput& input, const std::atomic<bool>& stop, WaitedProcess& editor,
                RunProgress& progress, RunRecord& record);

// kRestoreSucceededText when every checked branch was imported; otherwise
// why it ended early and the branches that failed or were not restored.
std::string RestoreClosingText(const std::vector<RunItem>& items, const RunRecord& record,
                               bool stopped);

}  // namespace qv

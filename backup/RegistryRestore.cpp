/*
 * Lists a restore point's branch files and imports the checked ones back. RestorePointBranches
 * yields the row names, and BranchFilePath rebuilds each file path from a name. RunRestore imports
 * row by row through RunRow, and RestoreClosingText summarises the RunRecord. Names round-trip to
 * files only by way of the ".reg" extension.
 */
#include "backup/RegistryRestore.h"

#include "platform/files/Folders.h"
#include "platform/Platform.h"

namespace qv {

std::vector<std::string> RestorePointBranches(const std::string& restoreFolder,
                                              const std::string& restorePoint) {
  std::vector<std::string> branches;
  // WithTrailingBackslash lets the join hold whether or not the restore folder ends in a
  // backslash.
  const std::string folder = WithTrailingBackslash(restoreFolder) + restorePoint;
  for (const DirectoryEntry& entry : Platform::Files().ListDirectory(folder)) {
    if (entry.isDirectory) continue;
    // The last dot splits: "HKEY_USERS.reg" gives "HKEY_USERS" and "a.b.reg" gives "a.b". Other
    // extensions are dropped too, yet BranchFilePath always adds ".reg".
    const std::size_t dot = entry.name.rfind('.');
    branches.push_back(dot == std::string::npos ? entry.name : entry.name.substr(0, dot));
  }
  return branches;
}

std::string BranchFilePath(const std::string& restoreFolder, const std::string& restorePoint,
                           const std::string& branch) {
  return WithTrailingBackslash(restoreFolder) + restorePoint + "\\" + branch + ".reg";
}

void RunRestore(const RestoreInput& input, const std::atomic<bool>& stop, WaitedProcess& editor,
                RunProgress& progress, RunRecord& record) {
  for (std::size_t i = 0; i < input.items.size(); ++i) {
    // As in the backup, a stop leaves completed false and rows not yet reached without an outcome.
    if (stop) return;
    const int item = static_cast<int>(i);
    progress.SelectItem(item);
    const RunItem& branch = input.items[i];
    if (!branch.checked) continue;
    progress.SetStatus(item, kRowPleaseWait);
    RunRow(item, progress, record, [&] {
      return ImportRegistryFile(BranchFilePath(input.restoreFolder, input.restorePoint, branch.name),
                                editor);
    });
  }
  record.completed = true;
}

std::string RestoreClosingText(const std::vector<RunItem>& items, const RunRecord& record,
                               bool stopped) {
  const RunShortfall shortfall = ShortfallOf(items, record);
  // Success needs a completed run with every checked row Done. For example, stopping after two of
  // four checked rows lists the other two under "Not restored:".
  if (record.completed && shortfall.Empty()) return kRestoreSucceededText;
  std::string text = "The restore has not been completed.\r";
  if (!record.error.empty())
    text += "\rThe restore ended early: " + record.error + ".";
  else if (stopped && !record.completed)
    text += "\rThe restore was stopped.";
  if (!shortfall.failed.empty()) text += "\rFailed: " + JoinNames(shortfall.failed);
  if (!shortfall.notHandled.empty()) text += "\rNot restored: " + JoinNames(shortfall.notHandled);
  return text;
}

}  // namespace qv

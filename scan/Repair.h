#pragma once
// The repair behind the Repair button: the undo file first, then each checked
// finding handed to the Fix of the routine that reported it, in list order.
// Keys a routine stands on are never deleted; an error of one Fix is counted
// and the repair goes on with the next finding.
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ListView;

struct RepairReport {
  int repaired = 0;
  // "category: location" of findings skipped because their repair would have
  // deleted a protected key.
  std::vector<std::string> protectedFindings;
  // Each distinct error text with the number of findings it ended.
  std::vector<std::pair<std::string, int>> errors;
  // The undo file could not be kept up to date: the repair stopped there.
  bool undoFailed = false;
  std::string undoFile;
};

// Creates a new restore-point folder in the backup folder (the folder itself
// is created when missing; its parent must exist) and writes an empty undo
// file "Repair.reg" there. Returns the file's path, or throws
// std::runtime_error saying why it cannot.
std::string PrepareUndoFile();

// Repairs the checked rows of findings, removing each repaired row.
RepairReport RepairFindings(ListView& findings, const std::string& undoFile);

// The closing message of a repair.
std::string RepairSummary(const RepairReport& report);

// Whether the "Create SRP" setting asks for a system restore point.
bool RestorePointRequested();

}  // namespace qv

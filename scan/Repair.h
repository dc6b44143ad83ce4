#pragma once
// The repair behind the Repair button. It works on findings taken as values
// when Repair is pressed, never on the rows of the findings list, which a
// message box of a Fix (it pumps messages) must not be able to pull from
// under it. The undo file comes first; then each finding goes to the Fix of
// the routine that reported it, in list order, with a row of the repair's own
// that holds the finding's texts. A finding counts as repaired only when what
// it names (its key, its value, its file) is gone after its Fix. Keys a
// routine stands on are never deleted; an error raised by one Fix is counted
// and the repair goes on with the next finding; an undo file that cannot be
// written stops the repair before anything more is deleted.
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ListView;
struct Finding;  // scan/Routines.h

struct RepairReport {
  // The findings whose key, value or file is gone, in the order repaired.
  std::vector<Finding> repaired;
  // Findings handed in and not repaired, whatever the reason (those below,
  // and those the repair did not reach after it stopped).
  int notRepaired = 0;
  // "category: location" of findings skipped because their repair would have
  // deleted a protected key.
  std::vector<std::string> protectedFindings;
  // "category: location" of findings whose Fix ended without an error while
  // what they name is still there (a deletion the system refused).
  std::vector<std::string> stillPresent;
  // Each distinct error text with the number of findings it ended.
  std::vector<std::pair<std::string, int>> errors;
  // Set when the undo file could not be written: the finding it stopped at
  // ("category: location") and the error's text. Nothing of that finding,
  // nor of any after it, was deleted.
  std::string undoStoppedAt;
  std::string undoError;
  std::string undoFile;
  // A finding was left because its key cannot be written: the user lacks
  // the rights (a machine-wide key without administrator rights).
  bool rightsMissing = false;
};

// Creates a new restore-point folder in the backup folder (the folder itself
// is created when missing; its parent must exist) and writes an empty undo
// file "Repair.reg" there. Returns the file's path, or throws
// std::runtime_error saying why it cannot (UndoFileError for the file).
std::string PrepareUndoFile();

// Writes an empty undo file (a .reg file that brings nothing back) at path, a
// Windows path; raises UndoFileError when it cannot.
void StartUndoFile(const std::string& path);

// The rows of the findings list whose check mark is set, in list order.
std::vector<Finding> CheckedFindings(const ListView& findings);

// Repairs the findings, recording every deletion in undoFile.
RepairReport RepairFindings(const std::vector<Finding>& findings, const std::string& undoFile);

// Deletes one row of the findings list for each repaired finding: the first
// row left with the same texts and routine.
void RemoveRepairedRows(ListView& findings, const std::vector<Finding>& repaired);

// The closing message of a repair.
std::string RepairSummary(const RepairReport& report);

// Whether the "Create SRP" setting asks for a system restore point.
bool RestorePointRequested();

}  // namespace qv

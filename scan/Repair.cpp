/*
 * Repairs the findings a user checked and reports the outcome. The expected order is
 * CheckedFindings, then PrepareUndoFile (which creates a dated restore-point folder and starts the
 * undo file), then RepairFindings and RemoveRepairedRows, and last RepairSummary. RepairFindings
 * routes the platform's registry service through an UndoRecorder on the undo file and installs a
 * deletion guard that refuses protected keys. It then gives each finding's Fix a private list row
 * built from the finding. RepairOne records each finding's target before its Fix and checks it
 * after, so a finding counts as repaired only when its target is seen to be gone.
 */
#include "scan/Repair.h"

#include <stdexcept>

#include "platform/locale/DateTimeText.h"
#include "platform/files/Folders.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "scan/FindingTarget.h"
#include "scan/FixArguments.h"
#include "scan/ProtectedKeys.h"
#include "scan/Routines.h"
#include "scan/UndoRecorder.h"
#include "settings/BackupFolders.h"
#include "settings/SettingsKeys.h"
#include "ui/ListView.h"

namespace qv {

namespace {

constexpr std::string_view kUndoFileName = "Repair.reg";

// Errors are grouped by their exact text: two findings failing with the same message give one
// entry with a count of 2.
void CountError(RepairReport& report, const std::string& text) {
  for (auto& [known, count] : report.errors) {
    if (known == text) {
      ++count;
      return;
    }
  }
  report.errors.emplace_back(text, 1);
}

// A finding that names a file (a shortcut) has no root word: its routine's Fix
// reads only the location, and the registry arguments name a root that holds
// none of the program's keys.
FixArguments ArgumentsFor(const std::string& location) {
  if (auto arguments = FixArgumentsOf(location)) return *arguments;
  // A DynData root stands for the missing root word here; the location itself still reaches the
  // Fix unchanged.
  return FixArguments{RootKey::DynData, ParentKeyOfLocation(location) + "\\",
                      LastKeyComponent(location)};
}

// The row a Fix reads the finding's columns from.
ListItem& AddRowOf(ListView& rows, const Finding& finding) {
  // The row lives in RepairFindings' private ListView, not in the user's list, so a Fix that edits
  // its row leaves the shown findings untouched.
  ListItem& row = rows.Add(finding.category);
  row.SetSubItem(kLocationSubItem, finding.location);
  row.SetSubItem(kValueSubItem, finding.value);
  row.SetSubItem(kCauseSubItem, finding.cause);
  row.SetSubItem(kPrioritySubItem, finding.priority);
  row.SetChecked(true);
  // The row carries the finding's routine as its data, as a row in the findings list does.
  row.SetData(finding.routine);
  return row;
}

bool SameFinding(const Finding& finding, const ListItem& row) {
  const Finding listed = FindingOfRow(row);
  return listed.category == finding.category && listed.location == finding.location &&
         listed.value == finding.value && listed.cause == finding.cause &&
         listed.priority == finding.priority && listed.routine == finding.routine;
}

// A finding not repaired because its key cannot be written.
void NoteRefusedKey(const FixArguments& arguments, RepairReport& report) {
  // The write test runs only until the first refused key is found; after that, rightsMissing stays
  // set and no more keys are probed.
  if (!report.rightsMissing && KeyWriteRefused(arguments.rootKey, arguments.keyPath))
    report.rightsMissing = true;
}

// Runs one finding's Fix and files the outcome in the report.
void RepairOne(const Finding& finding, ListItem& row, RepairReport& report) {
  const std::string label = finding.category + ": " + finding.location;
  if (finding.routine == nullptr) {
    CountError(report, "no routine repairs this category");
    return;
  }
  // Decided before the Fix, from what is there now.
  const FindingTarget target = TargetOf(finding);
  // The arguments are worked out before the Fix because NoteRefusedKey uses them after it.
  const FixArguments arguments = ArgumentsFor(finding.location);
  // The deletion guard stops any key deletion a protected key would suffer,
  // whichever routine's repair attempts it.
  try {
    finding.routine->Fix(row, finding.location, arguments.rootKey, arguments.keyPath,
                         arguments.name);
  } catch (const UndoFileError& error) {
    // An undo-file failure ends the whole run: RepairFindings checks undoError before each finding
    // and stops once it is set.
    report.undoStoppedAt = label;
    report.undoError = error.what();
    return;
  } catch (const ProtectedKeyError&) {
    // Raised when the deletion guard refuses a key, so the finding goes to its own list instead of
    // the error counts.
    report.protectedFindings.push_back(label);
    return;
  } catch (const std::exception& error) {
    CountError(report, error.what());
    NoteRefusedKey(arguments, report);
    return;
  }
  // A Fix that returns without raising is not taken at its word; the target recorded before the
  // Fix decides the outcome.
  if (StillPresent(target)) {
    report.stillPresent.push_back(label);
    NoteRefusedKey(arguments, report);
  } else {
    report.repaired.push_back(finding);
  }
}

std::string Plural(int count, const char* one, const char* many) {
  // For example, Plural(1, "finding was repaired.", "findings were repaired.") gives "1 finding
  // was repaired.".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string CountLine(const RepairReport& report) {
  const int repaired = static_cast<int>(report.repaired.size());
  if (report.notRepaired == 0)
    return Plural(repaired, "finding was repaired.", "findings were repaired.");
  // With 3 repaired and 1 not, this gives "3 findings were repaired, 1 was not.".
  return Plural(repaired, "finding was repaired, ", "findings were repaired, ") +
         std::to_string(report.notRepaired) + (report.notRepaired == 1 ? " was not." : " were not.");
}

void AppendList(std::string& text, const char* heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  // Lines are joined with "\r", and a blank line goes before each heading.
  text += std::string("\r\r") + heading;
  for (const std::string& line : lines) text += "\r" + line;
}

}  // namespace

bool RestorePointRequested() {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  // A missing settings key or a missing flag value means no restore point was requested.
  if (!accessor.Open(kGeneralKey, false) || !accessor.HasValue(kCreateSrpValue)) return false;
  return accessor.ReadFlag(kCreateSrpValue);
}

std::string PrepareUndoFile() {
  const std::string backupFolder = StoredBackupFolder();
  // Each failure raises runtime_error with a message meant for the user, so the caller can show it
  // and stop before any repair starts.
  if (backupFolder.empty()) throw std::runtime_error("No backup folder is set.");
  if (!EnsureBackupFolder(backupFolder))
    throw std::runtime_error("The backup folder \"" + backupFolder + "\" cannot be created.");
  // The folder is made from the current locale time, so each repair gets its own folder for its
  // undo file.
  const auto folder = CreateRestorePointFolder(backupFolder, Platform::LocaleServices().Now());
  if (!folder)
    throw std::runtime_error("No restore-point folder can be created in \"" + backupFolder + "\".");
  const std::string path = *folder + "\\" + std::string(kUndoFileName);
  // The undo file is written once before any Fix runs, so a file that cannot be written stops the
  // repair before anything is deleted.
  StartUndoFile(path);
  return path;
}

void StartUndoFile(const std::string& path) {
  UndoRecorder recorder(Platform::Registry(), path);
  // The recorder is local, so it writes only the file's opening content; RepairFindings later
  // reopens the same path.
  if (!recorder.WriteUndoFile()) throw UndoFileError(path, recorder.WriteError());
}

std::vector<Finding> CheckedFindings(const ListView& findings) {
  std::vector<Finding> checked;
  // Only checked rows are turned back into findings, in the list's order.
  for (ListItem& row : findings)
    if (row.Checked()) checked.push_back(FindingOfRow(row));
  return checked;
}

RepairReport RepairFindings(const std::vector<Finding>& findings, const std::string& undoFile) {
  RepairReport report;
  report.undoFile = undoFile;
  UndoRecorder recorder(Platform::Registry(), undoFile);
  PlatformServices services = Platform::Services();
  // Every registry call made through Platform during the repair now reaches the recorder, and
  // ScopedPlatform restores the previous services when this function returns.
  services.registry = &recorder;
  ScopedPlatform platform(services);
  // The predicate returns false for protected keys, which makes a deletion of such a key fail with
  // ProtectedKeyError.
  ScopedKeyDeletionGuard guard(
      [](RootKey root, const std::string& path) { return !IsProtectedKey(root, path); });

  ListView rows(nullptr, "repairRows");
  for (const Finding& finding : findings) {
    // Findings after an undo-file error are not attempted, and they are counted in notRepaired.
    if (!report.undoError.empty()) break;
    RepairOne(finding, AddRowOf(rows, finding), report);
  }
  // notRepaired covers protected findings, findings still present, errors, findings without a
  // routine, and findings skipped after an undo-file error.
  report.notRepaired = static_cast<int>(findings.size() - report.repaired.size());
  return report;
}

void RemoveRepairedRows(ListView& findings, const std::vector<Finding>& repaired) {
  findings.BeginUpdate();
  for (const Finding& finding : repaired) {
    for (ListItem& row : findings) {
      // All six columns and the routine must match, so an edited row is left in place.
      if (!SameFinding(finding, row)) continue;
      // After deleting, the loop breaks rather than continuing over the changed list; each
      // repaired finding removes at most one row, so duplicate rows are removed one per repaired
      // copy.
      findings.Delete(row);
      break;
    }
  }
  findings.EndUpdate();
}

std::string RepairSummary(const RepairReport& report) {
  std::string text = CountLine(report);
  // The undo-file failure comes first, because it explains why later findings were not attempted.
  if (!report.undoError.empty())
    text += "\r\rThe repair stopped at " + report.undoStoppedAt + ":\r" + report.undoError +
            "\rNothing was deleted that the undo file does not bring back.";
  AppendList(text,
             "Not repaired, because the repair would delete a key that a whole category "
             "stands on:",
             report.protectedFindings);
  AppendList(text, "Not repaired, because it is still there after its repair:",
             report.stillPresent);
  if (!report.errors.empty()) {
    text += "\r\rNot repaired because of an error:";
    for (const auto& [error, count] : report.errors)
      text += "\r" + error + " (" + Plural(count, "finding)", "findings)");
  }
  // The undo file's path is shown in every summary, whatever the outcome.
  text += "\r\rThe undo file is " + report.undoFile;
  return text;
}

}  // namespace qv

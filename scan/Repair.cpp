#include "scan/Repair.h"

#include <stdexcept>

#include "platform/locale/DateTimeText.h"
#include "platform/files/Folders.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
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
  return FixArguments{RootKey::DynData, ParentKeyOfLocation(location) + "\\",
                      LastKeyComponent(location)};
}

// Runs one finding's Fix; true when it was repaired.
bool RepairOne(ListItem& row, RepairReport& report) {
  const Finding finding = FindingOfRow(row);
  const std::string label = finding.category + ": " + finding.location;
  if (finding.routine == nullptr) return false;
  const FixArguments arguments = ArgumentsFor(finding.location);
  // The deletion guard stops any key deletion a protected key would suffer,
  // whichever routine's repair attempts it.
  try {
    finding.routine->Fix(row, finding.location, arguments.rootKey, arguments.keyPath,
                         arguments.name);
    return true;
  } catch (const ProtectedKeyError&) {
    report.protectedFindings.push_back(label);
  } catch (const std::exception& error) {
    CountError(report, error.what());
  }
  return false;
}

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool RestorePointRequested() {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  if (!accessor.Open(kGeneralKey, false) || !accessor.HasValue(kCreateSrpValue)) return false;
  return accessor.ReadFlag(kCreateSrpValue);
}

std::string PrepareUndoFile() {
  const std::string backupFolder = StoredBackupFolder();
  if (backupFolder.empty()) throw std::runtime_error("no backup folder is set");
  if (!EnsureBackupFolder(backupFolder))
    throw std::runtime_error("the backup folder \"" + backupFolder + "\" cannot be created");
  const auto folder = CreateRestorePointFolder(backupFolder, Platform::LocaleServices().Now());
  if (!folder)
    throw std::runtime_error("no restore-point folder can be created in \"" + backupFolder + "\"");
  const std::string path = *folder + "\\" + std::string(kUndoFileName);
  UndoRecorder recorder(Platform::Registry(), path);
  if (!recorder.WriteUndoFile())
    throw std::runtime_error("the file \"" + path + "\" cannot be written");
  return path;
}

RepairReport RepairFindings(ListView& findings, const std::string& undoFile) {
  RepairReport report;
  report.undoFile = undoFile;
  UndoRecorder recorder(Platform::Registry(), undoFile);
  PlatformServices services = Platform::Services();
  services.registry = &recorder;
  ScopedPlatform platform(services);
  ScopedKeyDeletionGuard guard(
      [](RootKey root, const std::string& path) { return !IsProtectedKey(root, path); });

  std::vector<ListItem*> checked;
  for (ListItem& row : findings)
    if (row.Checked()) checked.push_back(&row);
  std::vector<ListItem*> repaired;
  for (ListItem* row : checked) {
    const bool done = RepairOne(*row, report);
    if (recorder.Failed()) {
      report.undoFailed = true;
      break;
    }
    if (done) repaired.push_back(row);
  }
  findings.BeginUpdate();
  for (ListItem* row : repaired) findings.Delete(*row);
  findings.EndUpdate();
  report.repaired = static_cast<int>(repaired.size());
  return report;
}

std::string RepairSummary(const RepairReport& report) {
  std::string text = Plural(report.repaired, "finding was repaired.", "findings were repaired.");
  if (report.undoFailed)
    text += "\rThe repair stopped: the undo file could not be written any more.";
  if (!report.protectedFindings.empty()) {
    text += "\r\rNot repaired, because the repair would delete a key that a whole category "
            "stands on:";
    for (const std::string& finding : report.protectedFindings) text += "\r" + finding;
  }
  if (!report.errors.empty()) {
    text += "\r\rNot repaired because of an error:";
    for (const auto& [error, count] : report.errors)
      text += "\r" + error + " (" + Plural(count, "finding)", "findings)");
  }
  text += "\r\rThe undo file is " + report.undoFile;
  return text;
}

}  // namespace qv

/*
 * Runs the registry backup on a worker thread. RunBackup creates a restore-point folder named by
 * the current time, then exports each checked root key through RunRow into a BackupRecord.
 * BackupClosingText turns that record into the closing message. Which root keys are offered
 * depends on the platform id of the version record.
 */
#include "backup/RegistryBackup.h"

#include "platform/Platform.h"
#include "settings/BackupFolders.h"

namespace qv {

namespace {
constexpr std::uint32_t kPlatformWindows9x = 1;
constexpr std::uint32_t kPlatformNt = 2;

std::string RootKeyCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " root key" : " root keys");
}
}  // namespace

std::vector<std::string> BackupRootKeys(const std::optional<VersionRecord>& version) {
  std::vector<std::string> roots = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                    "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
  // No version means no rows. Platform 1 adds HKEY_DYN_DATA to the five shared roots, and any id
  // other than 1 or 2 also yields no rows.
  if (!version) return {};
  if (version->platformId == kPlatformWindows9x) roots.push_back("HKEY_DYN_DATA");
  else if (version->platformId != kPlatformNt) return {};
  return roots;
}

void RunBackup(const std::string& backupFolder, const std::vector<RunItem>& items,
               const std::atomic<bool>& stop, WaitedProcess& editor, RunProgress& progress,
               BackupRecord& record) {
  const auto folder = CreateRestorePointFolder(backupFolder, Platform::LocaleServices().Now());
  // Without a folder nothing is exported and completed stays false, so the closing text reports
  // this error.
  if (!folder) {
    record.error = "no restore-point folder can be created in \"" + backupFolder + "\"";
    return;
  }
  record.restorePointFolder = *folder;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A stop leaves completed false, and rows not yet reached keep an empty outcome, so they count
    // as not backed up.
    if (stop) return;
    const int item = static_cast<int>(i);
    // Every row is selected, checked or not, so the selection moves through the whole list; only
    // checked rows get a status and an export.
    progress.SelectItem(item);
    if (!items[i].checked) continue;
    progress.SetStatus(item, kRowRunning);
    progress.Log(kBackingUpPrefix + items[i].name);
    RunRow(item, progress, record, [&] {
      // Each export targets <folder>\<root name>, for example ...\HKEY_USERS, and
      // ExportRegistryBranch adds the ".reg".
      return ExportRegistryBranch(items[i].name, *folder + "\\" + items[i].name, editor,
                                  [&progress](const std::string& text) { progress.ShowCaption(text); });
    });
  }
  record.completed = true;
}

std::string BackupClosingText(const std::vector<RunItem>& items, const BackupRecord& record,
                              bool stopped) {
  const RunShortfall shortfall = ShortfallOf(items, record);
  std::string text = kBackupFinishedText;
  // Only a completed run with no shortfall gets the bare line. Otherwise details follow, for
  // example "2 root keys failed: HKEY_USERS, HKEY_CURRENT_CONFIG".
  if (record.completed && shortfall.Empty()) return text;
  text += "\r";
  if (!record.error.empty())
    text += "\rThe backup ended early: " + record.error + ".";
  else if (stopped && !record.completed)
    text += "\rThe backup was stopped.";
  if (!shortfall.failed.empty())
    text += "\r" + RootKeyCount(shortfall.failed.size()) + " failed: " + JoinNames(shortfall.failed);
  if (!shortfall.notHandled.empty()) text += "\rNot backed up: " + JoinNames(shortfall.notHandled);
  return text;
}

}  // namespace qv

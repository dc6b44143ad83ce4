#pragma once
// The registry backup: every checked root key exported by the registry
// editor into a new restore-point folder of the backup folder, one
// "<root key>.reg" each, row by row with a stop check before each row.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "backup/BranchRun.h"
#include "platform/Services.h"

namespace qv {

inline constexpr const char* kBackupStartedLine = "Backup Started...";
inline constexpr const char* kBackingUpPrefix = "Backing Up: ";
inline constexpr const char* kBackupFinishedText = "Backup Finished";
inline constexpr const char* kStopBackupQuestion = "Would you like to stop backup ?";
inline constexpr const char* kStartBackupCaption = "&Start Backup";
inline constexpr const char* kStopBackupCaption = "&Stop Backup";
inline constexpr const char* kRowRunning = "Running";

// The root keys the Backup page lists for a version record: five on the NT
// platform (2), six with HKEY_DYN_DATA on the Windows 9x platform (1), none
// for any other or when the version is unknown.
std::vector<std::string> BackupRootKeys(const std::optional<VersionRecord>& version);

struct BackupRecord : RunRecord {
  using RunRecord::RunRecord;
  std::string restorePointFolder;  // "" until it was created
};

// The run, on the calling (worker) thread: the restore-point folder named by
// the time now, then each checked item exported to it. stop is read before
// each row; editor is what Stop ends.
void RunBackup(const std::string& backupFolder, const std::vector<RunItem>& items,
               const std::atomic<bool>& stop, WaitedProcess& editor, RunProgress& progress,
               BackupRecord& record);

// "Backup Finished" when every checked root was exported; otherwise that
// line with why the run ended early, how many roots failed and which were
// not backed up.
std::string BackupClosingText(const std::vector<RunItem>& items, const BackupRecord& record,
                              bool stopped);

}  // namespace qv

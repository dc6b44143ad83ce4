#pragma once
// The backup folder on disk: one restore-point folder per backup or repair,
// named by the local time it was made ("mm-dd-yyyy  hh.mm.ss", two blanks),
// holding one .reg file per exported root key or the repair's Repair.reg.
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace qv {

// The "Backup folder" value of the General settings; "" when there is none.
std::string StoredBackupFolder();

// Creates the backup folder when it is missing: one level, its parent must
// exist. False when the folder does not exist afterwards.
bool EnsureBackupFolder(const std::string& folder);

// Creates a new restore-point folder in backupFolder, named by time, with
// " (2)", " (3)", ... when that name is taken (two runs in one second).
// Its full path, or none when it cannot be created.
std::optional<std::string> CreateRestorePointFolder(const std::string& backupFolder,
                                                    const LocalTime& time);

// Whether a folder text can be listed as the backup folder: a drive or
// network path. An empty or relative text would list the current folder
// (a drive's own folders), not a backup folder.
bool IsListableBackupFolder(const std::string& folder);

// The names of the sub-folders of backupFolder, oldest first by the date and
// time in their names (copies " (2)"... after their original); names that
// are no such time first, in the file system's order. Empty when the folder
// cannot be listed or is not listable.
std::vector<std::string> ListRestorePoints(const std::string& backupFolder);

}  // namespace qv

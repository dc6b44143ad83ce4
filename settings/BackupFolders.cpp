/*
 * Manages the backup folder on disk. It reads the folder's setting, creates the folder and new
 * restore-point folders named by local time, and lists the restore points. To sort them it parses
 * their names back into times. Names that parse into no time are listed first, unsorted.
 */
#include "settings/BackupFolders.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/files/Folders.h"
#include "platform/locale/DateTimeText.h"
#include "platform/Platform.h"
#include "platform/registry/uRegistry.h"
#include "settings/SettingsKeys.h"

namespace qv {

namespace {

// year, month, day, hour, minute, second, copy number (1 for the original).
using RestorePointTime = std::array<int, 7>;

// "mm-dd-yyyy  hh.mm.ss", optionally followed by " (n)".
std::optional<RestorePointTime> TimeOfName(const std::string& name) {
  static constexpr std::string_view kPattern = "00-00-0000  00.00.00";
  if (name.size() < kPattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
    // Each '0' of the pattern must match a digit; every other character must match exactly,
    // including the two blanks.
    if (kPattern[i] == '0' ? !digit : name[i] != kPattern[i]) return std::nullopt;
  }
  const auto number = [&name](std::size_t at, std::size_t length) {
    return std::stoi(name.substr(at, length));
  };
  // Fields are read from fixed offsets (month 0, day 3, year 6, hour 12, minute 15, second 18).
  // They are stored year first, so comparing two arrays orders the names in time.
  RestorePointTime time{number(6, 4), number(0, 2), number(3, 2), number(12, 2),
                        number(15, 2), number(18, 2), 1};
  // Days are checked only against 1 to 31, not against the length of the month.
  if (time[1] < 1 || time[1] > 12 || time[2] < 1 || time[2] > 31 || time[3] > 23 ||
      time[4] > 59 || time[5] > 59)
    return std::nullopt;
  const std::string copy = name.substr(kPattern.size());
  if (copy.empty()) return time;
  // A suffix of 4 to 12 characters leaves 1 to 9 digits, so stoi cannot overflow an int.
  if (copy.size() < 4 || copy.substr(0, 2) != " (" || copy.back() != ')' || copy.size() > 12)
    return std::nullopt;
  const std::string digits = copy.substr(2, copy.size() - 3);
  if (!std::all_of(digits.begin(), digits.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    return std::nullopt;
  time[6] = std::stoi(digits);
  return time;
}

}  // namespace

std::string StoredBackupFolder() {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  // An unopened General key and a missing value both give "".
  if (!accessor.Open(kGeneralKey, false) || !accessor.HasValue(kBackupFolderValue)) return "";
  return accessor.ReadText(kBackupFolderValue);
}

bool EnsureBackupFolder(const std::string& folder) {
  FileSystem& files = Platform::Files();
  // MakeDirectory creates one level only, so a missing parent makes this fail.
  return files.DirectoryExists(folder) || files.MakeDirectory(folder);
}

std::optional<std::string> CreateRestorePointFolder(const std::string& backupFolder,
                                                    const LocalTime& time) {
  FileSystem& files = Platform::Files();
  const std::string base = WithTrailingBackslash(backupFolder) + FileStampText(time);
  std::string folder = base;
  // The bare name is tried first, then " (2)", " (3)", and so on, while any file or folder already
  // has that name.
  for (int copy = 2; files.DirectoryExists(folder) || files.FileExists(folder); ++copy)
    folder = base + " (" + std::to_string(copy) + ")";
  if (!files.MakeDirectory(folder)) return std::nullopt;
  return folder;
}

bool IsListableBackupFolder(const std::string& folder) {
  const bool drivePath = folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
                         folder[1] == ':' && folder[2] == '\\';
  // This accepts a drive root such as "C:\\..." or a network path beginning "\\\\".
  return drivePath || folder.starts_with("\\\\");
}

std::vector<std::string> ListRestorePoints(const std::string& backupFolder) {
  if (!IsListableBackupFolder(backupFolder)) return {};
  std::vector<std::string> undated;
  std::vector<std::pair<RestorePointTime, std::string>> dated;
  for (const DirectoryEntry& entry : Platform::Files().ListDirectory(backupFolder)) {
    if (!entry.isDirectory) continue;
    if (auto time = TimeOfName(entry.name))
      dated.emplace_back(*time, entry.name);
    else
      undated.push_back(entry.name);
  }
  // A stable sort keeps names with equal times in the order they were listed.
  std::stable_sort(dated.begin(), dated.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Dated names are appended after the undated ones, oldest first.
  for (auto& [time, name] : dated) undated.push_back(std::move(name));
  return undated;
}

}  // namespace qv

#include "settings/Settings.h"

#include <algorithm>
#include <array>

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

struct ShellFoldersKey {
  RootKey root;
  std::string_view path;
};

// Read in this order; the first spelling of a folder wins.
constexpr std::array<ShellFoldersKey, 4> kShellFoldersKeys = {{
    {RootKey::LocalMachine, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    {RootKey::LocalMachine,
     "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    {RootKey::CurrentUser, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
    {RootKey::CurrentUser,
     "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"},
}};

constexpr std::string_view kLocalAppDataReference = "%LOCALAPPDATA%";
// A file made and deleted again to learn whether the folder takes new files.
constexpr std::string_view kWriteProbeName = "Quorvane write test.tmp";

bool CanWriteIn(const std::string& folder) {
  FileSystem& files = Platform::Files();
  const std::string probe = folder + std::string(kWriteProbeName);
  if (!files.WriteFile(probe, "")) return false;
  files.RemoveFile(probe);
  return true;
}

std::string TrimTrailingBackslashes(std::string text) {
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

bool IsTextKind(RegistryValueKind kind) {
  return kind == RegistryValueKind::Text || kind == RegistryValueKind::ExpandText;
}

// The folders become value names of the Shortcut key, which compare as
// registry names do.
bool Listed(const std::vector<std::string>& paths, std::string_view path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& listed) { return SameRegistryName(listed, path); });
}

void AddShellFolders(const ShellFoldersKey& key, std::vector<std::string>& paths) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(key.root);
  if (!accessor.Open(key.path, false)) return;
  std::vector<std::string> names;
  accessor.ValueNames(names);
  for (const std::string& name : names) {
    // Only text can name a folder; other kinds are not read as text.
    if (!IsTextKind(accessor.ValueKind(name))) continue;
    const std::string path = accessor.ReadText(name);
    if (IsAbsolutePath(path) && !Listed(paths, path)) paths.push_back(path);
  }
}

// Each step opens its key, creating it; a key that cannot be created ends
// the defaults, as a refused write does.
bool WriteGeneralDefaults(RegistryAccessor& accessor, const std::string& dataFolder) {
  if (!accessor.Open(kGeneralKey, true)) return false;
  accessor.WriteFlag(kCreateSrpValue, false);
  accessor.WriteFlag(kRemoveAutomaticallyValue, false);
  accessor.WriteFlag(kLogScanningValue, true);
  accessor.WriteNumber(kStartupValue, 0);
  accessor.WriteText(kBackupFolderValue, dataFolder + std::string(kDefaultBackupFolderName));
  accessor.WriteText(kLogFolderValue, dataFolder + std::string(kDefaultLogFolderName));
  accessor.Close();
  return true;
}

bool WriteCustomScanDefaults(RegistryAccessor& accessor, const std::vector<std::string>& categories) {
  if (!accessor.Open(kCustomScanKey, true)) return false;
  for (const std::string& category : categories) accessor.WriteFlag(category, true);
  accessor.Close();
  return true;
}

bool WriteShortcutDefaults(RegistryAccessor& accessor) {
  if (!accessor.Open(kShortcutKey, true)) return false;
  for (const std::string& path : ShellFolderPaths()) accessor.WriteFlag(path, true);
  accessor.Close();
  return true;
}

bool CreateIgnoreList(RegistryAccessor& accessor) {
  if (!accessor.Open(kIgnoreListKey, true)) return false;
  accessor.Close();
  return true;
}

}  // namespace

bool IsFirstRun() {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  return !accessor.Open(kSettingsKey, false);
}

void WriteFirstRunDefaults(const std::string& dataFolder,
                           const std::vector<std::string>& categories) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  try {
    if (WriteGeneralDefaults(accessor, dataFolder) && WriteCustomScanDefaults(accessor, categories) &&
        WriteShortcutDefaults(accessor))
      CreateIgnoreList(accessor);
  } catch (const RegistryError&) {
    // The defaults are best effort: the first refusal ends them unreported.
  }
}

std::vector<std::string> ShellFolderPaths() {
  std::vector<std::string> paths;
  for (const ShellFoldersKey& key : kShellFoldersKeys) AddShellFolders(key, paths);
  return paths;
}

void SetAutoStart(bool enabled) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  if (enabled) {
    accessor.Open(kRunKey, true);  // a failed open makes the write raise
    accessor.WriteText(AutoStartValue, AutoStartCommand(Platform::Files().ProgramPath()));
  } else if (accessor.Open(kRunKey, false)) {
    accessor.RemoveValue(AutoStartValue);
  }
}

bool IsAutoStartSet() {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  return accessor.Open(kRunKey, false) && accessor.HasValue(AutoStartValue);
}

std::string AutoStartCommand(std::string_view programPath) {
  return "\"" + std::string(programPath) + "\" " + std::string(kAutoStartSwitch);
}

std::string ProgramFolder() {
  const std::string path = Platform::Files().ProgramPath();
  return path.substr(0, path.rfind('\\') + 1);
}

std::string DefaultDataFolder() {
  const std::string programFolder = ProgramFolder();
  if (CanWriteIn(programFolder)) return programFolder;
  const std::string local = Platform::Files().ExpandEnvironment(kLocalAppDataReference);
  // Unexpanded: a system without that folder (before Windows Vista).
  if (local.empty() || local == kLocalAppDataReference) return programFolder;
  const std::string folder = TrimTrailingBackslashes(local) + "\\" + std::string(kDataFolderName);
  // Made here: the backup and log folders below it are made one level deep.
  if (!Platform::Files().DirectoryExists(folder)) Platform::Files().MakeDirectory(folder);
  return folder + "\\";
}

std::string DefaultBackupFolder() { return DefaultDataFolder() + std::string(kDefaultBackupFolderName); }

std::string DefaultLogFolder() { return DefaultDataFolder() + std::string(kDefaultLogFolderName); }

}  // namespace qv

/*
 * Loads and saves the General, Custom Scan and Shortcut sections of the store, and each call opens
 * its own accessor below the current user's root. Loads open with create set and turn each
 * unreadable value into its default through the try/catch readers below. Saves open without
 * creating and let RegistryError from a write propagate. Shortcut folders go through
 * ReadNamedFlags and WriteNamedFlags, and EnableAutoStartSetting pairs the Run value with the
 * stored startup index.
 */
#include "settings/UserSettings.h"

#include <string_view>

#include "platform/registry/uRegistry.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace qv {
namespace {

// Bounds the stored startup index: any number outside 0..1 reads as 0.
constexpr int kStartupChoices = 2;  // "Disabled", "Enabled"

// Opens a section key of the store, creating it when missing.
bool OpenSection(RegistryAccessor& accessor, std::string_view key, bool create) {
  accessor.SetRoot(RootKey::CurrentUser);
  return accessor.Open(key, create);
}

bool ReadFlagOr(RegistryAccessor& accessor, std::string_view name, bool fallback) {
  try {
    return accessor.ReadFlag(name);
  } catch (const RegistryError&) {
    return fallback;  // missing, or not a number
  }
}

int ReadStartupIndex(RegistryAccessor& accessor) {
  try {
    const int index = accessor.ReadNumber(kStartupValue);
    // For example, a stored 5 or -1 gives 0 (Disabled).
    return index >= 0 && index < kStartupChoices ? index : 0;
  } catch (const RegistryError&) {
    return 0;
  }
}

// The stored text, or nothing when the value is missing or holds no text.
std::optional<std::string> ReadFolder(RegistryAccessor& accessor, std::string_view name) {
  // The kind is checked before reading, so a folder stored as a number reads as not stored rather
  // than being read as text.
  const RegistryValueKind kind = accessor.ValueKind(name);
  if (kind != RegistryValueKind::Text && kind != RegistryValueKind::ExpandText) return std::nullopt;
  try {
    return accessor.ReadText(name);
  } catch (const RegistryError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<GeneralSettings> LoadGeneralSettings() {
  RegistryAccessor accessor(FullAccess);
  // Creating the key here means a first load on an empty store yields all the defaults instead of
  // nullopt.
  if (!OpenSection(accessor, kGeneralKey, true)) return std::nullopt;
  GeneralSettings settings;
  settings.createSrp = ReadFlagOr(accessor, kCreateSrpValue, false);
  settings.logScanning = ReadFlagOr(accessor, kLogScanningValue, true);
  settings.startup = ReadStartupIndex(accessor);
  // The stored flag lets callers tell a missing folder from a stored empty text; both leave the
  // string empty.
  if (std::optional<std::string> folder = ReadFolder(accessor, kBackupFolderValue)) {
    settings.backupFolder = *folder;
    settings.backupFolderStored = true;
  }
  if (std::optional<std::string> folder = ReadFolder(accessor, kLogFolderValue)) {
    settings.logFolder = *folder;
    settings.logFolderStored = true;
  }
  return settings;
}

void SaveGeneralSettings(const GeneralSettings& settings, bool writeBackupFolder, bool writeLogFolder) {
  RegistryAccessor accessor(FullAccess);
  // Opened without create, so if the key has vanished since the load, the store is left untouched.
  if (!OpenSection(accessor, kGeneralKey, false)) return;
  accessor.WriteFlag(kCreateSrpValue, settings.createSrp);
  accessor.WriteFlag(kLogScanningValue, settings.logScanning);
  accessor.WriteNumber(kStartupValue, settings.startup);
  if (writeBackupFolder) accessor.WriteText(kBackupFolderValue, settings.backupFolder);
  if (writeLogFolder) accessor.WriteText(kLogFolderValue, settings.logFolder);
}

std::optional<std::vector<NamedFlag>> LoadCustomScan(const std::vector<std::string>& categories) {
  RegistryAccessor accessor(FullAccess);
  if (!OpenSection(accessor, kCustomScanKey, true)) return std::nullopt;
  std::vector<NamedFlag> flags;
  for (const std::string& category : categories) {
    // Only the names given are read; a stored category missing from the list is ignored, and
    // SaveCustomScan never removes it either.
    flags.push_back({category, ReadFlagOr(accessor, category, true)});
  }
  return flags;
}

void SaveCustomScan(const std::vector<NamedFlag>& categories) {
  RegistryAccessor accessor(FullAccess);
  if (!OpenSection(accessor, kCustomScanKey, false)) return;
  for (const NamedFlag& category : categories) accessor.WriteFlag(category.name, category.checked);
}

std::optional<std::vector<NamedFlag>> LoadShortcutFolders() {
  RegistryAccessor accessor(FullAccess);
  if (!OpenSection(accessor, kShortcutKey, true)) return std::nullopt;
  return ReadNamedFlags(accessor, true);
}

void SaveShortcutFolders(const std::vector<NamedFlag>& folders) {
  RegistryAccessor accessor(FullAccess);
  if (!OpenSection(accessor, kShortcutKey, false)) return;
  WriteNamedFlags(accessor, folders);
}

void EnableAutoStartSetting() {
  // SetAutoStart runs first, so if it raises, no startup index of 1 is stored for an autostart
  // that was not written.
  SetAutoStart(true);
  RegistryAccessor accessor(FullAccess);
  // Unlike SaveGeneralSettings, this opens with create, so the index is stored even when General
  // is missing.
  if (OpenSection(accessor, kGeneralKey, true)) accessor.WriteNumber(kStartupValue, 1);
}

}  // namespace qv

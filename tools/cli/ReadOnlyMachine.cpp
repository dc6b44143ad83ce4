/*
 * Wraps a live registry so that reads go through to it while the settings key lives in a
 * MemoryRegistry copy, filled at construction by exporting the live key as reg text and importing
 * it. Each handle the copy opens is exchanged for one of ours, numbered up from a high start, and
 * settingsHandles_ maps ours to the copy's. Calls that take a handle look it up in that map. Calls
 * that take base and subKey also accept the current-user root with a subKey that names the
 * settings key. Changes outside the copy answer access denied. ReadOnlyFileSystem refuses the five
 * file-system writes and inherits everything else from ForwardingFileSystem.
 */
#include "tools/cli/ReadOnlyMachine.h"

#include <stdexcept>
#include <string>

#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"
#include "settings/SettingsKeys.h"

namespace qv::cli {
namespace {

// Far above the handles Windows gives out, so ours never meet the machine's.
constexpr KeyHandle kFirstSettingsHandle = KeyHandle(1) << (sizeof(KeyHandle) * 8 - 4);

// Strips the leading backslashes of subKey and the one leading backslash of kSettingsKey, so
// "\Software\Quorvane" and "Software\Quorvane\X" both match. The boundary test keeps
// "Software\QuorvaneX" outside.
bool NamesSettingsKey(std::string_view subKey) {
  while (!subKey.empty() && subKey.front() == '\\') subKey.remove_prefix(1);
  std::string_view settings = kSettingsKey;
  settings.remove_prefix(1);  // its leading backslash
  return subKey.size() >= settings.size() &&
         SameTextAsciiCase(subKey.substr(0, settings.size()), settings) &&
         (subKey.size() == settings.size() || subKey[settings.size()] == '\\');
}

}  // namespace

ReadOnlyRegistry::ReadOnlyRegistry(RegistryBackend& live)
    : live_(live), nextHandle_(kFirstSettingsHandle) {
  const std::string key = "HKEY_CURRENT_USER" + std::string(kSettingsKey);
  std::string text;
  try {
    // An invalid_argument from the export is taken to mean the key is absent, and the copy then
    // starts empty.
    text = ExportRegText(live_, {key});
  } catch (const std::invalid_argument&) {
    return;  // no settings yet: the program's first run writes them into the copy
  }
  // The import is outside the try, so its errors are not mistaken for an absent key and leave the
  // constructor.
  ImportRegText(settings_, text, key);
}

// Only copy handles are tracked here; live handles are never closed by this destructor.
ReadOnlyRegistry::~ReadOnlyRegistry() {
  for (const auto& [ours, theirs] : settingsHandles_) settings_.CloseKey(theirs);
}

// Any handle that is not in the map counts as live, whatever its value.
KeyHandle ReadOnlyRegistry::SettingsHandle(KeyHandle key) const {
  const auto found = settingsHandles_.find(key);
  return found == settingsHandles_.end() ? 0 : found->second;
}

// The copy is reached in two ways. Either base is already one of our adopted handles, and then any
// subKey is taken relative to that copy key, or base is the current-user root and subKey names the
// settings key, and then the root handle is passed to the copy unchanged.
KeyHandle ReadOnlyRegistry::SettingsBase(KeyHandle base, std::string_view subKey) const {
  if (const KeyHandle handle = SettingsHandle(base)) return handle;
  if (base == RootHandle(RootKey::CurrentUser) && NamesSettingsKey(subKey)) return base;
  return 0;
}

// Handles count upward from kFirstSettingsHandle and are never reused, even after CloseKey.
KeyHandle ReadOnlyRegistry::Adopt(KeyHandle settingsHandle) {
  const KeyHandle ours = nextHandle_++;
  settingsHandles_[ours] = settingsHandle;
  return ours;
}

// SettingsBase picks both the backend and the base to open from. On success a copy handle is
// adopted and a live handle is returned as it is; on failure *result is left untouched.
std::uint32_t ReadOnlyRegistry::Open(KeyHandle base, std::string_view subKey,
                                     std::uint32_t access, bool asLink, KeyHandle* result) {
  const KeyHandle settingsBase = SettingsBase(base, subKey);
  RegistryBackend& backend = settingsBase == 0 ? live_ : settings_;
  const KeyHandle from = settingsBase == 0 ? base : settingsBase;
  KeyHandle opened = 0;
  const std::uint32_t status = asLink ? backend.OpenLinkKey(from, subKey, access, &opened)
                                      : backend.OpenKey(from, subKey, access, &opened);
  if (status == reg::kSuccess) *result = settingsBase == 0 ? opened : Adopt(opened);
  return status;
}

std::uint32_t ReadOnlyRegistry::OpenKey(KeyHandle base, std::string_view subKey,
                                        std::uint32_t access, KeyHandle* result) {
  return Open(base, subKey, access, false, result);
}

std::uint32_t ReadOnlyRegistry::OpenLinkKey(KeyHandle base, std::string_view subKey,
                                            std::uint32_t access, KeyHandle* result) {
  return Open(base, subKey, access, true, result);
}

std::uint32_t ReadOnlyRegistry::CreateLinkKey(KeyHandle, std::string_view, std::string_view) {
  return reg::kAccessDenied;
}

// Outside the copy this only opens a key that exists. Not-found becomes access denied, so the
// caller sees a refused creation rather than a missing key; every other status, success included,
// passes through.
std::uint32_t ReadOnlyRegistry::CreateKey(KeyHandle base, std::string_view subKey,
                                          std::uint32_t access, KeyHandle* result) {
  const KeyHandle settingsBase = SettingsBase(base, subKey);
  if (settingsBase == 0) {
    const std::uint32_t status = live_.OpenKey(base, subKey, access, result);
    return status == reg::kFileNotFound ? reg::kAccessDenied : status;
  }
  KeyHandle created = 0;
  const std::uint32_t status = settings_.CreateKey(settingsBase, subKey, access, &created);
  if (status == reg::kSuccess) *result = Adopt(created);
  return status;
}

// A handle that is not in the map is closed in the live registry. A copy handle is closed in the
// copy and removed from the map.
void ReadOnlyRegistry::CloseKey(KeyHandle key) {
  const auto found = settingsHandles_.find(key);
  if (found == settingsHandles_.end()) {
    live_.CloseKey(key);
    return;
  }
  settings_.CloseKey(found->second);
  settingsHandles_.erase(found);
}

// A copy handle reads from the copy and any other handle from the live registry. EnumKey,
// EnumValue and QueryValue below follow the same rule.
std::uint32_t ReadOnlyRegistry::QueryKeyInfo(KeyHandle key, KeyInfo* info) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.QueryKeyInfo(handle, info);
  return live_.QueryKeyInfo(key, info);
}

std::uint32_t ReadOnlyRegistry::EnumKey(KeyHandle key, std::uint32_t index, std::string* name) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.EnumKey(handle, index, name);
  return live_.EnumKey(key, index, name);
}

std::uint32_t ReadOnlyRegistry::EnumValue(KeyHandle key, std::uint32_t index, std::string* name) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.EnumValue(handle, index, name);
  return live_.EnumValue(key, index, name);
}

std::uint32_t ReadOnlyRegistry::QueryValue(KeyHandle key, std::string_view name,
                                           std::uint32_t* type, std::vector<std::uint8_t>* data,
                                           std::uint32_t* size) {
  if (const KeyHandle handle = SettingsHandle(key))
    return settings_.QueryValue(handle, name, type, data, size);
  return live_.QueryValue(key, name, type, data, size);
}

// Writes go only through copy handles; a live handle gets access denied without any call reaching
// the machine. DeleteValue and the two security calls below work the same way.
std::uint32_t ReadOnlyRegistry::SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                                         std::span<const std::uint8_t> data) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.SetValue(handle, name, type, data);
  return reg::kAccessDenied;
}

// The target is chosen by SettingsBase, as in Open, so the settings key can be deleted by path
// from the root while any other key is refused.
std::uint32_t ReadOnlyRegistry::DeleteKey(KeyHandle base, std::string_view subKey,
                                          std::uint32_t access) {
  if (const KeyHandle settingsBase = SettingsBase(base, subKey))
    return settings_.DeleteKey(settingsBase, subKey, access);
  return reg::kAccessDenied;
}

std::uint32_t ReadOnlyRegistry::DeleteValue(KeyHandle key, std::string_view name) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.DeleteValue(handle, name);
  return reg::kAccessDenied;
}

// Taking ownership is allowed only within the copy; a live key is refused before any call is made.
std::uint32_t ReadOnlyRegistry::OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                                       KeyHandle* result) {
  const KeyHandle settingsBase = SettingsBase(base, subKey);
  if (settingsBase == 0) return reg::kAccessDenied;
  KeyHandle opened = 0;
  const std::uint32_t status = settings_.OpenKeyToTakeOwnership(settingsBase, subKey, &opened);
  if (status == reg::kSuccess) *result = Adopt(opened);
  return status;
}

std::uint32_t ReadOnlyRegistry::SetOwnerToCurrentUser(KeyHandle key) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.SetOwnerToCurrentUser(handle);
  return reg::kAccessDenied;
}

std::uint32_t ReadOnlyRegistry::GrantCurrentUserFullAccess(KeyHandle key) {
  if (const KeyHandle handle = SettingsHandle(key)) return settings_.GrantCurrentUserFullAccess(handle);
  return reg::kAccessDenied;
}

// Each write is refused without calling the wrapped file system: false for the bool calls, access
// denied for WriteFileStatus and a null writer for CreateFileWriter.
bool ReadOnlyFileSystem::MakeDirectory(std::string_view) { return false; }
bool ReadOnlyFileSystem::RemoveFile(std::string_view) { return false; }
bool ReadOnlyFileSystem::RemoveEmptyDirectory(std::string_view) { return false; }
std::uint32_t ReadOnlyFileSystem::WriteFileStatus(std::string_view, std::string_view) {
  return reg::kAccessDenied;
}
std::unique_ptr<FileWriter> ReadOnlyFileSystem::CreateFileWriter(std::string_view) { return nullptr; }

}  // namespace qv::cli

#pragma once
// A live machine as a read-only scan sees it. The registry reads through to
// the machine, except the program's own settings key
// (HKEY_CURRENT_USER\Software\Quorvane), a copy in memory taken at the start: the
// program's start writes there (first-run defaults) as it always does, and
// the machine never sees it. Every other change is refused with "access
// denied", as is every write to the file system.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "platform/files/ForwardingFileSystem.h"
#include "platform/registry/MemoryRegistry.h"

namespace qv::cli {

class ReadOnlyRegistry : public RegistryBackend {
 public:
  explicit ReadOnlyRegistry(RegistryBackend& live);
  ~ReadOnlyRegistry() override;

  // The copy of the settings key.
  MemoryRegistry& Settings() { return settings_; }

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override;
  std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                            KeyHandle* result) override;
  // Refused: a link is a change.
  std::uint32_t CreateLinkKey(KeyHandle base, std::string_view subKey,
                              std::string_view target) override;
  // Opens a key that exists; refuses to make one, except in the settings copy.
  std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                          KeyHandle* result) override;
  void CloseKey(KeyHandle key) override;
  std::uint32_t QueryKeyInfo(KeyHandle key, KeyInfo* info) override;
  std::uint32_t EnumKey(KeyHandle key, std::uint32_t index, std::string* name) override;
  std::uint32_t EnumValue(KeyHandle key, std::uint32_t index, std::string* name) override;
  std::uint32_t QueryValue(KeyHandle key, std::string_view name, std::uint32_t* type,
                           std::vector<std::uint8_t>* data, std::uint32_t* size) override;
  std::uint32_t SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                         std::span<const std::uint8_t> data) override;
  std::uint32_t DeleteKey(KeyHandle base, std::string_view subKey, std::uint32_t access) override;
  std::uint32_t DeleteValue(KeyHandle key, std::string_view name) override;
  std::uint32_t OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                       KeyHandle* result) override;
  std::uint32_t SetOwnerToCurrentUser(KeyHandle key) override;
  std::uint32_t GrantCurrentUserFullAccess(KeyHandle key) override;

 private:
  // The settings copy's handle behind one of ours; 0 for a live handle.
  KeyHandle SettingsHandle(KeyHandle key) const;
  // The settings copy's base for base\subKey, when that names the settings
  // key or a key below it; 0 otherwise.
  KeyHandle SettingsBase(KeyHandle base, std::string_view subKey) const;
  // OpenKey, or OpenLinkKey when asLink.
  std::uint32_t Open(KeyHandle base, std::string_view subKey, std::uint32_t access, bool asLink,
                     KeyHandle* result);
  // Hands out our handle for a handle of the settings copy.
  KeyHandle Adopt(KeyHandle settingsHandle);

  RegistryBackend& live_;
  MemoryRegistry settings_;
  std::map<KeyHandle, KeyHandle> settingsHandles_;  // ours -> the copy's
  KeyHandle nextHandle_;
};

class ReadOnlyFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  bool MakeDirectory(std::string_view path) override;
  bool RemoveFile(std::string_view path) override;
  bool RemoveEmptyDirectory(std::string_view path) override;
  std::uint32_t WriteFileStatus(std::string_view path, std::string_view bytes) override;
  std::unique_ptr<FileWriter> CreateFileWriter(std::string_view path) override;
};

}  // namespace qv::cli

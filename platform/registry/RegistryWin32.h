#pragma once
// The registry backend over advapi32. Names and data cross into UTF-16 here and
// nowhere else; error codes are the API's own. A name or path holding a zero
// character is refused with ERROR_INVALID_PARAMETER: the API would end it
// there and reach another key or value. Windows builds only.
#include <cstdint>
#include <string>

#include "platform/registry/RegistryBackend.h"

namespace qv {

class Win32Registry : public RegistryBackend {
 public:
  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override;
  std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                          KeyHandle* result) override;
  std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                            KeyHandle* result) override;
  std::uint32_t CreateLinkKey(KeyHandle base, std::string_view subKey,
                              std::string_view target) override;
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
};

// The system's text for a Win32 error code, as FormatMessage gives it (line
// break included); "Unknown error N." and a line break when it has none.
std::string Win32SystemMessage(std::uint32_t code);

}  // namespace qv

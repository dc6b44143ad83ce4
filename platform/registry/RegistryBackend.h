#pragma once
// The registry as the platform offers it: a thin, Win32-shaped interface with
// one implementation over advapi32 and one in memory. Every call returns a
// Win32 error code (reg::kSuccess on success) and never throws, except a
// wrapper's deletion that must not happen unrecorded (the repair's undo recorder).
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/RegistryTypes.h"

namespace qv {

struct KeyInfo {
  std::uint32_t subkeyCount = 0;
  std::uint32_t maxSubkeyNameLength = 0;  // in UTF-16 units, as Windows counts
  std::uint32_t valueCount = 0;
  std::uint32_t maxValueNameLength = 0;
};

// One value as ForEachValue hands it over: the views last for the call only.
struct ValueView {
  std::string_view name;
  std::uint32_t type = 0;
  std::span<const std::uint8_t> data;
};

class RegistryBackend {
 public:
  virtual ~RegistryBackend() = default;

  // Names and paths are UTF-8; subKey is relative to base and may be empty
  // (the base itself). A leading backslash is handed on unchanged, as the
  // platform would see it.
  // A link met on the way is followed, as the platform does: the key opened
  // is the one the link names.
  virtual std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                                KeyHandle* result) = 0;
  // As OpenKey, except that a link named by the last name of subKey is
  // opened itself (REG_OPTION_OPEN_LINK); links before it are followed.
  virtual std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                                    KeyHandle* result) = 0;
  // Creates base\subKey as a link to target, a native registry path kept in
  // its reg::kLinkTargetValue (REG_OPTION_CREATE_LINK). Fails with
  // reg::kAlreadyExists when the key is there.
  virtual std::uint32_t CreateLinkKey(KeyHandle base, std::string_view subKey,
                                      std::string_view target) = 0;
  virtual std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                                  KeyHandle* result) = 0;
  // Closing a root handle does nothing.
  virtual void CloseKey(KeyHandle key) = 0;
  virtual std::uint32_t QueryKeyInfo(KeyHandle key, KeyInfo* info) = 0;
  virtual std::uint32_t EnumKey(KeyHandle key, std::uint32_t index, std::string* name) = 0;
  virtual std::uint32_t EnumValue(KeyHandle key, std::uint32_t index, std::string* name) = 0;
  // Fills type and data (raw bytes, REG_SZ as UTF-16LE). data may be null to
  // ask for the type and size only.
  virtual std::uint32_t QueryValue(KeyHandle key, std::string_view name, std::uint32_t* type,
                                   std::vector<std::uint8_t>* data, std::uint32_t* size) = 0;
  // Hands each value of key to visit in enumeration order: what EnumValue
  // and QueryValue give one at a time, for a walk that reads them all (an
  // export). visit must not call the backend. kSuccess once all were
  // visited; otherwise the error that ended the enumeration.
  virtual std::uint32_t ForEachValue(KeyHandle key,
                                     const std::function<void(const ValueView&)>& visit);
  // Hands each subkey name of key to visit in enumeration order: what
  // EnumKey gives one at a time, for a walk that lists them all. The view
  // lasts for the call only; visit must not call the backend. kSuccess once
  // all were visited; otherwise the error that ended the enumeration.
  virtual std::uint32_t ForEachSubkey(KeyHandle key,
                                      const std::function<void(std::string_view)>& visit);
  virtual std::uint32_t SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                                 std::span<const std::uint8_t> data) = 0;
  // Deletes a key that has no subkeys, as RegDeleteKeyEx does; only the view
  // flags of access matter. A link named by the last name of subKey is
  // deleted itself, never the key it names.
  virtual std::uint32_t DeleteKey(KeyHandle base, std::string_view subKey,
                                  std::uint32_t access) = 0;
  virtual std::uint32_t DeleteValue(KeyHandle key, std::string_view name) = 0;

  // Key ownership, in the steps the platform allows (TakeKeyOwnership puts
  // them together). Opens base\subKey for WRITE_OWNER alone, in the 64-bit
  // view, with the take-ownership privilege enabled for the open: the
  // privilege grants that right whatever the key's access list says, and no
  // other right. A link is opened itself (as OpenLinkKey), so its owner
  // never takes the key it names.
  virtual std::uint32_t OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                               KeyHandle* result) = 0;
  // Makes the current user the owner of a key opened with WRITE_OWNER.
  virtual std::uint32_t SetOwnerToCurrentUser(KeyHandle key) = 0;
  // Appends an entry granting the current user full access, inherited by the
  // subkeys, to the access list of a key opened with READ_CONTROL and
  // WRITE_DAC. A key without an access list, open to everyone, stays so.
  virtual std::uint32_t GrantCurrentUserFullAccess(KeyHandle key) = 0;
};

}  // namespace qv

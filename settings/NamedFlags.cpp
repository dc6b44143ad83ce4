/*
 * Treats an open registry key as a list of named booleans. Reading enumerates the value names and
 * reads each one as a flag. Writing stores every listed flag first and only then prunes the stored
 * names that the list no longer holds.
 */
#include "settings/NamedFlags.h"

#include <algorithm>

#include "platform/registry/uRegistry.h"
#include "platform/text/TextEncoding.h"

namespace qv {

std::vector<NamedFlag> ReadNamedFlags(RegistryAccessor& key, bool fallback) {
  std::vector<std::string> names;
  key.ValueNames(names);
  std::vector<NamedFlag> flags;
  for (const std::string& name : names) {
    // An empty name is the key's unnamed value, which is never read or written as a flag.
    if (name.empty()) continue;
    // Set before the read so that a throwing ReadFlag leaves the fallback in place.
    bool checked = fallback;
    try {
      checked = key.ReadFlag(name);
    } catch (const RegistryError&) {
      // Not a number: the fallback stands.
    }
    flags.push_back({name, checked});
  }
  return flags;
}

void WriteNamedFlags(RegistryAccessor& key, const std::vector<NamedFlag>& flags) {
  for (const NamedFlag& flag : flags) {
    if (!flag.name.empty()) key.WriteFlag(flag.name, flag.checked);
  }
  std::vector<std::string> stored;
  key.ValueNames(stored);
  for (const std::string& name : stored) {
    // SameRegistryName ignores letter case, so a stored "C:\Foo" survives when the list holds
    // "c:\foo".
    const bool listed = std::any_of(flags.begin(), flags.end(),
                                    [&](const NamedFlag& flag) { return SameRegistryName(flag.name, name); });
    // Removal runs only after every write above returned; a write that throws leaves this loop
    // unreached.
    if (!name.empty() && !listed) key.RemoveValue(name);
  }
}

}  // namespace qv

#pragma once
// A key of the store that holds one boolean value per name: the Custom Scan
// categories, the shortcut folders, the value names of an ignore entry.
#include <string>
#include <vector>

namespace qv {

class RegistryAccessor;

struct NamedFlag {
  std::string name;
  bool checked = true;
  friend bool operator==(const NamedFlag&, const NamedFlag&) = default;
};

// The open key's named values in enumeration order (the unnamed value is
// none of them); a value that is no number reads as fallback.
std::vector<NamedFlag> ReadNamedFlags(RegistryAccessor& key, bool fallback);
// The open key then holds exactly these named values: each is written
// first, then the named values not listed (letter case ignored) are removed,
// so a refused write (RegistryError, passed on) loses nothing. The unnamed
// value stays as it is; a flag without a name is not written.
void WriteNamedFlags(RegistryAccessor& key, const std::vector<NamedFlag>& flags);

}  // namespace qv

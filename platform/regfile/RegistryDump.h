#pragma once
// A canonical text of a registry tree, for telling whether two registries
// (or a registry before and after an operation) hold the same content:
// subkeys and values sorted by name as the registry compares names, each
// value as its type number and data bytes in hex.
#include <string>
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {

class RegistryBackend;

// Lines "[sub\path]" (the key itself is "[]") followed by one line per value:
//   "name" type hexbytes     (the default value's name is @)
// Empty when the key does not exist.
std::string DumpRegistryTree(RegistryBackend& backend, RootKey root, std::string_view path);

}  // namespace qv

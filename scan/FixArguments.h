#pragma once
// What a finding's location gives to its routine's Fix: the root key its root
// word names, the parent key path ending with a backslash, the last name.
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {

struct FixArguments {
  RootKey rootKey;
  std::string keyPath;  // begins and ends with a backslash
  std::string name;
};

// The root key of a root word ("HKLM", "HKUS", ...), compared exactly.
std::optional<RootKey> RootKeyOfWord(std::string_view word);

// No value when the location does not start with a known root word and a backslash.
std::optional<FixArguments> FixArgumentsOf(std::string_view location);

}  // namespace qv

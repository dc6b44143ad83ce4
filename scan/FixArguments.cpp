/*
 * Splits a finding's location at its first backslash, maps the word before it to a root key, and
 * builds the parent key path and last name that a routine's Fix takes.
 */
#include "scan/FixArguments.h"

#include "platform/registry/uRegistry.h"

namespace qv {

std::optional<RootKey> RootKeyOfWord(std::string_view word) {
  for (const RootKeyInfo& info : kRootKeys)
    if (word == info.rootWord) return info.root;
  return std::nullopt;
}

std::optional<FixArguments> FixArgumentsOf(std::string_view location) {
  const std::size_t slash = location.find('\\');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<RootKey> root = RootKeyOfWord(location.substr(0, slash));
  if (!root) return std::nullopt;
  return FixArguments{*root, ParentKeyOfLocation(location) + "\\", LastKeyComponent(location)};
}

}  // namespace qv

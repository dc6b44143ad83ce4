#pragma once
// The scan's side of the ignore list: is a location on it, and active?
// Entries are subkeys of kIgnoreListKey named by their location with every
// backslash written as a dot; the unnamed value "1" marks an active entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/IgnoreStore.h"

namespace qv {

// Reads the store afresh on every call. Matching is by characters, in both
// directions (an entry matches the locations below and above it), letter
// case included; of several matching entries the last one decides. Raises
// RegistryError when the deciding entry's unnamed value holds non-text data.
bool IsIgnored(std::string_view location);

// Index of the last entry whose name and the location agree over the length
// of the shorter of the two; none when no entry does.
std::optional<std::size_t> FindIgnoreEntry(const std::vector<std::string>& entryNames,
                                           std::string_view dottedLocation);

}  // namespace qv

#pragma once
// The scan's side of the ignore list: what a scan leaves alone. Entries are
// subkeys of kIgnoreListKey named by their location with every backslash
// written as a dot (settings/IgnoreStore.h); the unnamed value "1" marks an
// active entry, and the values below an entry name value names to leave
// alone under that key. The store is read afresh on every call, except
// the entries' names while an IgnoreListCache lives (below); either way an
// entry saved while a scan runs counts from the next call on.
//
// Locations are compared as the registry compares names, without regard to
// letter case, and key by key: an entry is at or above a location when its
// name is the location's or the location's up to a separator.
#include <string>
#include <string_view>
#include <vector>

#include "settings/IgnoreStore.h"

namespace qv {

// Held by a scan run: while one lives, the list's entry names are read once,
// and again only after this process wrote the list. A scan asks for every
// finding, and the names rarely change meanwhile; a list edited by another
// program counts from the next scan on.
class IgnoreListCache {
 public:
  IgnoreListCache();
  ~IgnoreListCache();
  IgnoreListCache(const IgnoreListCache&) = delete;
  IgnoreListCache& operator=(const IgnoreListCache&) = delete;
};

// How an entry lies to a location (both as the store names them).
enum class EntryPlace {
  Apart,
  AtOrAbove,  // the entry is the location's key or one above it
  Below,      // the entry is a key below the location
};
EntryPlace PlaceOfEntry(std::string_view entryName, std::string_view dottedLocation);

// Before a routine walks a start key: true when an active entry is at or
// above it. An entry below the start key does not skip the walk (ignoring
// one CLSID must not silence a whole category): the findings below it are
// kept out one by one. Raises RegistryError when a matching entry's unnamed
// value holds non-text data.
bool IsIgnored(std::string_view location);

// One entry as the findings are tested against it.
struct IgnoreRule {
  std::string entryName;
  bool active = false;
  std::vector<std::string> checkedValues;  // value names ignored under the entry's key
};

// A finding is left out when an active entry is at or above its location,
// or below it (repairing the finding would delete the ignored key), or when
// the entry of the key that holds the finding's value lists that value:
// the key being the location's parent and the value its last component, or
// (a finding that names its value in its value column) the location itself
// and value.
bool RuleCoversFinding(const IgnoreRule& rule, std::string_view location, std::string_view value);
// The same against the stored entries. Raises as IsIgnored does.
bool IsFindingIgnored(std::string_view location, std::string_view value);

}  // namespace qv

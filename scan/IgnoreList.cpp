/*
 * Decides which scan locations and findings the stored ignore list leaves alone, by comparing
 * dotted entry names with the dotted form of a location. IsIgnored tests a start key against
 * active entries at or above it. IsFindingIgnored builds an IgnoreRule for each entry that is
 * related to the finding or holds its value, and tests it with RuleCoversFinding. Entry names come
 * from EntryNames: they are read afresh on every call unless an IgnoreListCache is alive, in which
 * case they are kept in a shared, mutex-guarded cache. That cache is reread whenever
 * IgnoreStoreWrites() changes.
 */
#include "scan/IgnoreList.h"

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/registry/uRegistry.h"
#include "platform/text/TextEncoding.h"

namespace qv {
namespace {

// The location of the key that holds the last component of location.
std::string ParentLocation(std::string_view location) {
  const std::size_t separator = location.rfind('\\');
  return std::string(separator == std::string_view::npos ? std::string_view() : location.substr(0, separator));
}

std::string LastComponent(std::string_view location) {
  const std::size_t separator = location.rfind('\\');
  return std::string(separator == std::string_view::npos ? location : location.substr(separator + 1));
}

// name is, key by key, the start of path: the same text up to a separator.
bool StartsWithKey(std::string_view path, std::string_view name) {
  // Entry names are dotted, so the separator checked after the shared prefix is '.', not a
  // backslash. Name "A.B" starts path "A.B.C" and path "A.B", but not "A.BC", where the next
  // character is 'C'.
  if (name.empty() || path.size() < name.size()) return false;
  if (path.size() > name.size() && path[name.size()] != '.') return false;
  return SameRegistryName(path.substr(0, name.size()), name);
}

bool Lists(const std::vector<std::string>& names, std::string_view name) {
  for (const std::string& listed : names) {
    if (SameRegistryName(listed, name)) return true;
  }
  return false;
}

// The key a value of the finding may lie under, with that value's name.
struct ValuePlace {
  std::string keyEntry;
  std::string value;
};

std::vector<ValuePlace> ValuePlacesOf(std::string_view location, std::string_view value) {
  std::vector<ValuePlace> places;
  if (location.find('\\') != std::string_view::npos) {
    // A location with no backslash has no parent key, so only the Value column can name a value
    // for it.
    places.push_back({IgnoreEntryName(ParentLocation(location)), LastComponent(location)});
  }
  // The second place covers findings that name their value in the Value column, such as a key
  // together with one of its values.
  if (!value.empty()) places.push_back({IgnoreEntryName(location), std::string(value)});
  return places;
}

bool CoversValue(const IgnoreRule& rule, const std::vector<ValuePlace>& places) {
  for (const ValuePlace& place : places) {
    // A place with an empty value name is skipped, so a key's unnamed value can never be matched
    // by a checked-value list.
    if (!place.value.empty() && SameRegistryName(rule.entryName, place.keyEntry) &&
        Lists(rule.checkedValues, place.value))
      return true;
  }
  return false;
}

std::vector<std::string> CheckedValues(std::string_view entryName) {
  std::vector<std::string> names;
  // An unreadable entry yields no checked values rather than an error.
  for (const IgnoreValue& value : ReadIgnoreValues(entryName).value_or(std::vector<IgnoreValue>{})) {
    if (value.checked) names.push_back(value.name);
  }
  return names;
}

// The entry names as a scan run keeps them.
struct NamesCache {
  std::mutex lock;
  // Counted under the lock by IgnoreListCache's constructor and destructor; the cache is used only
  // while this count is above zero.
  int holders = 0;  // live IgnoreListCache objects
  bool read = false;
  // The store's write count at the last read; when it differs from the current count, the names
  // are reread.
  std::uint64_t readAtWrites = 0;
  std::vector<std::string> names;
};

NamesCache& Cache() {
  static NamesCache cache;
  return cache;
}

std::vector<std::string> EntryNames() {
  NamesCache& cache = Cache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  // With no live holder, the cache is bypassed and left untouched, so a call outside a scan always
  // sees the store as it is now.
  if (cache.holders == 0) return ReadIgnoreEntryNames().value_or(std::vector<std::string>{});
  const std::uint64_t writes = IgnoreStoreWrites();
  if (!cache.read || cache.readAtWrites != writes) {
    cache.names = ReadIgnoreEntryNames().value_or(std::vector<std::string>{});
    cache.readAtWrites = writes;
    cache.read = true;
  }
  // Returns a copy, so callers iterate over it after the lock has been released.
  return cache.names;
}

}  // namespace

IgnoreListCache::IgnoreListCache() {
  const std::lock_guard<std::mutex> hold(Cache().lock);
  ++Cache().holders;
}

IgnoreListCache::~IgnoreListCache() {
  NamesCache& cache = Cache();
  const std::lock_guard<std::mutex> hold(cache.lock);
  // When the last holder goes, the cached names are dropped so that the next scan reads the store
  // again.
  if (--cache.holders == 0) {
    cache.read = false;
    cache.names.clear();
  }
}

EntryPlace PlaceOfEntry(std::string_view entryName, std::string_view dottedLocation) {
  if (StartsWithKey(dottedLocation, entryName)) return EntryPlace::AtOrAbove;
  if (StartsWithKey(entryName, dottedLocation)) return EntryPlace::Below;
  return EntryPlace::Apart;
}

bool IsIgnored(std::string_view location) {
  const std::string dotted = IgnoreEntryName(location);
  for (const std::string& name : EntryNames()) {
    // The entry's active flag is read only for entries at or above the location, so unrelated
    // entries are never opened.
    if (PlaceOfEntry(name, dotted) == EntryPlace::AtOrAbove && IsIgnoreEntryActive(name)) return true;
  }
  return false;
}

bool RuleCoversFinding(const IgnoreRule& rule, std::string_view location, std::string_view value) {
  // An active entry below the location also covers the finding, because repairing it would delete
  // the ignored key.
  if (rule.active && PlaceOfEntry(rule.entryName, IgnoreEntryName(location)) != EntryPlace::Apart) return true;
  return CoversValue(rule, ValuePlacesOf(location, value));
}

bool IsFindingIgnored(std::string_view location, std::string_view value) {
  const std::string dotted = IgnoreEntryName(location);
  const std::vector<ValuePlace> places = ValuePlacesOf(location, value);
  for (const std::string& name : EntryNames()) {
    const bool related = PlaceOfEntry(name, dotted) != EntryPlace::Apart;
    bool holdsValue = false;
    for (const ValuePlace& place : places) holdsValue = holdsValue || SameRegistryName(name, place.keyEntry);
    if (!related && !holdsValue) continue;  // read only the entries that may decide
    // The active flag counts only for related entries; an entry matched only as a value's key is
    // tested solely through its checked values.
    IgnoreRule rule{name, related && IsIgnoreEntryActive(name), {}};
    // Checked values are read only for entries that can hold one of the finding's values.
    if (holdsValue) rule.checkedValues = CheckedValues(name);
    if (RuleCoversFinding(rule, location, value)) return true;
  }
  return false;
}

}  // namespace qv

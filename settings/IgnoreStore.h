#pragma once
// The ignore list as the store keeps it: one subkey of kIgnoreListKey per
// entry, named by its location with every backslash written as a dot; the
// unnamed value "1" marks an active entry; below it, one boolean value per
// value name the user listed for that key (true: that value is ignored).
// The scan's lookup (scan/IgnoreList.h), the ignore-list editor and the
// findings list's "Ignore this key" all read and write it through here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/NamedFlags.h"

namespace qv {

// The store's name for a location (backslashes become dots), and back. The
// way back is lossy: a dot of the location itself comes back as a backslash.
std::string IgnoreEntryName(std::string_view location);
std::string IgnoreEntryLocation(std::string_view entryName);

// The location begins with a root word ("HKLM", any letter case) followed by
// a backslash or nothing: only such a text can name a place of the registry.
bool HasRootWord(std::string_view location);

// A value name listed under an entry, with its check mark.
using IgnoreValue = NamedFlag;

// The entries' names in enumeration order; nullopt when the list key cannot
// be opened (createList: nor created).
std::optional<std::vector<std::string>> ReadIgnoreEntryNames(bool createList = false);
// The entry's unnamed value is the text "1". False when the entry cannot be
// opened or has no unnamed value. Raises RegistryError ("Invalid data type
// for ''") when the unnamed value holds data of another kind.
bool IsIgnoreEntryActive(std::string_view entryName);
// The named values of the entry in enumeration order, each checked when it
// reads true (one that is no number reads unchecked); nullopt when the entry
// cannot be opened.
std::optional<std::vector<IgnoreValue>> ReadIgnoreValues(std::string_view entryName);

// One entry as the editor saves it.
struct IgnoreEntryEdit {
  std::string name;    // the store's name (IgnoreEntryName of the row's text)
  bool active = true;
  std::string origin;  // the stored entry it was loaded from; "" for a new one
  // The entry's value list when the editor holds it; nullopt keeps the
  // stored list (that of origin when the entry was renamed).
  std::optional<std::vector<IgnoreValue>> values;
};

// Makes the list key hold exactly these entries. Every entry is written
// first (created when missing), then the entries no longer listed are
// removed, so a refused write (RegistryError, passed on) loses nothing.
// Names compare as registry names do, without regard to case. False, and
// nothing written, when the list key does not open (it is not created).
bool SaveIgnoreEntries(const std::vector<IgnoreEntryEdit>& entries);

// How many writes of the list this process began (any of the three above
// and below): a reader that keeps the entries' names reads them again once
// this changes.
std::uint64_t IgnoreStoreWrites();

// From the findings list: puts a location on the list as an active entry
// (an existing entry of that name is switched on, its values kept).
// Raises RegistryError when the store refuses the write.
void AddIgnoredKey(std::string_view keyLocation);
// Lists valueName, checked, under the entry of keyLocation; a new entry is
// made inactive, so only that value is ignored and not the whole key.
void AddIgnoredValue(std::string_view keyLocation, std::string_view valueName);

}  // namespace qv

#include "scan/IgnoreList.h"

#include <algorithm>

#include "platform/registry/uRegistry.h"
#include "settings/SettingsKeys.h"

namespace qv {

std::optional<std::size_t> FindIgnoreEntry(const std::vector<std::string>& entryNames,
                                           std::string_view dottedLocation) {
  std::optional<std::size_t> result;
  for (std::size_t i = 0; i < entryNames.size(); ++i) {
    const std::string_view entry = entryNames[i];
    const std::size_t n = std::min(entry.size(), dottedLocation.size());
    // No early exit: a later match overrides an earlier one.
    if (entry.substr(0, n) == dottedLocation.substr(0, n)) result = i;
  }
  return result;
}

bool IsIgnored(std::string_view location) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  std::vector<std::string> entryNames;
  if (accessor.Open(kIgnoreListKey, false)) accessor.SubkeyNames(entryNames);
  const std::optional<std::size_t> entry = FindIgnoreEntry(entryNames, IgnoreEntryName(location));
  if (!entry) return false;
  // An entry whose key cannot be opened cannot be read as active; reading on
  // regardless would read the list key's own unnamed value instead.
  if (!accessor.Open(std::string(kIgnoreListKey) + "\\" + entryNames[*entry], false)) return false;
  return accessor.ReadText("") == kIgnoreEntryActive;
}

}  // namespace qv

#include "settings/IgnoreStore.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/registry/uRegistry.h"
#include "platform/text/TextEncoding.h"
#include "settings/SettingsKeys.h"

namespace qv {
namespace {

std::atomic<std::uint64_t> gWrites{0};

// Counted when the write ends, however it ends: a reader between its start
// and its end reads again after it.
struct CountedWrite {
  CountedWrite() { ++gWrites; }
  ~CountedWrite() { ++gWrites; }
  CountedWrite(const CountedWrite&) = delete;
  CountedWrite& operator=(const CountedWrite&) = delete;
};

std::string Replaced(std::string_view text, char from, char to) {
  std::string result(text);
  std::replace(result.begin(), result.end(), from, to);
  return result;
}

std::string EntryKey(std::string_view entryName) {
  return std::string(kIgnoreListKey) + "\\" + std::string(entryName);
}

bool OpenEntry(RegistryAccessor& accessor, std::string_view entryName, bool create) {
  accessor.SetRoot(RootKey::CurrentUser);
  return accessor.Open(EntryKey(entryName), create);
}

bool Lists(const std::vector<IgnoreEntryEdit>& entries, std::string_view name) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const IgnoreEntryEdit& entry) { return SameRegistryName(entry.name, name); });
}

// Opens the entry, creating it; raises as a refused write does when the
// store does not let it be made.
void OpenEntryForWriting(RegistryAccessor& entry, std::string_view entryName) {
  if (!OpenEntry(entry, entryName, true))
    throw RegistryError("Failed to set data for '" + IgnoreEntryLocation(entryName) + "'");
}

void WriteEntry(const IgnoreEntryEdit& edit) {
  RegistryAccessor entry(FullAccess);
  OpenEntryForWriting(entry, edit.name);
  entry.WriteText("", edit.active ? kIgnoreEntryActive : kIgnoreEntryInactive);
  if (edit.values) WriteNamedFlags(entry, *edit.values);
}

// A renamed entry takes the value list of the entry it was loaded from; read
// before anything is written, as the old entry goes at the end of the save.
std::vector<IgnoreEntryEdit> WithCarriedValues(std::vector<IgnoreEntryEdit> entries) {
  for (IgnoreEntryEdit& entry : entries) {
    if (entry.values || entry.origin.empty() || SameRegistryName(entry.origin, entry.name)) continue;
    entry.values = ReadIgnoreValues(entry.origin).value_or(std::vector<IgnoreValue>{});
  }
  return entries;
}

}  // namespace

std::string IgnoreEntryName(std::string_view location) { return Replaced(location, '\\', '.'); }

std::string IgnoreEntryLocation(std::string_view entryName) { return Replaced(entryName, '.', '\\'); }

bool HasRootWord(std::string_view location) {
  const std::string_view word = location.substr(0, location.find('\\'));
  return std::any_of(std::begin(kRootKeys), std::end(kRootKeys),
                     [&](const RootKeyInfo& root) { return SameTextAsciiCase(root.rootWord, word); });
}

std::optional<std::vector<std::string>> ReadIgnoreEntryNames(bool createList) {
  RegistryAccessor accessor(createList ? FullAccess : ReadAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  if (!accessor.Open(kIgnoreListKey, createList)) return std::nullopt;
  std::vector<std::string> names;
  accessor.SubkeyNames(names);
  return names;
}

bool IsIgnoreEntryActive(std::string_view entryName) {
  RegistryAccessor accessor(ReadAccess);
  // Not opened: reading on would read the list key's own unnamed value.
  if (!OpenEntry(accessor, entryName, false)) return false;
  return accessor.ReadText("") == kIgnoreEntryActive;
}

std::optional<std::vector<IgnoreValue>> ReadIgnoreValues(std::string_view entryName) {
  RegistryAccessor accessor(ReadAccess);
  if (!OpenEntry(accessor, entryName, false)) return std::nullopt;
  return ReadNamedFlags(accessor, false);  // a value that is no number: listed, not ignored
}

bool SaveIgnoreEntries(const std::vector<IgnoreEntryEdit>& entries) {
  const CountedWrite counted;
  RegistryAccessor list(FullAccess);
  list.SetRoot(RootKey::CurrentUser);
  if (!list.Open(kIgnoreListKey, false)) return false;
  std::vector<std::string> stored;
  list.SubkeyNames(stored);
  for (const IgnoreEntryEdit& entry : WithCarriedValues(entries)) WriteEntry(entry);
  for (const std::string& name : stored) {
    if (!Lists(entries, name)) list.RemoveKey(name);
  }
  return true;
}

std::uint64_t IgnoreStoreWrites() { return gWrites.load(); }

void AddIgnoredKey(std::string_view keyLocation) {
  const CountedWrite counted;
  RegistryAccessor entry(FullAccess);
  OpenEntryForWriting(entry, IgnoreEntryName(keyLocation));
  entry.WriteText("", kIgnoreEntryActive);
}

void AddIgnoredValue(std::string_view keyLocation, std::string_view valueName) {
  if (valueName.empty()) return;  // the unnamed value is the entry's switch
  const CountedWrite counted;
  RegistryAccessor entry(FullAccess);
  OpenEntryForWriting(entry, IgnoreEntryName(keyLocation));
  if (!entry.HasValue("")) entry.WriteText("", kIgnoreEntryInactive);
  entry.WriteFlag(valueName, true);
}

}  // namespace qv

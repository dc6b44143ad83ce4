#include "scan/KeyTests.h"

#include <vector>

#include "platform/registry/uRegistry.h"
#include "scan/Routines.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

bool OnlyUnnamedValue(const Names& names) { return names.size() == 1 && names.front().empty(); }

bool IsTextKind(RegistryValueKind kind) {
  return kind == RegistryValueKind::Text || kind == RegistryValueKind::ExpandText;
}

// The text kinds are read as text, so an empty string with its terminator is
// no data; any other kind counts by its size alone.
bool UnnamedValueHoldsData(RegistryAccessor& accessor) {
  if (IsTextKind(accessor.ValueKind("")) && accessor.ReadText("").empty()) return false;
  return accessor.ValueSize("") != 0;
}

bool OpenKeyHoldsData(RegistryAccessor& accessor) {
  Names names;
  accessor.ValueNames(names);
  if (names.empty()) return false;
  if (OnlyUnnamedValue(names)) return UnnamedValueHoldsData(accessor);
  return true;
}

}  // namespace

bool IsGuidString(std::string_view text) {
  return text.size() >= 2 && text.front() == '{' && text.back() == '}';
}

std::string TrimTrailingBackslashes(std::string_view text) {
  while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return std::string(text);
}

bool KeyTreeHasData(RegistryAccessor& accessor, std::string_view path) {
  // A key whose content cannot be read may hold anything; calling it empty
  // would let the repair delete it with its whole tree.
  if (!accessor.Open(path, false)) return true;
  if (OpenKeyHoldsData(accessor)) return true;
  if (accessor.SubkeyCount() == 0) return false;
  Names subkeys;
  accessor.SubkeyNames(subkeys);
  const std::string base = TrimTrailingBackslashes(path);
  for (const std::string& name : subkeys) {
    if (KeyTreeHasData(accessor, base + "\\" + name)) return true;
  }
  return false;
}

bool IsLeafKeyEmpty(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false) || accessor.SubkeyCount() > 0) return false;
  Names names;
  accessor.ValueNames(names);
  return names.empty() || OnlyUnnamedValue(names);
}

void TRoutine::DeleteKey(RootKey rootKey, std::string_view keyPathOrLocation) {
  const std::string path = TrimTrailingBackslashes(keyPathOrLocation);
  const std::string parent = ParentKeyOfLocation(path);
  const std::string name = LastKeyComponent(path);
  // An empty name would make the parent (the root, here) the key removed,
  // taking everything below it.
  if (name.empty()) return;
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(parent, true)) return;
  if (accessor.RemoveKey(name)) return;
  // Ownership is taken by the key's path from the root, so a location (whose
  // root word the platform would read as a key name) reaches the same key.
  TakeKeyOwnership(rootKey, parent + "\\" + name);
  accessor.RemoveKey(name);
}

void TRoutine::DeleteFileNameValue(RootKey rootKey, std::string_view text) {
  const std::size_t colon = text.find(":\\");
  // The drive letter sits before the colon and needs key path in front of it.
  if (colon == std::string_view::npos || colon < 2) return;
  const std::size_t driveLetter = colon - 1;
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (accessor.Open(TrimTrailingBackslashes(text.substr(0, driveLetter)), true))
    accessor.RemoveValue(text.substr(driveLetter));
}

void TRoutine::DeleteValue(RootKey rootKey, std::string_view keyPathOrLocation,
                           std::string_view valueName) {
  std::string_view key = keyPathOrLocation;
  const std::string rootWord = RootKeyAbbreviation(rootKey);
  if (!rootWord.empty() && key.starts_with(rootWord)) key.remove_prefix(rootWord.size());
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (accessor.Open(key, true)) accessor.RemoveValue(valueName);
}

bool TRoutine::IsKeyEmpty(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return true;
  Names names;
  accessor.ValueNames(names);
  // Reads the unnamed value as text, so non-text data raises here.
  const bool onlyEmptyDefault = OnlyUnnamedValue(names) && accessor.ReadText("").empty();
  return (names.empty() || onlyEmptyDefault) && accessor.SubkeyCount() == 0;
}

int TRoutine::ValueCount(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return 0;
  Names names;
  accessor.ValueNames(names);
  return static_cast<int>(names.size());
}

bool TRoutine::IsKeyTreeEmpty(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  return !KeyTreeHasData(accessor, keyPath);
}

}  // namespace qv

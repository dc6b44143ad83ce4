#include "scan/RoutineToolkit.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/text/TextEncoding.h"
#include "platform/uUtils.h"
#include "scan/FixArguments.h"
#include "scan/IgnoreList.h"
#include "scan/ProtectedKeys.h"
#include "ui/Application.h"
#include "ui/ListView.h"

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

// The walk.

std::string WalkItem::Key() const {
  std::string key(keyPath);
  return key.append("\\").append(name);
}

bool WalkItem::OpenOn(RegistryAccessor& accessor, std::string_view below) const {
  if (below.empty()) return accessor.OpenBelow(startKey, name);
  std::string path = name;
  return accessor.OpenBelow(startKey, path.append("\\").append(below));
}

std::string WalkItem::Location() const { return ItemLocation(root, keyPath, name); }

std::string WalkItem::ShowScanning() const {
  std::string location = Location();
  scanRow.SetSubItem(kScanningSubItem, location);
  return location;
}

WalkEnd TCheckRoutine::WalkStartKey(ListItem& scanRow, RootKey root, std::string_view keyPath,
                                    const WalkOptions& options, const ItemRule& rule) {
  if (options.guarded &&
      (StopBeforeStartKey(scanRow) || SkipIgnoredStartKey(scanRow, root, keyPath)))
    return WalkEnd::Guarded;
  RegistryAccessor startKey(options.access);
  startKey.SetRoot(root);
  // An empty path opens the root itself.
  if (!startKey.Open(keyPath, false)) return WalkEnd::NotOpened;
  Names names;
  if (options.items == WalkItems::Subkeys) {
    startKey.SubkeyNames(names);
  } else {
    startKey.ValueNames(names);
  }
  RegistryAccessor registry(options.access);
  if (!registry.OpenBelow(startKey, "")) return WalkEnd::NotOpened;
  for (const std::string& name : names) {
    if (options.stopBeforeItem && StopRequested()) return EndByStop(scanRow, options);
    switch (rule(WalkItem{scanRow, registry, startKey, root, keyPath, name})) {
      case ItemEnd::Skip:
        continue;
      case ItemEnd::Stop:
        return EndByStop(scanRow, options);
      case ItemEnd::Next:
        break;
    }
    if (StopsAfterItem(options.afterItem)) return EndByStop(scanRow, options);
  }
  return WalkEnd::Finished;
}

void TCheckRoutine::WalkStartKeys(ListItem& scanRow, RootKey root,
                                  std::span<const std::string_view> keyPaths,
                                  const WalkOptions& options, const ItemRule& rule) {
  for (std::string_view keyPath : keyPaths) WalkStartKey(scanRow, root, keyPath, options, rule);
}

WalkEnd TCheckRoutine::EndByStop(ListItem& scanRow, const WalkOptions& options) const {
  if (options.marksStop) MarkIgnored(scanRow);
  return WalkEnd::Stopped;
}

bool TCheckRoutine::StopsAfterItem(AfterItem step) const {
  switch (step) {
    case AfterItem::StopThenPump:
      return StopAfterItem();
    case AfterItem::PumpThenStop:
      PumpMessages();
      return StopRequested();
    case AfterItem::Nothing:
      return false;
  }
  return false;
}

// The scan contract.

bool TCheckRoutine::StopBeforeStartKey(ListItem& scanRow) const {
  if (!StopRequested()) return false;
  MarkIgnored(scanRow);
  return true;
}

bool TCheckRoutine::SkipIgnoredStartKey(ListItem& scanRow, RootKey root,
                                        std::string_view keyPath) const {
  if (!IsIgnored(StartKeyText(root, keyPath))) return false;
  MarkIgnored(scanRow);
  return true;
}

void TCheckRoutine::ShowScanning(ListItem& scanRow, const std::string& location) {
  scanRow.SetSubItem(kScanningSubItem, location);
}

void TCheckRoutine::Report(ListItem& scanRow, const std::string& location, const std::string& value,
                           const std::string& cause, std::string_view priority) {
  Report(scanRow, CategoryName(), location, value, cause, priority);
}

void TCheckRoutine::Report(ListItem& scanRow, std::string_view category,
                           const std::string& location, const std::string& value,
                           const std::string& cause, std::string_view priority) {
  if (Form == nullptr) throw std::logic_error(CategoryName() + ": a finding without a form");
  if (RepairGuardRefuses(location)) return;
  // An entry below a walked start key keeps out only what lies under it.
  if (IsFindingIgnored(location, value)) return;
  Form->AddFinding(std::string(category), location, value, cause, std::string(priority), ErrorCount,
                   scanRow);
}

// A key finding, as the base repair tells one: a location with a last name
// that names an existing key.
bool TCheckRoutine::RepairGuardRefuses(const std::string& location) const {
  if (!RepairMayDeleteKeys()) return false;
  const std::optional<FixArguments> arguments = FixArgumentsOf(location);
  if (!arguments || arguments->name.empty()) return false;
  const std::string key = arguments->keyPath + arguments->name;
  return IsProtectedKey(arguments->rootKey, key) && KeyExists(arguments->rootKey, key);
}

bool TCheckRoutine::StopRequested() const { return Form != nullptr && Form->StopRequested; }

bool TCheckRoutine::StopAfterItem() const {
  if (StopRequested()) return true;
  // Lets the window repaint and the Stop button be pressed mid-scan.
  PumpMessages();
  return false;
}

void TCheckRoutine::MarkIgnored(ListItem& scanRow) {
  scanRow.SetSubItem(kStatusSubItem, std::string(kStatusIgnored));
}

void TCheckRoutine::PumpMessages() {
  if (Application* application = Application::CurrentOrNull()) application->KeepResponsive();
}

// Key tests.

bool IsGuidString(std::string_view text) {
  return text.size() >= 2 && text.front() == '{' && text.back() == '}';
}

SubkeyList::SubkeyList(RegistryAccessor& key, std::size_t limit) {
  listed_ = key.SubkeyNamesUpTo(limit, names_);
}

bool SubkeyList::MayHold(std::string_view path) const {
  if (!listed_) return true;
  const std::string_view first = path.substr(0, path.find('\\'));
  for (const std::string& name : names_)
    if (SameRegistryName(name, first)) return true;
  return false;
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

bool IsKeyTreeEmpty(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  return !KeyTreeHasData(accessor, keyPath);
}

bool IsLeafKeyEmpty(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false) || accessor.SubkeyCount() > 0) return false;
  Names names;
  accessor.ValueNames(names);
  return names.empty() || OnlyUnnamedValue(names);
}

bool IsKeyEmpty(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return true;
  Names names;
  accessor.ValueNames(names);
  // Reads the unnamed value as text, so non-text data raises here.
  const bool onlyEmptyDefault = OnlyUnnamedValue(names) && accessor.ReadText("").empty();
  return (names.empty() || onlyEmptyDefault) && accessor.SubkeyCount() == 0;
}

int ValueCount(RootKey rootKey, std::string_view keyPath) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return 0;
  Names names;
  accessor.ValueNames(names);
  return static_cast<int>(names.size());
}

// Deletions.

void DeleteKey(RootKey rootKey, std::string_view keyPathOrLocation) {
  const std::string path = TrimTrailingBackslashes(keyPathOrLocation);
  const std::string parent = ParentKeyOfLocation(path);
  const std::string name = LastKeyComponent(path);
  // An empty name would make the parent (the root, here) the key removed,
  // taking everything below it.
  if (name.empty()) return;
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(rootKey);
  // Without creation: a missing parent means the key is gone already, and a
  // cleaner must not leave an empty key behind.
  if (!accessor.Open(parent, false)) return;
  if (accessor.RemoveKey(name)) return;
  // Ownership is taken by the key's path from the root, so a location (whose
  // root word the platform would read as a key name) reaches the same key.
  TakeKeyOwnership(rootKey, parent + "\\" + name);
  accessor.RemoveKey(name);
}

void DeleteFileNameValue(RootKey rootKey, std::string_view text) {
  const std::size_t colon = text.find(":\\");
  // The drive letter sits before the colon and needs key path in front of it.
  if (colon == std::string_view::npos || colon < 2) return;
  const std::size_t driveLetter = colon - 1;
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (accessor.OpenToDeleteValues(TrimTrailingBackslashes(text.substr(0, driveLetter))))
    accessor.RemoveValue(text.substr(driveLetter));
}

void DeleteValue(RootKey rootKey, std::string_view keyPathOrLocation, std::string_view valueName) {
  std::string_view key = keyPathOrLocation;
  const std::string rootWord = RootKeyAbbreviation(rootKey);
  if (!rootWord.empty() && key.starts_with(rootWord)) key.remove_prefix(rootWord.size());
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  // Without creation: an earlier repair may have removed the key, and a
  // cleaner must not leave it behind again, empty.
  if (accessor.OpenToDeleteValues(key)) accessor.RemoveValue(valueName);
}

// Locations and texts.

std::string StartKeyText(RootKey root, std::string_view keyPath) {
  return AsciiUpper(RootKeyAbbreviation(root) + std::string(keyPath));
}

std::string ItemLocation(RootKey root, std::string_view keyPath, std::string_view name) {
  std::string location = RootKeyAbbreviation(root);
  location.append(keyPath).append("\\").append(name);
  return location;
}

std::size_t WindowsLength(std::string_view text) { return Utf8ToUtf16(text).size(); }

std::string DropLastCharacters(std::string_view text, std::size_t count) {
  std::u16string units = Utf8ToUtf16(text);
  units.resize(units.size() > count ? units.size() - count : 0);
  return Utf16ToUtf8(units);
}

bool IsWindows9x() {
  RefreshVersionInfo();
  const int versionCode = WindowsVersionCode();
  return versionCode >= 1 && versionCode <= 3;
}

}  // namespace qv

#include "checks/rFileExtensions.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/registry/uRegistry.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 2> kFileExtsKeys = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts",
};

// This check pumps first and looks at the stop flag afterwards.
constexpr WalkOptions kFileExtsWalk{.items = WalkItems::Subkeys,
                                    .afterItem = AfterItem::PumpThenStop};
// Without the 64-bit view flag: the view a 32-bit program sees.
constexpr WalkOptions kClassesRootWalk{.items = WalkItems::Subkeys,
                                       .access = DefaultAccess,
                                       .afterItem = AfterItem::PumpThenStop};

constexpr std::string_view kOpenWithList = "OpenWithList";
constexpr std::string_view kOpenWithProgids = "OpenWithProgids";
constexpr std::string_view kUserChoice = "UserChoice";

constexpr const char* kUnusedExtension = "Unused extension";
constexpr const char* kUnusedKey = "Unused key";
constexpr const char* kInvalidClass = "Invalid class";
constexpr const char* kEmptyKey = "Empty key";
constexpr const char* kInvalidApplication = "Invalid application";

using Names = std::vector<std::string>;

// An open-with subkey of an extension: whether it exists on the walk's
// accessor and, when it does, whether it can be read and is empty. Both
// findings and the "in use" tests read it, so it is looked at once. A key
// that cannot be read may hold anything: it counts as in use and is never
// the reason for a deletion.
struct SubkeyState {
  bool exists = false;
  bool readable = false;
  bool empty = false;
  bool InUse() const { return exists && !empty; }
  bool ExistsEmpty() const { return exists && empty; }
};

SubkeyState StateOf(RegistryAccessor& registry, RootKey rootKey, const std::string& path) {
  const KeyPresence presence = registry.ProbeKeyPresence(path);
  SubkeyState state;
  state.exists = presence != KeyPresence::Missing;
  state.readable = presence == KeyPresence::Readable;
  state.empty = state.readable && IsKeyEmpty(rootKey, path);
  return state;
}

std::string Subkey(const std::string& key, std::string_view name) {
  return key + "\\" + std::string(name);
}

// The class names of an open-with class list, in order, up to the first
// registered one; true when a registered one was found. Names after it are
// neither tested nor listed.
bool ListUnregisteredClasses(RegistryAccessor& registry, Names& invalidClasses) {
  Names classes;
  registry.ValueNames(classes);
  for (const std::string& name : classes) {
    // The unnamed value tests "\", the root itself: registered.
    if (KeyExists(RootKey::ClassesRoot, "\\" + name)) return true;
    invalidClasses.push_back(name);
  }
  return false;
}

}  // namespace

std::string TRoutineFileExtensions::CategoryName() const { return "File Extensions"; }

std::string TRoutineFileExtensions::Description() const {
  return "Checks for valid file extensions and related applications";
}

void TRoutineFileExtensions::Scan(ListItem& scanRow) {
  WalkStartKeys(scanRow, RootKey::CurrentUser, kFileExtsKeys, kFileExtsWalk,
                [this](const WalkItem& item) { return CheckFileExt(item); });
  // The top-level keys: the walk starts at the root.
  WalkStartKey(scanRow, RootKey::ClassesRoot, "", kClassesRootWalk,
               [this](const WalkItem& item) { return CheckClassesRootKey(item); });
}

ItemEnd TRoutineFileExtensions::CheckFileExt(const WalkItem& item) {
  const std::string& extension = item.name;
  if (!extension.starts_with('.')) return ItemEnd::Skip;
  RegistryAccessor& registry = item.registry;
  const RootKey rootKey = item.root;
  const std::string key = item.Key();
  const std::string location = item.ShowScanning();
  // An extension whose key cannot be read is not judged.
  if (registry.ProbeKeyPresence(key) == KeyPresence::Unreadable) return ItemEnd::Next;
  Names invalidClasses;
  const SubkeyState openWithList = StateOf(registry, rootKey, Subkey(key, kOpenWithList));
  const SubkeyState classList = StateOf(registry, rootKey, Subkey(key, kOpenWithProgids));
  const bool userChoice =
      registry.ProbeKeyPresence(Subkey(key, kUserChoice)) != KeyPresence::Missing;
  // A class list that cannot be read may name registered classes: taken as
  // one that does.
  bool registeredClassFound = classList.exists && !classList.readable;
  if (classList.InUse() && classList.readable &&
      registry.Open(Subkey(key, kOpenWithProgids), false))
    registeredClassFound = ListUnregisteredClasses(registry, invalidClasses);
  const bool classListInUse = classList.InUse() && registeredClassFound;

  const bool unused = (ValueCount(rootKey, key) == 0 && !openWithList.InUse() && !userChoice &&
                       !classListInUse) ||
                      IsKeyEmpty(rootKey, key);
  if (unused) {
    Report(item.scanRow, location, extension, kUnusedExtension, kPriorityHigh);
    return ItemEnd::Next;
  }
  if (openWithList.ExistsEmpty())
    Report(item.scanRow, Subkey(location, kOpenWithList), std::string(kOpenWithList), kUnusedKey,
           kPriorityHigh);
  if (classList.exists && (classList.empty || !registeredClassFound)) {
    Report(item.scanRow, Subkey(location, kOpenWithProgids), std::string(kOpenWithProgids),
           kUnusedKey, kPriorityHigh);
  } else {
    for (const std::string& name : invalidClasses)
      Report(item.scanRow, Subkey(Subkey(location, kOpenWithProgids), name), name, kInvalidClass,
             kPriorityHigh);
  }
  return ItemEnd::Next;
}

ItemEnd TRoutineFileExtensions::CheckClassesRootKey(const WalkItem& item) {
  RegistryAccessor& registry = item.registry;
  if (!item.Open()) return ItemEnd::Next;
  const std::string location = item.ShowScanning();
  Names values;
  registry.ValueNames(values);
  const std::string defaultText = registry.ReadText("");
  const bool hasSubkeys = registry.SubkeyCount() > 0;
  const bool onlyEmptyDefault = values.size() == 1 && values.front().empty() && defaultText.empty();
  if ((values.empty() || onlyEmptyDefault) && !hasSubkeys) {
    Report(item.scanRow, location, defaultText, kEmptyKey, kPriorityHigh);
  } else if (item.name.starts_with('.') && !hasSubkeys && values.size() == 1 &&
             !registry.ProbeKey("\\" + defaultText)) {
    Report(item.scanRow, location, defaultText, kInvalidApplication, kPriorityHigh);
  }
  return ItemEnd::Next;
}

void TRoutineFileExtensions::Fix(ListItem& findingRow, const std::string& location,
                                 RootKey rootKey, const std::string& keyPath,
                                 const std::string& name) {
  const std::string& cause = findingRow.SubItem(kCauseSubItem);
  if (cause == kUnusedExtension || cause == kUnusedKey || cause == kInvalidApplication ||
      cause == kEmptyKey) {
    DeleteKey(rootKey, keyPath + name);
  } else if (cause == kInvalidClass) {
    // A class name may hold backslashes of its own, so the value name is all
    // that follows the class list key rather than the last component.
    const std::string listKey = "\\" + std::string(kOpenWithProgids) + "\\";
    const std::size_t at = location.find(listKey);
    if (at == std::string::npos) {
      DeleteValue(rootKey, keyPath, name);
      return;
    }
    DeleteValue(rootKey, location.substr(0, at + listKey.size() - 1),
                location.substr(at + listKey.size()));
  }
}

}  // namespace qv

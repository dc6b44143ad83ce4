#include "checks/rFileExtensions.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 2> kFileExtsKeys = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts",
};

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
// accessor and, when it does, whether it is empty. Both findings and the
// "in use" tests read it, so it is looked at once.
struct SubkeyState {
  bool exists = false;
  bool empty = false;
  bool InUse() const { return exists && !empty; }
  bool ExistsEmpty() const { return exists && empty; }
};

SubkeyState StateOf(RegistryAccessor& registry, RootKey rootKey, const std::string& path) {
  SubkeyState state;
  state.exists = registry.ProbeKey(path);
  state.empty = state.exists && TRoutine::IsKeyEmpty(rootKey, path);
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
  // A later walk runs even after a stop in an earlier one; its guard then
  // marks the row.
  for (std::string_view key : kFileExtsKeys)
    ScanFileExts(scanRow, RootKey::CurrentUser, std::string(key));
  ScanClassesRoot(scanRow, RootKey::ClassesRoot, "");
}

void TRoutineFileExtensions::ScanFileExts(ListItem& scanRow, RootKey rootKey,
                                          const std::string& keyPath) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(rootKey, keyPath))) return;
  RegistryAccessor registry(FullAccess);
  registry.SetRoot(rootKey);
  if (!registry.Open(keyPath, false)) return;
  Names extensions;
  registry.SubkeyNames(extensions);
  Names invalidClasses;
  for (const std::string& extension : extensions) {
    if (!extension.starts_with('.')) continue;
    const std::string key = keyPath + "\\" + extension;
    const std::string location = RootKeyAbbreviation(rootKey) + key;
    ShowScanning(scanRow, location);
    invalidClasses.clear();
    const SubkeyState openWithList = StateOf(registry, rootKey, Subkey(key, kOpenWithList));
    const SubkeyState classList = StateOf(registry, rootKey, Subkey(key, kOpenWithProgids));
    const bool userChoice = registry.ProbeKey(Subkey(key, kUserChoice));
    bool registeredClassFound = false;
    if (classList.InUse() && registry.Open(Subkey(key, kOpenWithProgids), false))
      registeredClassFound = ListUnregisteredClasses(registry, invalidClasses);
    const bool classListInUse = classList.InUse() && registeredClassFound;

    const bool unused = (ValueCount(rootKey, key) == 0 && !openWithList.InUse() && !userChoice &&
                         !classListInUse) ||
                        IsKeyEmpty(rootKey, key);
    if (unused) {
      Report(scanRow, location, extension, kUnusedExtension, kPriorityHigh);
    } else {
      if (openWithList.ExistsEmpty())
        Report(scanRow, Subkey(location, kOpenWithList), std::string(kOpenWithList), kUnusedKey,
               kPriorityHigh);
      if (classList.exists && (classList.empty || !registeredClassFound)) {
        Report(scanRow, Subkey(location, kOpenWithProgids), std::string(kOpenWithProgids),
               kUnusedKey, kPriorityHigh);
      } else {
        for (const std::string& name : invalidClasses)
          Report(scanRow, Subkey(Subkey(location, kOpenWithProgids), name), name, kInvalidClass,
                 kPriorityHigh);
      }
    }
    // This walk pumps first and looks at the stop flag afterwards.
    PumpMessages();
    if (StopRequestedFor(*this)) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

void TRoutineFileExtensions::ScanClassesRoot(ListItem& scanRow, RootKey rootKey,
                                             const std::string& keyPath) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(rootKey, keyPath))) return;
  // Without the 64-bit view flag: the view a 32-bit program sees.
  RegistryAccessor registry(DefaultAccess);
  registry.SetRoot(rootKey);
  if (!registry.Open(keyPath, false)) return;  // an empty path opens the root itself
  Names names;
  registry.SubkeyNames(names);
  Names values;
  for (const std::string& name : names) {
    const std::string key = keyPath + "\\" + name;
    if (registry.Open(key, false)) {
      const std::string location = RootKeyAbbreviation(rootKey) + key;
      ShowScanning(scanRow, location);
      registry.ValueNames(values);
      const std::string defaultText = registry.ReadText("");
      const bool hasSubkeys = registry.SubkeyCount() > 0;
      const bool onlyEmptyDefault = values.size() == 1 && values.front().empty() && defaultText.empty();
      if ((values.empty() || onlyEmptyDefault) && !hasSubkeys) {
        Report(scanRow, location, defaultText, kEmptyKey, kPriorityHigh);
      } else if (name.starts_with('.') && !hasSubkeys && values.size() == 1 &&
                 !registry.ProbeKey("\\" + defaultText)) {
        Report(scanRow, location, defaultText, kInvalidApplication, kPriorityHigh);
      }
    }
    PumpMessages();
    if (StopRequestedFor(*this)) {
      MarkIgnored(scanRow);
      return;
    }
  }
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

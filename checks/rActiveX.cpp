#include "checks/rActiveX.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "scan/KeyTests.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 8> ServerSubkeys = {
    "\\InprocHandler", "\\InprocHandler32", "\\LocalServer",   "\\LocalServer32",
    "\\DefaultIcon",   "\\PersistentHandler", "\\InprocServer", "\\InprocServer32",
};

// Identifiers whose registrations look broken on every healthy system.
constexpr std::array<std::string_view, 4> kExcludedProgIds = {
    "\\ehGLID.GLIDPlugInUDCR",
    "\\ehGLID.GLIDPlugInUDCR.1",
    "\\Search.CustomWordbreaker",
    "\\Search.CustomWordbreaker.1",
};

struct ClassPlace {
  RootKey root;
  std::string_view prefix;
};
constexpr std::array<ClassPlace, 4> kClassPlaces = {{
    {RootKey::ClassesRoot, "\\CLSID\\"},
    {RootKey::ClassesRoot, "\\Wow6432Node\\CLSID\\"},
    {RootKey::CurrentUser, "\\Software\\Classes\\CLSID\\"},
    {RootKey::CurrentUser, "\\Software\\Classes\\Wow6432Node\\CLSID\\"},
}};

constexpr const char* kMissingTypeLib = "Missing TypeLib";
constexpr const char* kMissingIcon = "Missing icon";
constexpr const char* kMissingApp = "Missing app";
constexpr const char* kInvalidPath = "Invalid path";

bool IsClassRegistered(const std::string& classId) {
  for (const ClassPlace& place : kClassPlaces)
    if (KeyExists(place.root, std::string(place.prefix) + classId)) return true;
  return false;
}

}  // namespace

std::string TRoutineActiveX::CategoryName() const { return "COM/ActiveX"; }

std::string TRoutineActiveX::Description() const {
  return "Checks validity of ActiveX and COM registry entries";
}

void TRoutineActiveX::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  // A later walk runs even after a stop in an earlier one; its guard then
  // marks the row.
  ScanProgIds(scanRow, RootKey::ClassesRoot, "");
  ScanClassIds(scanRow, RootKey::ClassesRoot, "\\CLSID");
  ScanClassIds(scanRow, RootKey::ClassesRoot, "\\Wow6432Node\\CLSID");
}

bool TRoutineActiveX::OpenStartKey(ListItem& scanRow, RegistryAccessor& registry,
                                   RootKey rootKey, const std::string& keyPath) const {
  if (StopBeforeStartKey(scanRow)) return false;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(rootKey, keyPath))) return false;
  registry.SetRoot(rootKey);
  return registry.Open(keyPath, false);  // an empty path opens the root itself
}

bool TRoutineActiveX::IsExcludedProgId(RootKey rootKey, const std::string& keyPath) {
  if (rootKey != RootKey::ClassesRoot) return false;
  for (std::string_view excluded : kExcludedProgIds)
    if (keyPath == excluded) return true;
  return false;
}

void TRoutineActiveX::CheckFileKey(ListItem& scanRow, RegistryAccessor& registry,
                                   const std::string& key, const std::string& location,
                                   const char* cause) {
  if (!registry.Open(key, false)) return;
  // Texts without a drive (a library name with an index, a bare program
  // name, "%1") are not judged at all.
  const std::string text = registry.ReadText("");
  if (IsAbsolutePath(text) && !PathExists(text, false))
    Report(scanRow, location, text, cause, kPriorityHigh);
}

void TRoutineActiveX::ScanProgIds(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) {
  RegistryAccessor registry(ReadAccess);
  if (!OpenStartKey(scanRow, registry, rootKey, keyPath)) return;
  std::vector<std::string> names;
  registry.SubkeyNames(names);
  for (const std::string& name : names) {
    const std::string key = keyPath + "\\" + name;
    if (IsExcludedProgId(rootKey, key) || !registry.Open(key, false)) continue;
    const std::string location = RootKeyAbbreviation(rootKey) + key;
    ShowScanning(scanRow, location);
    std::string classId;
    bool unregistered = false;
    if (registry.Open(key + "\\CLSID", false)) {
      classId = registry.ReadText("");
      unregistered = !IsClassRegistered(classId);
    }
    // A shell verb keeps an identifier useful without its class.
    const bool hasShell = registry.Open(key + "\\shell", false);
    if (unregistered && !hasShell) {
      Report(scanRow, location, classId, kMissingTypeLib, kPriorityHigh);
    } else {
      CheckFileKey(scanRow, registry, key + "\\DefaultIcon", location + "\\DefaultIcon", kMissingIcon);
      CheckFileKey(scanRow, registry, key + "\\Shell\\Open\\Command",
                   location + "\\Shell\\Open\\Command", kMissingApp);
    }
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

void TRoutineActiveX::ScanClassIds(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) {
  RegistryAccessor registry(ReadAccess);
  if (!OpenStartKey(scanRow, registry, rootKey, keyPath)) return;
  std::vector<std::string> classIds;
  registry.SubkeyNames(classIds);
  for (const std::string& classId : classIds) {
    if (!IsGuidString(classId)) continue;
    const std::string classKey = keyPath + "\\" + classId;
    for (std::string_view suffix : ServerSubkeys) {
      const std::string key = classKey + std::string(suffix);
      if (!registry.Open(key, false)) continue;
      const std::string file = registry.ReadText("");
      const std::string location = RootKeyAbbreviation(rootKey) + key;
      ShowScanning(scanRow, location);
      // A persistent handler names another class, not a file.
      if (!file.empty() && !IsGuidString(file) && IsAbsolutePath(file) && !PathExists(file, false))
        Report(scanRow, location, file, kInvalidPath, kPriorityHigh);
    }
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

void TRoutineActiveX::Fix(ListItem& findingRow, const std::string& /*location*/, RootKey rootKey,
                          const std::string& keyPath, const std::string& name) {
  const std::string& cause = findingRow.SubItem(kCauseSubItem);
  if (cause == kMissingTypeLib || cause == kMissingIcon || cause == kInvalidPath) {
    DeleteKey(rootKey, keyPath + name);
  } else if (cause == kMissingApp) {
    // The verb key above Command goes, with Command below it.
    DeleteKey(rootKey, keyPath);
  }
}

}  // namespace qv

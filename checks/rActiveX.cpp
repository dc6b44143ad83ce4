#include "checks/rActiveX.h"

#include <array>
#include <string_view>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

// An identifier with more subkeys than the four it is tested for is not
// listed: each of them is opened.
constexpr std::size_t kProgIdSubkeysListed = 4;

constexpr std::array<std::string_view, 8> kServerSubkeys = {
    "InprocHandler", "InprocHandler32", "LocalServer",   "LocalServer32",
    "DefaultIcon",   "PersistentHandler", "InprocServer", "InprocServer32",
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

constexpr std::array<std::string_view, 2> kClassIdKeys = {"\\CLSID", "\\Wow6432Node\\CLSID"};

constexpr WalkOptions kClassesWalk{.items = WalkItems::Subkeys, .access = ReadAccess};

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
  // The identifiers are the top-level keys: the walk starts at the root.
  WalkStartKey(scanRow, RootKey::ClassesRoot, "", kClassesWalk,
               [this](const WalkItem& item) { return CheckProgId(item); });
  WalkStartKeys(scanRow, RootKey::ClassesRoot, kClassIdKeys, kClassesWalk,
                [this](const WalkItem& item) { return CheckClassId(item); });
}

bool TRoutineActiveX::IsExcludedProgId(RootKey rootKey, const std::string& keyPath) {
  if (rootKey != RootKey::ClassesRoot) return false;
  for (std::string_view excluded : kExcludedProgIds)
    if (keyPath == excluded) return true;
  return false;
}

void TRoutineActiveX::CheckFileKey(ListItem& scanRow, const RegistryAccessor& progId,
                                   const SubkeyList& subkeys, std::string_view subkey,
                                   const std::string& location, const char* cause) {
  RegistryAccessor registry(progId.Access());
  if (!subkeys.MayHold(subkey) || !registry.OpenBelow(progId, subkey)) return;
  // Texts without a drive (a library name with an index, a bare program
  // name, "%1") are not judged at all.
  const std::string text = registry.ReadText("");
  if (IsAbsolutePath(text) && !PathExists(text, false))
    Report(scanRow, location, text, cause, kPriorityHigh);
}

ItemEnd TRoutineActiveX::CheckProgId(const WalkItem& item) {
  RegistryAccessor& progId = item.registry;
  if (IsExcludedProgId(item.root, item.Key()) || !item.Open()) return ItemEnd::Skip;
  const std::string location = item.ShowScanning();
  const SubkeyList subkeys(progId, kProgIdSubkeysListed);
  std::string classId;
  bool unregistered = false;
  RegistryAccessor below(progId.Access());
  if (subkeys.MayHold("CLSID") && below.OpenBelow(progId, "CLSID")) {
    classId = below.ReadText("");
    unregistered = !IsClassRegistered(classId);
  }
  // A shell verb keeps an identifier useful without its class.
  const bool hasShell = subkeys.MayHold("shell") && below.OpenBelow(progId, "shell");
  if (unregistered && !hasShell) {
    Report(item.scanRow, location, classId, kMissingTypeLib, kPriorityHigh);
  } else {
    CheckFileKey(item.scanRow, progId, subkeys, "DefaultIcon", location + "\\DefaultIcon",
                 kMissingIcon);
    CheckFileKey(item.scanRow, progId, subkeys, "Shell\\Open\\Command",
                 location + "\\Shell\\Open\\Command", kMissingApp);
  }
  return ItemEnd::Next;
}

ItemEnd TRoutineActiveX::CheckClassId(const WalkItem& item) {
  if (!IsGuidString(item.name)) return ItemEnd::Skip;
  // The servers open below the class key. A class key that will not open
  // may still hold servers that do: those are reached from the start key.
  const bool classOpened = item.Open();
  const SubkeyList subkeys = classOpened ? SubkeyList(item.registry, kServerSubkeys.size())
                                         : SubkeyList::Unlisted();
  RegistryAccessor server(item.registry.Access());
  for (std::string_view subkey : kServerSubkeys) {
    if (!subkeys.MayHold(subkey)) continue;
    if (!(classOpened ? server.OpenBelow(item.registry, subkey) : item.OpenOn(server, subkey)))
      continue;
    const std::string file = server.ReadText("");
    std::string location = item.Location();
    location.append("\\").append(subkey);
    ShowScanning(item.scanRow, location);
    // A persistent handler names another class, not a file.
    if (!file.empty() && !IsGuidString(file) && IsAbsolutePath(file) && !PathExists(file, false))
      Report(item.scanRow, location, file, kInvalidPath, kPriorityHigh);
  }
  return ItemEnd::Next;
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

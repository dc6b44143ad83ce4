#include "checks/rHelpPath.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

// The 32-bit lists come first.
constexpr std::array<std::string_view, 4> kHelpListKeys = {
    "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\Help",
    "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\HTML Help",
    "\\SOFTWARE\\Microsoft\\Windows\\Help",
    "\\SOFTWARE\\Microsoft\\Windows\\HTML Help",
};
constexpr std::string_view kTypeLibKey = "\\TypeLib";

constexpr WalkOptions kHelpListWalk{.items = WalkItems::Values, .marksStop = false};
constexpr WalkOptions kTypeLibWalk{
    .items = WalkItems::Subkeys, .access = ReadAccess, .marksStop = false};

}  // namespace

std::string TRoutineHelpPath::CategoryName() const { return "Help and Resources"; }

std::string TRoutineHelpPath::Description() const {
  return "Checks the correct location of help files and related resources";
}

void TRoutineHelpPath::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  WalkStartKeys(scanRow, RootKey::LocalMachine, kHelpListKeys, kHelpListWalk,
                [this](const WalkItem& item) { return CheckHelpFile(item); });
  WalkStartKey(scanRow, RootKey::ClassesRoot, kTypeLibKey, kTypeLibWalk,
               [this](const WalkItem& item) { return CheckTypeLibHelpDirs(item); });
}

ItemEnd TRoutineHelpPath::CheckHelpFile(const WalkItem& helpFile) {
  const std::string location = helpFile.ShowScanning();
  std::string folder = helpFile.registry.ReadText(helpFile.name);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string path = folder + helpFile.name;
  // Strict: a path without a drive is tested as it is, and so is normally
  // reported.
  if (!PathExists(path, true))
    Report(helpFile.scanRow, location, path, "Missing File", kPriorityLow);
  return ItemEnd::Next;
}

// Every version of the library is an item of its own: a stop after any of
// them ends the walk.
ItemEnd TRoutineHelpPath::CheckTypeLibHelpDirs(const WalkItem& library) {
  RegistryAccessor& registry = library.registry;
  const std::string libraryKey = library.Key();
  if (!registry.Open(libraryKey, false)) return ItemEnd::Next;
  std::vector<std::string> versions;
  registry.SubkeyNames(versions);
  for (const std::string& version : versions) {
    const std::string helpDirKey = libraryKey + "\\" + version + "\\HELPDIR";
    const std::string location = RootKeyAbbreviation(library.root) + helpDirKey;
    ShowScanning(library.scanRow, location);
    // A HELPDIR with subkeys or named values is not examined.
    if (registry.Open(helpDirKey, false) && IsLeafKeyEmpty(library.root, helpDirKey)) {
      const std::string folder = registry.ReadText("");
      if (folder.empty() || !PathExists(folder, false))
        Report(library.scanRow, location, folder, "Missing Help Folder", kPriorityLow);
    }
    if (StopAfterItem()) return ItemEnd::Stop;
  }
  return ItemEnd::Next;
}

}  // namespace qv

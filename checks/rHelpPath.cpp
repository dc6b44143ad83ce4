#include "checks/rHelpPath.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "scan/KeyTests.h"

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

}  // namespace

std::string TRoutineHelpPath::CategoryName() const { return "Help and Resources"; }

std::string TRoutineHelpPath::Description() const {
  return "Checks the correct location of help files and related resources";
}

void TRoutineHelpPath::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  // A later walk runs even after a stop in an earlier one; its guard then
  // marks the row.
  for (std::string_view key : kHelpListKeys) ScanHelpList(scanRow, std::string(key));
  ScanTypeLibHelpDirs(scanRow, RootKey::ClassesRoot, std::string(kTypeLibKey));
}

void TRoutineHelpPath::ScanHelpList(ListItem& scanRow, const std::string& keyPath) {
  const RootKey root = RootKey::LocalMachine;
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(root, keyPath))) return;
  RegistryAccessor registry(FullAccess);
  registry.SetRoot(root);
  if (!registry.Open(keyPath, false)) return;
  std::vector<std::string> helpFiles;
  registry.ValueNames(helpFiles);
  for (const std::string& helpFile : helpFiles) {
    const std::string location = ItemLocation(root, keyPath, helpFile);
    ShowScanning(scanRow, location);
    std::string folder = registry.ReadText(helpFile);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    const std::string path = folder + helpFile;
    // Strict: a path without a drive is tested as it is, and so is
    // normally reported.
    if (!PathExists(path, true)) Report(scanRow, location, path, "Missing File", kPriorityLow);
    if (StopAfterItem()) return;
  }
}

void TRoutineHelpPath::ScanTypeLibHelpDirs(ListItem& scanRow, RootKey rootKey,
                                           const std::string& keyPath) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(rootKey, keyPath))) return;
  RegistryAccessor registry(ReadAccess);
  registry.SetRoot(rootKey);
  if (!registry.Open(keyPath, false)) return;
  std::vector<std::string> libraries;
  registry.SubkeyNames(libraries);
  std::vector<std::string> versions;
  for (const std::string& library : libraries) {
    const std::string libraryKey = keyPath + "\\" + library;
    if (registry.Open(libraryKey, false)) {
      versions.clear();
      registry.SubkeyNames(versions);
      for (const std::string& version : versions) {
        const std::string helpDirKey = libraryKey + "\\" + version + "\\HELPDIR";
        const std::string location = RootKeyAbbreviation(rootKey) + helpDirKey;
        ShowScanning(scanRow, location);
        // A HELPDIR with subkeys or named values is not examined.
        if (registry.Open(helpDirKey, false) && IsLeafKeyEmpty(rootKey, helpDirKey)) {
          const std::string folder = registry.ReadText("");
          if (folder.empty() || !PathExists(folder, false))
            Report(scanRow, location, folder, "Missing Help Folder", kPriorityLow);
        }
        if (StopAfterItem()) return;
      }
    }
    if (StopAfterItem()) return;
  }
}

}  // namespace qv

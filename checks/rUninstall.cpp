#include "checks/rUninstall.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr std::string_view kInstallerFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
constexpr std::string_view kInstallerFolders32 =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
constexpr std::string_view kInstallerFolderKeys[] = {kInstallerFolders, kInstallerFolders32};
constexpr std::string_view kUninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kUninstall32 =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

constexpr WalkOptions kInstallerFoldersWalk{.items = WalkItems::Values};
constexpr WalkOptions kUninstallWalk{.items = WalkItems::Subkeys};

// Installer-folder findings carry this category text, not the routine's name.
constexpr std::string_view kInstallerCategory = "Uninstall";
constexpr const char* kUninstallString = "UninstallString";
constexpr const char* kSystemComponent = "SystemComponent";
// Checked in every entry, system components included, in this order.
constexpr std::array<const char*, 4> kPathValues = {"InstallLocation", "InstallSource", "DisplayIcon",
                                                     "CacheLocation"};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Only a DWORD holding 1 marks the entry. A DWORD of the wrong length cannot
// be read as a number; it marks nothing rather than ending the whole scan.
bool IsSystemComponent(RegistryAccessor& entry) {
  if (!entry.HasValue(kSystemComponent)) return false;
  if (entry.ValueKind(kSystemComponent) != RegistryValueKind::Number) return false;
  if (entry.ValueSize(kSystemComponent) > 4) return false;
  return entry.ReadNumber(kSystemComponent) == 1;
}

}  // namespace

std::string TRoutineUninstall::CategoryName() const { return "Add/Remove Programs"; }

std::string TRoutineUninstall::Description() const {
  return "Checks for invalid items in the Add/Remove programs applet";
}

void TRoutineUninstall::Scan(ListItem& scanRow) {
  WalkStartKeys(scanRow, RootKey::LocalMachine, kInstallerFolderKeys, kInstallerFoldersWalk,
                [this](const WalkItem& item) { return CheckInstallerFolder(item); });
  const std::pair<RootKey, std::string_view> uninstallKeys[] = {
      {RootKey::LocalMachine, kUninstall},
      {RootKey::LocalMachine, kUninstall32},
      {RootKey::CurrentUser, kUninstall},
  };
  for (const auto& [root, key] : uninstallKeys)
    WalkStartKey(scanRow, root, key, kUninstallWalk,
                 [this](const WalkItem& item) { return CheckUninstallEntry(item); });
}

ItemEnd TRoutineUninstall::CheckInstallerFolder(const WalkItem& folder) {
  const std::string location = folder.ShowScanning();
  if (!folder.name.empty() && !PathExists(folder.name, false)) {
    Report(folder.scanRow, kInstallerCategory, location, folder.name, "Invalid path",
           kPriorityHigh);
  }
  return ItemEnd::Next;
}

ItemEnd TRoutineUninstall::CheckUninstallEntry(const WalkItem& entry) {
  const std::string entryLocation = entry.ShowScanning();
  // An entry that does not open is passed over without a stop test or pump.
  if (!entry.Open()) return ItemEnd::Skip;
  ScanUninstallEntry(entry.scanRow, entry.registry, entryLocation);
  return ItemEnd::Next;
}

void TRoutineUninstall::ScanUninstallEntry(ListItem& scanRow, RegistryAccessor& entry,
                                           const std::string& entryLocation) {
  const bool systemComponent = IsSystemComponent(entry);
  // The text reads raise for a value of another kind, ending the scan.
  const std::string uninstallString = entry.ReadText(kUninstallString);
  if (!uninstallString.empty() && !PathExists(uninstallString, false) && !systemComponent)
    Report(scanRow, entryLocation + "\\" + kUninstallString, uninstallString, "Invalid path", kPriorityHigh);
  for (const char* name : kPathValues) {
    const std::string text = entry.ReadText(name);
    if (!text.empty() && !PathExists(text, false))
      Report(scanRow, entryLocation + "\\" + name, text, "Invalid path", kPriorityHigh);
  }
}

void TRoutineUninstall::Fix(ListItem& /*findingRow*/, const std::string& /*location*/, RootKey rootKey,
                            const std::string& keyPath, const std::string& name) {
  if (Contains(keyPath, kInstallerFolders) || Contains(keyPath, kInstallerFolders32)) {
    // The folder value's name holds backslashes: key path and name together
    // are the walked key, a backslash and the whole name, which is split
    // again at its drive. (A name without a trailing backslash leaves part
    // of itself in name, so the key path alone would name the wrong value.)
    DeleteFileNameValue(rootKey, keyPath + name);
    return;
  }
  if (!Contains(keyPath, kUninstall) && !Contains(keyPath, kUninstall32)) return;
  if (name == kUninstallString) {
    DeleteKey(rootKey, keyPath);
    return;
  }
  for (const char* valueName : kPathValues) {
    if (name == valueName) {
      DeleteValue(rootKey, keyPath, name);
      return;
    }
  }
}

}  // namespace qv

#include "checks/rUninstall.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr std::string_view kInstallerFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
constexpr std::string_view kInstallerFolders32 =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
constexpr std::string_view kUninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kUninstall32 =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Installer-folder findings carry this category text, not the routine's name.
constexpr const char* kInstallerCategory = "Uninstall";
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
  ScanInstallerFolders(scanRow, RootKey::LocalMachine, std::string(kInstallerFolders));
  ScanInstallerFolders(scanRow, RootKey::LocalMachine, std::string(kInstallerFolders32));
  ScanUninstallKey(scanRow, RootKey::LocalMachine, std::string(kUninstall));
  ScanUninstallKey(scanRow, RootKey::LocalMachine, std::string(kUninstall32));
  ScanUninstallKey(scanRow, RootKey::CurrentUser, std::string(kUninstall));
}

bool TRoutineUninstall::MayWalk(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) const {
  if (StopBeforeStartKey(scanRow)) return false;
  return !SkipIgnoredStartKey(scanRow, StartKeyText(rootKey, keyPath));
}

void TRoutineUninstall::ScanInstallerFolders(ListItem& scanRow, RootKey rootKey,
                                             const std::string& keyPath) {
  if (!MayWalk(scanRow, rootKey, keyPath)) return;
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return;
  std::vector<std::string> folders;
  accessor.ValueNames(folders);
  for (const std::string& folder : folders) {
    const std::string location = ItemLocation(rootKey, keyPath, folder);
    ShowScanning(scanRow, location);
    if (!folder.empty() && !PathExists(folder, false)) {
      Form->AddFinding(kInstallerCategory, location, folder, "Invalid path",
                       std::string(kPriorityHigh), ErrorCount, scanRow);
    }
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

void TRoutineUninstall::ScanUninstallKey(ListItem& scanRow, RootKey rootKey,
                                         const std::string& keyPath) {
  if (!MayWalk(scanRow, rootKey, keyPath)) return;
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return;
  std::vector<std::string> entries;
  accessor.SubkeyNames(entries);
  for (const std::string& entry : entries) {
    const std::string entryLocation = ItemLocation(rootKey, keyPath, entry);
    ShowScanning(scanRow, entryLocation);
    // An entry that does not open is passed over without a stop test or pump.
    if (!accessor.Open(keyPath + "\\" + entry, false)) continue;
    ScanUninstallEntry(scanRow, accessor, entryLocation);
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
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

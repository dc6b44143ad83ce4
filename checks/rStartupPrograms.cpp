#include "checks/rStartupPrograms.h"

#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr const char* kRunKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunKey32 = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace

std::string TRoutineStartupPrograms::CategoryName() const { return "Startup Programs"; }

std::string TRoutineStartupPrograms::Description() const {
  return "Checks if all the Startup Programs are linked correctly";
}

void TRoutineStartupPrograms::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  if (StopBeforeStartKey(scanRow)) return;
  // The native Run key's entry stands for both keys.
  if (SkipIgnoredStartKey(scanRow, StartKeyText(RootKey::LocalMachine, kRunKey))) return;
  ScanRunKey(scanRow, RootKey::LocalMachine, kRunKey);
  ScanRunKey(scanRow, RootKey::LocalMachine, kRunKey32);
}

void TRoutineStartupPrograms::ScanRunKey(ListItem& scanRow, RootKey rootKey,
                                         const std::string& keyPath) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  const std::string keyLocation = RootKeyAbbreviation(rootKey) + keyPath;
  ShowScanning(scanRow, keyLocation);
  if (!accessor.Open(keyPath, false)) {
    scanRow.SetSubItem(kStatusSubItem, std::string(kStatusDone));
    return;
  }
  std::vector<std::string> names;
  accessor.ValueNames(names);
  for (const std::string& name : names) {
    // Raises for a number or binary Run value: that ends the category's scan.
    const std::string commandLine = accessor.ReadText(name);
    const std::string location = ItemLocation(rootKey, keyPath, name);
    ShowScanning(scanRow, location);
    if (!commandLine.empty() && !PathExists(commandLine, false))
      Report(scanRow, location, CommandLineToFilePath(commandLine), "Invalid path", kPriorityHigh);
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

}  // namespace qv

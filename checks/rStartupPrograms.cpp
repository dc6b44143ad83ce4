#include "checks/rStartupPrograms.h"

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr const char* kRunKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunKey32 = "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";

// Both keys share one guard, tested before the first: a stop in the native
// key still lets the 32-bit key test its first value.
constexpr WalkOptions kRunWalk{.items = WalkItems::Values, .guarded = false};

}  // namespace

std::string TRoutineStartupPrograms::CategoryName() const { return "Startup Programs"; }

std::string TRoutineStartupPrograms::Description() const {
  return "Checks if all the Startup Programs are linked correctly";
}

void TRoutineStartupPrograms::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  const RootKey root = RootKey::LocalMachine;
  if (StopBeforeStartKey(scanRow)) return;
  // The native Run key's entry stands for both keys.
  if (SkipIgnoredStartKey(scanRow, root, kRunKey)) return;
  for (const char* key : {kRunKey, kRunKey32}) {
    ShowScanning(scanRow, RootKeyAbbreviation(root) + key);
    const WalkEnd end = WalkStartKey(scanRow, root, key, kRunWalk,
                                     [this](const WalkItem& item) { return CheckRunValue(item); });
    if (end == WalkEnd::NotOpened) scanRow.SetSubItem(kStatusSubItem, std::string(kStatusDone));
  }
}

ItemEnd TRoutineStartupPrograms::CheckRunValue(const WalkItem& item) {
  // Raises for a number or binary Run value: that ends the category's scan.
  const std::string commandLine = item.registry.ReadText(item.name);
  const std::string location = item.ShowScanning();
  if (!commandLine.empty() && !PathExists(commandLine, false)) {
    Report(item.scanRow, location, CommandLineToFilePath(commandLine), "Invalid path",
           kPriorityHigh);
  }
  return ItemEnd::Next;
}

}  // namespace qv

#include "checks/rAppPath.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 2> kAppPathKeys = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths",
};

}  // namespace

std::string TRoutineAppPath::CategoryName() const { return "Application Path"; }

std::string TRoutineAppPath::Description() const { return "Checks for invalid application paths"; }

void TRoutineAppPath::Scan(ListItem& scanRow) {
  RegistryAccessor registry(FullAccess);
  registry.SetRoot(RootKey::LocalMachine);
  // The second key is walked even after a stop in the first; its guard then
  // marks the row.
  for (std::string_view key : kAppPathKeys) ScanKey(scanRow, registry, std::string(key));
}

void TRoutineAppPath::ScanKey(ListItem& scanRow, RegistryAccessor& registry,
                              const std::string& keyPath) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(registry.Root(), keyPath))) return;
  if (!registry.Open(keyPath, false)) return;
  std::vector<std::string> applications;
  registry.SubkeyNames(applications);
  std::vector<std::string> valueNames;
  for (const std::string& application : applications) {
    const std::string location = ItemLocation(registry.Root(), keyPath, application);
    ShowScanning(scanRow, location);
    if (!registry.Open(keyPath + "\\" + application, false)) continue;
    // Only the default value names the program; a search path is not read.
    const std::string program = registry.ReadText("");
    registry.ValueNames(valueNames);
    if (valueNames.empty() || (!program.empty() && !PathExists(program, false)))
      Report(scanRow, location, program, "Invalid path", kPriorityHigh);
    if (StopAfterItem()) return;
  }
}

void TRoutineAppPath::Fix(ListItem& /*findingRow*/, const std::string& location, RootKey rootKey,
                          const std::string& /*keyPath*/, const std::string& /*name*/) {
  DeleteKey(rootKey, location);
}

}  // namespace qv

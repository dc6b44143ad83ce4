/*
 * Walks the application subkeys of the 64-bit and 32-bit App Paths keys on the local machine. It
 * reports a subkey whose default value names a missing program, and a subkey with no values at
 * all. The repair deletes the reported subkey by its location.
 */
#include "checks/rAppPath.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 2> kAppPathKeys = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths",
};

constexpr WalkOptions kAppPathWalk{.items = WalkItems::Subkeys, .marksStop = false};

}  // namespace

std::string TRoutineAppPath::CategoryName() const { return "Application Path"; }

std::string TRoutineAppPath::Description() const { return "Checks for invalid application paths"; }

void TRoutineAppPath::Scan(ListItem& scanRow) {
  WalkStartKeys(scanRow, RootKey::LocalMachine, kAppPathKeys, kAppPathWalk,
                [this](const WalkItem& item) { return CheckApplication(item); });
}

ItemEnd TRoutineAppPath::CheckApplication(const WalkItem& application) {
  // Shown before the open, so a key that fails to open is still displayed as scanned and then
  // skipped.
  const std::string location = application.ShowScanning();
  RegistryAccessor& registry = application.registry;
  if (!application.Open()) return ItemEnd::Skip;
  // Only the default value names the program; a search path is not read.
  const std::string program = registry.ReadText("");
  std::vector<std::string> valueNames;
  registry.ValueNames(valueNames);
  // For example, values {"", "Path"} with an empty default are not reported, while a key with no
  // values is reported with an empty program text.
  if (valueNames.empty() || (!program.empty() && !PathExists(program, false)))
    Report(application.scanRow, location, program, "Invalid path", kPriorityHigh);
  return ItemEnd::Next;
}

void TRoutineAppPath::Fix(ListItem& /*findingRow*/, const std::string& location, RootKey rootKey,
                          const std::string& /*keyPath*/, const std::string& /*name*/) {
  // The location is deleted, not keyPath with name, so the whole application subkey goes with all
  // its values.
  DeleteKey(rootKey, location);
}

}  // namespace qv

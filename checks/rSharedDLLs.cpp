#include "checks/rSharedDLLs.h"

#include <array>
#include <string_view>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "scan/RoutineToolkit.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 2> kSharedDllsKeys = {
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
    "\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
};

constexpr WalkOptions kSharedDllsWalk{.items = WalkItems::Values, .marksStop = false};

struct ValuePlace {
  std::string keyPath;
  std::string valueName;
};

// Where the value of a finding lives. A location that Scan reported is a
// walked key, a backslash and the whole value name, whatever the name holds.
// Any other location is cut before the drive letter of its first ":\"; one
// without a drive falls back to its last component, so a name such as "ab"
// (reported when no file of that name exists) can still be repaired.
ValuePlace ValuePlaceOf(RootKey rootKey, const std::string& location, const std::string& name) {
  for (std::string_view key : kSharedDllsKeys) {
    const std::string prefix = RootKeyAbbreviation(rootKey) + std::string(key) + "\\";
    if (location.starts_with(prefix)) return {std::string(key), location.substr(prefix.size())};
  }
  const std::size_t colon = location.find(":\\");
  if (colon == std::string::npos || colon == 0) return {ParentKeyOfLocation(location), name};
  const std::size_t drive = colon - 1;
  return {ParentKeyOfLocation(location.substr(0, drive)), location.substr(drive)};
}

}  // namespace

std::string TRoutineSharedDLLs::CategoryName() const { return "Shared DLLs"; }

std::string TRoutineSharedDLLs::Description() const {
  return "Checks for the validity of shared DLLs on your computer";
}

void TRoutineSharedDLLs::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  WalkStartKeys(scanRow, RootKey::LocalMachine, kSharedDllsKeys, kSharedDllsWalk,
                [this](const WalkItem& item) { return CheckSharedFile(item); });
}

ItemEnd TRoutineSharedDLLs::CheckSharedFile(const WalkItem& item) {
  const std::string location = item.ShowScanning();
  // The unnamed value has no file to test; the data is never read.
  if (!item.name.empty() && !PathExists(item.name, false))
    Report(item.scanRow, location, CommandLineToFilePath(item.name), "Missing File", kPriorityHigh);
  return ItemEnd::Next;
}

void TRoutineSharedDLLs::Fix(ListItem& /*findingRow*/, const std::string& location,
                             RootKey rootKey, const std::string& keyPath,
                             const std::string& name) {
  // An empty name would make keyPath itself the key deleted.
  if (!name.empty() && KeyExists(rootKey, keyPath + name)) {
    DeleteSubKeyForced(rootKey, keyPath, name);
    return;
  }
  const ValuePlace place = ValuePlaceOf(rootKey, location, name);
  DeleteValue(rootKey, place.keyPath, place.valueName);
}

}  // namespace qv

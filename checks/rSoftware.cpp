#include "checks/rSoftware.h"

#include <utility>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr const char* kEmptyKeyCause = "Empty key";

}  // namespace

std::string TRoutineSoftware::CategoryName() const { return "Obsolete Software"; }

std::string TRoutineSoftware::Description() const { return "Checks that software key is valid"; }

void TRoutineSoftware::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  const std::pair<RootKey, const char*> softwareKeys[] = {
      {RootKey::LocalMachine, "\\Software"},
      {RootKey::LocalMachine, "\\Software\\Wow6432Node"},
      {RootKey::CurrentUser, "\\Software"},
      {RootKey::CurrentUser, "\\Software\\Wow6432Node"},
  };
  for (const auto& [rootKey, keyPath] : softwareKeys) ScanSoftwareKey(scanRow, rootKey, keyPath);
}

void TRoutineSoftware::ScanSoftwareKey(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return;
  std::vector<std::string> candidates;
  accessor.SubkeyNames(candidates);
  for (const std::string& candidate : candidates) {
    const std::string location = ItemLocation(rootKey, keyPath, candidate);
    ShowScanning(scanRow, location);
    // A tree with a key that cannot be read counts as holding data.
    if (IsKeyTreeEmpty(rootKey, keyPath + "\\" + candidate))
      Report(scanRow, location, "", kEmptyKeyCause, kPriorityHigh);
  }
}

void TRoutineSoftware::Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
                           const std::string& keyPath, const std::string& name) {
  if (findingRow.SubItem(kCauseSubItem) == kEmptyKeyCause && !IsKeyTreeEmpty(rootKey, keyPath + name)) return;
  TRoutine::Fix(findingRow, location, rootKey, keyPath, name);
}

}  // namespace qv

#include "checks/rMUI.h"

#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr const char* kMuiCacheKey =
    "\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";

}  // namespace

std::string TRoutineMUI::CategoryName() const { return "Multilingual User Interface (MUI)"; }

std::string TRoutineMUI::Description() const { return "Checks the correct location of MUI files"; }

void TRoutineMUI::Scan(ListItem& scanRow) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(RootKey::CurrentUser, kMuiCacheKey))) return;
  ErrorCount = 0;
  ScanMuiCacheKey(scanRow, kMuiCacheKey);
}

void TRoutineMUI::ScanMuiCacheKey(ListItem& scanRow, const std::string& keyPath) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  if (!accessor.Open(keyPath, false)) return;
  std::vector<std::string> names;
  accessor.ValueNames(names);
  // Every finding carries the key's location; the value column names the value.
  const std::string keyLocation = RootKeyAbbreviation(RootKey::CurrentUser) + keyPath;
  for (const std::string& name : names) {
    ShowScanning(scanRow, keyLocation);
    // The unnamed value is tested like any other name.
    if (!PathExists(name, false)) Report(scanRow, keyLocation, name, "Missing File", kPriorityLow);
    // A stop here leaves "Status" alone: the scan run marks the row "Done".
    if (StopAfterItem()) return;
  }
}

void TRoutineMUI::Fix(ListItem& findingRow, const std::string& /*location*/, RootKey rootKey,
                      const std::string& /*keyPath*/, const std::string& /*name*/) {
  DeleteValue(rootKey, findingRow.SubItem(kLocationSubItem), findingRow.SubItem(kValueSubItem));
}

}  // namespace qv

#include "checks/rMUI.h"

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr const char* kMuiCacheKey =
    "\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache";

// A stop leaves "Status" alone: the scan run marks the row "Done".
constexpr WalkOptions kMuiCacheWalk{.items = WalkItems::Values, .marksStop = false};

}  // namespace

std::string TRoutineMUI::CategoryName() const { return "Multilingual User Interface (MUI)"; }

std::string TRoutineMUI::Description() const { return "Checks the correct location of MUI files"; }

void TRoutineMUI::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  WalkStartKey(scanRow, RootKey::CurrentUser, kMuiCacheKey, kMuiCacheWalk,
               [this](const WalkItem& item) { return CheckCachedFile(item); });
}

// Every finding carries the key's location; the value column names the value.
ItemEnd TRoutineMUI::CheckCachedFile(const WalkItem& item) {
  const std::string keyLocation = RootKeyAbbreviation(item.root) + std::string(item.keyPath);
  ShowScanning(item.scanRow, keyLocation);
  // The unnamed value is tested like any other name.
  if (!PathExists(item.name, false))
    Report(item.scanRow, keyLocation, item.name, "Missing File", kPriorityLow);
  return ItemEnd::Next;
}

void TRoutineMUI::Fix(ListItem& findingRow, const std::string& /*location*/, RootKey rootKey,
                      const std::string& /*keyPath*/, const std::string& /*name*/) {
  DeleteValue(rootKey, findingRow.SubItem(kLocationSubItem), findingRow.SubItem(kValueSubItem));
}

}  // namespace qv

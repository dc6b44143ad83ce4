/*
 * Reports each vendor key directly below the machine's and the current user's Software keys,
 * native and Wow6432Node, whose whole tree holds no data. Scan walks the four start keys in turn
 * and hands every subkey to CheckVendorKey. Fix finds this routine's findings by the cause column,
 * so Report and Fix must keep sharing the one cause constant.
 */
#include "checks/rSoftware.h"

#include <utility>

#include "platform/registry/uRegistry.h"
#include "ui/ListView.h"

namespace qv {
namespace {

constexpr const char* kEmptyKeyCause = "Empty key";

constexpr WalkOptions kSoftwareWalk{
    .items = WalkItems::Subkeys, .guarded = false, .afterItem = AfterItem::Nothing};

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
  for (const auto& [rootKey, keyPath] : softwareKeys)
    WalkStartKey(scanRow, rootKey, keyPath, kSoftwareWalk,
                 [this](const WalkItem& item) { return CheckVendorKey(item); });
}

ItemEnd TRoutineSoftware::CheckVendorKey(const WalkItem& vendor) {
  const std::string location = vendor.ShowScanning();
  // A tree with a key that cannot be read counts as holding data.
  if (IsKeyTreeEmpty(vendor.root, vendor.Key()))
    Report(vendor.scanRow, location, "", kEmptyKeyCause, kPriorityHigh);
  return ItemEnd::Next;
}

void TRoutineSoftware::Fix(ListItem& findingRow, const std::string& location, RootKey rootKey,
                           const std::string& keyPath, const std::string& name) {
  // keyPath plus name rebuilds the vendor key the scan reported; a finding with any other cause
  // goes straight to the base repair without the fresh look.
  if (findingRow.SubItem(kCauseSubItem) == kEmptyKeyCause && !IsKeyTreeEmpty(rootKey, keyPath + name)) return;
  TRoutine::Fix(findingRow, location, rootKey, keyPath, name);
}

}  // namespace qv

#include "checks/rStartMenu.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 4> kMenuOrderKeys = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs",
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs",
};

}  // namespace

std::string TRoutineStartMenu::CategoryName() const { return "Obsolete Start Menu"; }

std::string TRoutineStartMenu::Description() const {
  return "Checks the validity of all items in the Start menu";
}

void TRoutineStartMenu::Scan(ListItem& scanRow) {
  for (std::string_view key : kMenuOrderKeys) ScanMenuOrderKey(scanRow, std::string(key));
}

void TRoutineStartMenu::ScanMenuOrderKey(ListItem& scanRow, const std::string& keyPath) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(RootKey::CurrentUser, keyPath))) return;
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  if (!accessor.Open(keyPath, false)) return;
  std::vector<std::string> entries;
  accessor.SubkeyNames(entries);
  for (const std::string& entry : entries) {
    const bool opened = accessor.Open(keyPath + "\\" + entry, false);
    const std::string location = ItemLocation(RootKey::CurrentUser, keyPath, entry);
    ShowScanning(scanRow, location);
    // Only subkeys count; values in the entry do not.
    if (opened && accessor.SubkeyCount() == 0) Report(scanRow, location, entry, "Invalid key", kPriorityLow);
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

}  // namespace qv

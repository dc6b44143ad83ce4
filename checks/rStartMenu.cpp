/*
 * Walks the subkeys of Explorer's menu-order Programs keys for the current user, in both the Start
 * Menu2 and Start Menu forms, under Software and under Wow6432Node. Each entry that opens but has
 * no subkeys is reported, with the entry's name in the value column.
 */
#include "checks/rStartMenu.h"

#include <array>
#include <string_view>

#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 4> kMenuOrderKeys = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs",
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu2\\Programs",
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Start Menu\\Programs",
};

constexpr WalkOptions kMenuOrderWalk{.items = WalkItems::Subkeys};

}  // namespace

std::string TRoutineStartMenu::CategoryName() const { return "Obsolete Start Menu"; }

std::string TRoutineStartMenu::Description() const {
  return "Checks the validity of all items in the Start menu";
}

void TRoutineStartMenu::Scan(ListItem& scanRow) {
  WalkStartKeys(scanRow, RootKey::CurrentUser, kMenuOrderKeys, kMenuOrderWalk,
                [this](const WalkItem& item) { return CheckMenuEntry(item); });
}

ItemEnd TRoutineStartMenu::CheckMenuEntry(const WalkItem& entry) {
  // Opened before SubkeyCount so the accessor points at this entry; an entry that fails to open is
  // still shown as scanned but is never reported.
  const bool opened = entry.Open();
  const std::string location = entry.ShowScanning();
  // Only subkeys count; values in the entry do not.
  if (opened && entry.registry.SubkeyCount() == 0)
    Report(entry.scanRow, location, entry.name, "Invalid key", kPriorityLow);
  return ItemEnd::Next;
}

}  // namespace qv

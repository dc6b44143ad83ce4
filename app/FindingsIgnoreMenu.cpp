/*
 * Builds the findings list's context menu and carries out its two commands. Prepare runs as the
 * menu opens and enables the value command only when ValueOfFinding, which reads the registry,
 * finds a value for the selected row. Each command adds an entry to the ignore list, then removes
 * every row the matching IgnoreRule covers and lowers the error count shown for each removed row's
 * category.
 */
#include "app/FindingsIgnoreMenu.h"

#include "app/ScanPage.h"

#include <algorithm>

#include "platform/registry/uRegistry.h"
#include "scan/FixArguments.h"
#include "scan/IgnoreList.h"
#include "ui/ListView.h"

namespace qv {
namespace {
// Menu item indices in the order the constructor adds the items; SetItemEnabled goes by these.
enum Command { kKeyCommand, kValueCommand };

bool HoldsValue(RootKey root, const std::string& keyPath, const std::string& name) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(root);
  // Read access only; false when the key cannot be opened as well as when the value is absent.
  return accessor.Open(keyPath, false) && accessor.HasValue(name);
}
}  // namespace

std::optional<FindingValue> ValueOfFinding(const std::string& location, const std::string& value) {
  const std::optional<FixArguments> place = FixArgumentsOf(location);
  if (!place) return std::nullopt;
  const std::string path = place->keyPath + place->name;
  // Case one: the last component names a value, not a key. Example: "...\Run\Tool", with no key
  // Tool but a value Tool in Run, gives keyLocation "...\Run" (the name and its separator cut off)
  // and valueName "Tool".
  if (!place->name.empty() && !KeyExists(place->rootKey, path) &&
      HoldsValue(place->rootKey, place->keyPath, place->name)) {
    return FindingValue{location.substr(0, location.size() - place->name.size() - 1), place->name};
  }
  // Case two: the location is a key, and the value column names one of its values.
  if (!value.empty() && HoldsValue(place->rootKey, path, value)) return FindingValue{location, value};
  return std::nullopt;
}

FindingsIgnoreMenu::FindingsIgnoreMenu(ScanPage& page)
    : FindingsPopup(&page.grbScanResult, "FindingsPopup"), page_(page) {
  FindingsPopup.Add(kIgnoreThisKey, [this] { IgnoreThisKey(); });
  FindingsPopup.Add(kIgnoreThisValue, [this] { IgnoreThisValue(); });
  FindingsPopup.OnPopup = [this] { Prepare(); };
  page.lvScanResult.SetPopup(&FindingsPopup);
}

void FindingsIgnoreMenu::Prepare() {
  const ListItem* finding = page_.lvScanResult.Selected();
  FindingsPopup.SetItemEnabled(kKeyCommand, finding != nullptr);
  // Calls the registry each time the menu opens, so the state reflects the registry as it is now.
  FindingsPopup.SetItemEnabled(
      kValueCommand, finding != nullptr && ValueOfFinding(finding->SubItem(kLocationSubItem),
                                                          finding->SubItem(kValueSubItem)));
}

void FindingsIgnoreMenu::IgnoreThisKey() {
  const ListItem* finding = page_.lvScanResult.Selected();
  if (finding == nullptr) return;
  const std::string location = finding->SubItem(kLocationSubItem);
  AddIgnoredKey(location);
  RemoveCovered(IgnoreRule{IgnoreEntryName(location), true, {}});
}

void FindingsIgnoreMenu::IgnoreThisValue() {
  const ListItem* finding = page_.lvScanResult.Selected();
  if (finding == nullptr) return;
  const std::optional<FindingValue> value =
      ValueOfFinding(finding->SubItem(kLocationSubItem), finding->SubItem(kValueSubItem));
  if (!value) return;
  AddIgnoredValue(value->keyLocation, value->valueName);
  RemoveCovered(IgnoreRule{IgnoreEntryName(value->keyLocation), false, {value->valueName}});
}

void FindingsIgnoreMenu::RemoveCovered(const IgnoreRule& rule) {
  ListView& findings = page_.lvScanResult;
  findings.BeginUpdate();
  // Walks backwards so Delete does not shift the rows still to be visited.
  for (int i = findings.Count() - 1; i >= 0; --i) {
    ListItem& row = findings.Item(i);
    if (!RuleCoversFinding(rule, row.SubItem(kLocationSubItem), row.SubItem(kValueSubItem))) continue;
    Uncount(row);
    findings.Delete(i);
  }
  findings.EndUpdate();
  // Repair is disabled once no findings remain.
  if (findings.Count() == 0) page_.btnRepair.SetEnabled(false);
}

void FindingsIgnoreMenu::Uncount(const ListItem& finding) {
  auto* routine = finding.DataAs<TRoutine>();
  // Rows without a routine have no category count to lower.
  if (routine == nullptr) return;
  for (ListItem& category : page_.lvScanRegItems) {
    if (category.Data() != routine) continue;
    // Clamped at zero, so the count shown never goes negative.
    routine->ErrorCount = std::max(0, routine->ErrorCount - 1);
    category.SetSubItem(kErrorsSubItem, std::to_string(routine->ErrorCount));
    return;
  }
}

}  // namespace qv

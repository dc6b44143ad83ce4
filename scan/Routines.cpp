/*
 * Keeps the process-wide set of check routines, built from a factory table, and links the findings
 * list to them. RegisterRoutines fills an owning vector and a parallel list of raw pointers in
 * table order, which RoutineList, RoutineCategoryNames and FindRoutineByName read. RecordFinding
 * adds a checked row stamped with the scan row's data, and FindingOfRow turns such a row back into
 * a Finding value whose routine is read from that data. TRoutine::Fix is the base repair: it
 * deletes the named key when it exists, otherwise the value.
 */
#include "scan/Routines.h"

#include <algorithm>

#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "scan/RoutineToolkit.h"
#include "ui/ListView.h"

namespace qv {
namespace {

// Owns the routines for the life of the process.
std::vector<std::unique_ptr<TRoutine>>& OwnedRoutines() {
  static std::vector<std::unique_ptr<TRoutine>> routines;
  return routines;
}

std::vector<TRoutine*>& Routines() {
  static std::vector<TRoutine*> routines;
  return routines;
}

}  // namespace

// Both vectors are built locally and assigned only at the end; a null factory is skipped, so the
// list can be shorter than the table.
void RegisterRoutines(const RoutineTable& table) {
  std::vector<std::unique_ptr<TRoutine>> owned;
  std::vector<TRoutine*> list;
  for (const RoutineFactory factory : table.Factories()) {
    if (factory == nullptr) continue;
    owned.push_back(factory());
    list.push_back(owned.back().get());
  }
  OwnedRoutines() = std::move(owned);
  Routines() = std::move(list);
}

const std::vector<TRoutine*>& RoutineList() { return Routines(); }

std::vector<std::string> RoutineCategoryNames() {
  std::vector<std::string> names;
  for (const TRoutine* routine : Routines()) names.push_back(routine->CategoryName());
  return names;
}

// Compares ASCII case-insensitively; the first match in registration order wins, and nullptr means
// no match.
TRoutine* FindRoutineByName(std::string_view name) {
  for (TRoutine* routine : Routines()) {
    if (SameTextAsciiCase(routine->CategoryName(), name)) return routine;
  }
  return nullptr;
}

void RecordFinding(ListView& findings, const std::string& category, const std::string& location,
                   const std::string& value, const std::string& cause, const std::string& priority,
                   std::int32_t& errorCount, ListItem& scanRow) {
  // The caller holds the running count, and the scan row's error column shows it after each
  // finding.
  ++errorCount;
  scanRow.SetSubItem(kErrorsSubItem, std::to_string(errorCount));
  ListItem& row = findings.Add(category);
  row.SetSubItem(kLocationSubItem, location);
  row.SetSubItem(kValueSubItem, value);
  row.SetSubItem(kCauseSubItem, cause);
  row.SetSubItem(kPrioritySubItem, priority);
  row.SetImageIndex(kFindingImageIndex);
  row.SetChecked(true);
  // The finding row carries the scan row's data, which FindingOfRow later reads as the routine.
  row.SetData(scanRow.Data());
}

Finding FindingOfRow(const ListItem& row) {
  return Finding{
      .category = row.Caption(),
      .location = row.SubItem(kLocationSubItem),
      .value = row.SubItem(kValueSubItem),
      .cause = row.SubItem(kCauseSubItem),
      .priority = row.SubItem(kPrioritySubItem),
      .routine = row.DataAs<TRoutine>(),
      .selected = row.Checked(),
  };
}

void TRoutine::Fix(ListItem& /*findingRow*/, const std::string& location, RootKey rootKey,
                   const std::string& keyPath, const std::string& name) {
  // An empty name (a location ending with a backslash) names the key's
  // unnamed value; as a key name it would make the parent the key deleted.
  if (!name.empty() && KeyExists(rootKey, keyPath + name)) {
    // An existing key wins over a value of the same name.
    DeleteSubKeyForced(rootKey, keyPath, name);
    return;
  }
  // Cuts the name's length off the end, so "X\Soft\App\Val" with name "Val" gives "X\Soft\App\".
  // The min keeps a name longer than the location from underflowing and yields "".
  const std::string keyText = location.substr(0, location.size() - std::min(name.size(), location.size()));
  DeleteValue(rootKey, ParentKeyOfLocation(keyText), name);
}

}  // namespace qv

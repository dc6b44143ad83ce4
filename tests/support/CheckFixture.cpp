/*
 * Runs one check routine the way the main scan does and exposes what it reported. BenchForm sends
 * each finding through RecordFinding into its own findings list. Scan builds a single fresh scan
 * row, points the routine at the form and calls its Scan; Findings and FindingColumns then read
 * the list back, and Fix hands a row to the finding's routine. Stops come from the message-pump
 * hook set up in the constructor, which compares the application's pump count with the target from
 * StopAtPump, so StopAtPump must be called before the scan it is meant for.
 */
#include "tests/support/CheckFixture.h"

#include <stdexcept>

#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "scan/FixArguments.h"
#include "scan/IgnoreList.h"

namespace qv::test {

BenchForm::BenchForm() : TRoutinedForm("fmMain") {}

void BenchForm::AddFinding(const std::string& category, const std::string& location,
                           const std::string& value, const std::string& cause,
                           const std::string& priority, std::int32_t& errorCount,
                           ListItem& scanRow) {
  // Passing the form's own findings list is what makes reported findings visible to Findings() and
  // Fix().
  RecordFinding(findings, category, location, value, cause, priority, errorCount, scanRow);
}

namespace {
// Only the shape is checked: C:\x passes, HKLM\... fails because its second character is not a
// colon, and a bare C: is too short.
bool IsDrivePath(std::string_view location) {
  return location.size() >= 3 && location[1] == ':' && location[2] == '\\';
}
}  // namespace

CheckFixture::CheckFixture() {
  // A stopAt_ of 0 means no stop. The equality fires at exactly one pump, so a target that has
  // already passed never triggers.
  app_.AddProcessMessagesHook([this](int count) {
    if (stopAt_ != 0 && count == stopAt_) form_.StopRequested = true;
  });
}

void CheckFixture::LoadReg(std::string_view regText) { tree_.LoadReg(regText); }

// The entry is the location's ignore-list key with its empty-named value set to 1, which marks it
// active. Failing to open it is raised rather than ignored.
void CheckFixture::Ignore(std::string_view location) {
  RegistryAccessor accessor(FullAccess);
  if (!accessor.Open("\\Software\\Quorvane\\Ignore List\\" + IgnoreEntryName(location), true))
    throw std::runtime_error("cannot write the ignore list");
  accessor.WriteText("", "1");
}

ListItem& CheckFixture::ScanRow() {
  if (form_.scanList.Count() == 0) throw std::logic_error("no scan has run");
  return form_.scanList.Item(0);
}

// The target is absolute: with 10 pumps already counted, StopAtPump(2) stops at pump 12, the
// second one from now.
void CheckFixture::StopAtPump(int count) { stopAt_ = app_.ProcessMessagesCount() + count; }

void CheckFixture::Scan(TRoutine& routine) {
  // Both lists are cleared so the new row is item 0 for ScanRow and findings from earlier runs do
  // not leak into this one.
  form_.scanList.Clear();
  form_.findings.Clear();
  ListItem& row = form_.scanList.Add(routine.CategoryName());
  row.SetSubItem(kScanningSubItem, "");
  row.SetSubItem(kErrorsSubItem, "0");
  row.SetSubItem(kStatusSubItem, std::string(kStatusScanning));
  row.SetData(&routine);
  // This is reset on every scan, so a stop left over from a previous scan carries over only when
  // StopBeforeScan asked for it.
  form_.StopRequested = stopBeforeScan_;
  routine.Form = &form_;
  routine.ErrorCount = 0;
  routine.Scan(row);
  // Done replaces only the Scanning status, so any status the routine set itself is kept.
  if (row.SubItem(kStatusSubItem) == kStatusScanning)
    row.SetSubItem(kStatusSubItem, std::string(kStatusDone));
}

std::string CheckFixture::ScanError(TRoutine& routine) {
  try {
    // Scan cleared the lists before running, so findings reported before the throw can still be
    // read afterwards.
    Scan(routine);
  } catch (const RegistryError& error) {
    return error.what();
  }
  return "";
}

std::vector<Finding> CheckFixture::Findings() const {
  std::vector<Finding> findings;
  for (ListItem& row : form_.findings) findings.push_back(FindingOfRow(row));
  return findings;
}

std::vector<std::vector<std::string>> CheckFixture::FindingColumns() const {
  std::vector<std::vector<std::string>> rows;
  for (const Finding& finding : Findings())
    rows.push_back({finding.category, finding.location, finding.value, finding.cause, finding.priority});
  return rows;
}

void CheckFixture::Fix(int findingIndex) {
  ListItem& row = form_.findings.Item(findingIndex);
  const Finding finding = FindingOfRow(row);
  auto arguments = FixArgumentsOf(finding.location);
  // A file's path (C:\...) reaches its routine's Fix too, with registry
  // arguments that routine does not read.
  if (!arguments && IsDrivePath(finding.location))
    arguments = FixArguments{RootKey::CurrentUser, ParentKeyOfLocation(finding.location) + "\\",
                             LastKeyComponent(finding.location)};
  // A location that FixArgumentsOf cannot read and that is not a drive path cannot be fixed.
  if (!arguments) throw std::logic_error("finding without a root word: " + finding.location);
  finding.routine->Fix(row, finding.location, arguments->rootKey, arguments->keyPath,
                       arguments->name);
}

bool CheckFixture::KeyExists(RootKey root, std::string_view path) {
  // The call is qualified so the namespace function runs, not this member again.
  return qv::KeyExists(root, path);
}

bool CheckFixture::ValueExists(RootKey root, std::string_view path, std::string_view name) {
  RegistryAccessor accessor(ReadAccess);
  accessor.SetRoot(root);
  // Short-circuit: a key that fails to open gives false without asking for the value.
  return accessor.Open(path, false) && accessor.HasValue(name);
}

}  // namespace qv::test

#include "checks/rFirewall.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "ui/ListView.h"

namespace qv {
namespace {

// The lower-case "services" is how the firewall's own keys are written.
constexpr std::array<std::string_view, 3> kRulesKeys = {
    "\\System\\CurrentControlSet\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
    "\\System\\ControlSet001\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
    "\\System\\ControlSet002\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
};

// No ignore list.
constexpr WalkOptions kRulesWalk{.items = WalkItems::Values, .guarded = false};

constexpr std::string_view kAppField = "App=";  // compared exactly, letter case included

}  // namespace

std::string TRoutineFirewall::CategoryName() const { return "Firewall settings"; }

std::string TRoutineFirewall::Description() const { return "Checks for invalid firewall settings"; }

void TRoutineFirewall::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  WalkStartKeys(scanRow, RootKey::LocalMachine, kRulesKeys, kRulesWalk,
                [this](const WalkItem& item) {
                  const std::string location = item.ShowScanning();
                  // Raises for a rule that is not text, ending the scan.
                  TestRule(item.scanRow, location, item.registry.ReadText(item.name));
                  return ItemEnd::Next;
                });
}

// Every App field of the rule is tested; each missing program is a finding of
// its own under the rule's location.
void TRoutineFirewall::TestRule(ListItem& scanRow, const std::string& location, const std::string& rule) {
  std::vector<std::string> fields;
  SplitString(rule, '|', fields);
  for (const std::string& field : fields) {
    if (!field.starts_with(kAppField)) continue;
    const std::string program = field.substr(kAppField.size());
    // An empty App field names no program, so no program of it can be gone;
    // reporting it would offer the whole rule for deletion.
    if (program.empty()) continue;
    if (!PathExists(program, false)) Report(scanRow, location, program, "Invalid path", kPriorityHigh);
  }
}

void TRoutineFirewall::Fix(ListItem& findingRow, const std::string& /*location*/, RootKey rootKey,
                           const std::string& /*keyPath*/, const std::string& /*name*/) {
  const std::string& location = findingRow.SubItem(kLocationSubItem);
  for (std::string_view key : kRulesKeys) {
    const std::string prefix = ItemLocation(RootKey::LocalMachine, key, "");
    if (!location.starts_with(prefix)) continue;
    // The rule's name is everything after its key: it may hold backslashes.
    DeleteValue(rootKey, prefix, location.substr(prefix.size()));
    return;
  }
}

}  // namespace qv

#include "checks/rMRU.h"

#include <stdexcept>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr const char* kRunMruKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
// The order value of the history, not an entry.
constexpr const char* kMruListValue = "MRUList";
// Findings carry this text rather than the category name.
constexpr const char* kFindingCategory = "Most Recently Used List";

// The extension of a path: from its last "." after the last "\" or ":".
std::string FileExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  const std::size_t separator = path.find_last_of("\\:");
  if (separator != std::string::npos && separator > dot) return "";
  return path.substr(dot);
}

// The Run dialog stores what was typed followed by "\1" (two characters);
// what remains is taken for a program, ".exe" added unless it ends so
// exactly.
std::string ProgramOfEntry(const std::string& entry) {
  std::string program = WindowsLength(entry) > 1 ? DropLastCharacters(entry, 2) : entry;
  if (FileExtension(program) != ".exe") program += ".exe";
  return program;
}

}  // namespace

std::string TRoutineMRU::CategoryName() const { return "Most Recently Used List (MRU)"; }

std::string TRoutineMRU::Description() const {
  return "Checks the items in the most recently used list are valid";
}

void TRoutineMRU::Scan(ListItem& scanRow) {
  const RootKey root = RootKey::CurrentUser;
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(root, kRunMruKey))) return;
  RegistryAccessor registry(FullAccess);
  registry.SetRoot(root);
  if (!registry.Open(kRunMruKey, false)) return;
  std::vector<std::string> entries;
  registry.ValueNames(entries);
  for (const std::string& entry : entries) {
    if (entry == kMruListValue) continue;
    const std::string location = ItemLocation(root, kRunMruKey, entry);
    ShowScanning(scanRow, location);
    const std::string program = ProgramOfEntry(registry.ReadText(entry));
    if (!program.empty() && !PathExists(program, false)) {
      if (Form == nullptr) throw std::logic_error(CategoryName() + ": a finding without a form");
      Form->AddFinding(kFindingCategory, location, program, "Invalid path",
                       std::string(kPriorityMedium), ErrorCount, scanRow);
    }
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

}  // namespace qv

#include "checks/rMRU.h"

#include <string_view>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr const char* kRunMruKey = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU";
// The order value of the history, not an entry.
constexpr const char* kMruListValue = "MRUList";
// Findings carry this text rather than the category name.
constexpr std::string_view kFindingCategory = "Most Recently Used List";

constexpr WalkOptions kHistoryWalk{.items = WalkItems::Values};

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
  WalkStartKey(scanRow, RootKey::CurrentUser, kRunMruKey, kHistoryWalk,
               [this](const WalkItem& item) { return CheckHistoryEntry(item); });
}

ItemEnd TRoutineMRU::CheckHistoryEntry(const WalkItem& entry) {
  if (entry.name == kMruListValue) return ItemEnd::Skip;
  const std::string location = entry.ShowScanning();
  const std::string program = ProgramOfEntry(entry.registry.ReadText(entry.name));
  if (!program.empty() && !PathExists(program, false))
    Report(entry.scanRow, kFindingCategory, location, program, "Invalid path", kPriorityMedium);
  return ItemEnd::Next;
}

}  // namespace qv

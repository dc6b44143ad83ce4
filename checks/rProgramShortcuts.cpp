#include "checks/rProgramShortcuts.h"

#include <stdexcept>
#include <vector>

#include "checks/uShortcut.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "settings/SettingsKeys.h"
#include "ui/ListView.h"

namespace qv {
namespace {

// The Shortcut settings value that marks a folder for the search; 0 keeps a
// folder listed but switched off.
constexpr std::int32_t kFolderSearched = 1;

constexpr const char* kInvalidPath = "Invalid path";
// Why a shortcut was not repaired, in the repair's closing message.
constexpr const char* kNotRecycledText = "The shortcut cannot be moved to the Recycle Bin";
constexpr const char* kChangedText =
    "The shortcut has changed since the scan or is reached through a link";

// Blanks and control characters off both ends.
std::string TrimBlanksAndControls(const std::string& text) {
  auto kept = [](char c) { return static_cast<unsigned char>(c) > ' '; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && !kept(text[begin])) ++begin;
  while (end > begin && !kept(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Web addresses are never tested as paths.
bool IsUrl(const std::string& target) { return target.find("://") != std::string::npos; }

}  // namespace

std::string TRoutineProgramShortcuts::CategoryName() const { return "Program Shortcuts"; }

std::string TRoutineProgramShortcuts::Description() const {
  return "Checks all shortcuts for valid links to programs and documents";
}

void TRoutineProgramShortcuts::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  judged_.clear();
  if (StopBeforeStartKey(scanRow)) return;
  RegistryAccessor settings(ReadAccess);
  settings.SetRoot(RootKey::CurrentUser);
  if (!settings.Open(kShortcutKey, false)) return;
  std::vector<std::string> folders;
  settings.ValueNames(folders);
  for (const std::string& folder : folders) {
    // Read before the test of the name, so a wrong type raises whatever the
    // value is called.
    const bool searched = settings.ReadNumber(folder) == kFolderSearched;
    // An empty name names no folder: taken as a path it would send the
    // search over the whole current drive.
    if (searched && !folder.empty()) {
      searchedFolder_ = folder;
      ScanShortcutFolder(scanRow, folder);
    }
  }
}

void TRoutineProgramShortcuts::ScanShortcutFolder(ListItem& scanRow, const std::string& folder) {
  // Everything is listed, hidden and system entries included.
  const std::vector<DirectoryEntry> entries = Platform::Files().ListDirectory(folder + "\\");
  for (const DirectoryEntry& entry : entries) {
    const std::string path = folder + "\\" + entry.name;
    if (entry.isDirectory) {
      ScanShortcutFolder(scanRow, path);
    } else if (CheckShortcutFile(scanRow, path) && StopRequested()) {
      MarkIgnored(scanRow);
      return;
    }
    // After every entry, without looking at the stop flag.
    PumpMessages();
  }
}

bool TRoutineProgramShortcuts::CheckShortcutFile(ListItem& scanRow, const std::string& path) {
  ShowScanning(scanRow, path);
  if (!IsShortcutFile(path)) return false;
  const std::string target = TrimBlanksAndControls(GetShortcutTarget(path));
  if (!target.empty() && !IsUrl(target) && !PathExists(target, false)) {
    // One reached through a link is reported, but has no identity: its
    // repair is refused.
    const auto identity = Platform::ShellServices().UnlinkedFileIdentity(searchedFolder_, path);
    if (identity) judged_[path] = JudgedShortcut{searchedFolder_, *identity};
    Report(scanRow, path, target, kInvalidPath, kPriorityMedium);
  }
  return true;
}

void TRoutineProgramShortcuts::Fix(ListItem& findingRow, const std::string& /*location*/,
                                   RootKey /*rootKey*/, const std::string& /*keyPath*/,
                                   const std::string& /*name*/) {
  const std::string shortcut = findingRow.SubItem(kLocationSubItem);
  // Only the file the scan found: a folder that has taken its name since
  // is not the finding.
  if (!Platform::Files().FileExists(shortcut)) return;
  const auto judged = judged_.find(shortcut);
  if (judged == judged_.end()) throw std::runtime_error(kChangedText);
  // To the Recycle Bin: a shortcut to an unplugged drive or a moved program
  // is the user's own file, which a wrong repair must not destroy. Where it
  // cannot go there, the shell would delete it for good: it stays.
  Shell& shell = Platform::ShellServices();
  if (!shell.HasRecycleBin(shortcut)) throw std::runtime_error(kNotRecycledText);
  switch (shell.DeleteUnlinkedFileWithUndo(judged->second.folder, shortcut,
                                           judged->second.identity)) {
    case GuardedDeletion::Moved: return;
    case GuardedDeletion::Changed: throw std::runtime_error(kChangedText);
    case GuardedDeletion::Failed: throw std::runtime_error(kNotRecycledText);
  }
}

}  // namespace qv

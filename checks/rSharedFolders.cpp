#include "checks/rSharedFolders.h"

#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr std::string_view kWindows9xShareKeys[] = {
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan",
};
constexpr std::string_view kWindowsNtShareKeys[] = {
    "\\SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares",
    "\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares",
    "\\SYSTEM\\ControlSet002\\Services\\lanmanserver\\Shares",
};

constexpr WalkOptions kSharesWalk{.items = WalkItems::Values,
                                  .access = ReadAccess,
                                  .marksStop = false,
                                  .stopBeforeItem = true};

// The name as a path: "X:" is drive X's current folder, anything else is
// relative to the program's current folder.
bool NamesExistingFolder(const std::string& name) {
  return Platform::Files().DirectoryExists(name);
}

}  // namespace

std::string TRoutineSharedFolders::CategoryName() const { return "Shared Folder"; }

std::string TRoutineSharedFolders::Description() const {
  return "Checks if all the files are in the correct place in the Shared Folder";
}

void TRoutineSharedFolders::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  using Keys = std::span<const std::string_view>;
  const Keys keys = IsWindows9x() ? Keys(kWindows9xShareKeys) : Keys(kWindowsNtShareKeys);
  WalkStartKeys(scanRow, RootKey::LocalMachine, keys, kSharesWalk,
                [this](const WalkItem& item) { return CheckShare(item); });
}

ItemEnd TRoutineSharedFolders::CheckShare(const WalkItem& share) {
  const std::string location = share.ShowScanning();
  // Only names of two characters (as Windows counts them) are tested; the
  // data is never read.
  if (WindowsLength(share.name) == 2 && !NamesExistingFolder(share.name))
    Report(share.scanRow, location, share.name, "Folder not existed", kPriorityHigh);
  return ItemEnd::Next;
}

}  // namespace qv

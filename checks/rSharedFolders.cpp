#include "checks/rSharedFolders.h"

#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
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

bool IsWindows9x(int versionCode) { return versionCode >= 1 && versionCode <= 3; }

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
  RefreshVersionInfo();
  // A later key is walked even after a stop in an earlier one; its guard
  // then marks the row.
  if (IsWindows9x(WindowsVersionCode())) {
    for (std::string_view key : kWindows9xShareKeys) ScanKey(scanRow, std::string(key));
  } else {
    for (std::string_view key : kWindowsNtShareKeys) ScanKey(scanRow, std::string(key));
  }
}

void TRoutineSharedFolders::ScanKey(ListItem& scanRow, const std::string& keyPath) {
  const RootKey root = RootKey::LocalMachine;
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(root, keyPath))) return;
  RegistryAccessor registry(ReadAccess);
  registry.SetRoot(root);
  if (!registry.Open(keyPath, false)) return;
  std::vector<std::string> shares;
  registry.ValueNames(shares);
  for (const std::string& share : shares) {
    if (StopRequestedFor(*this)) return;
    const std::string location = ItemLocation(root, keyPath, share);
    ShowScanning(scanRow, location);
    // Only names of two characters (as Windows counts them) are tested; the
    // data is never read.
    if (WindowsLength(share) == 2 && !NamesExistingFolder(share))
      Report(scanRow, location, share, "Folder not existed", kPriorityHigh);
    if (StopAfterItem()) return;
  }
}

}  // namespace qv

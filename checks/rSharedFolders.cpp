#include "checks/rSharedFolders.h"

#include <cctype>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "platform/text/TextEncoding.h"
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

// The entry of a share's text list that names its folder.
constexpr std::string_view kPathEntry = "Path=";

// A letter and a colon: the share stands for that drive's current folder.
bool IsDriveName(std::string_view name) {
  return name.size() == 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// The folder a share's text list names; empty when the data is no text list
// or holds no (or an empty) folder entry.
std::string FolderOfShare(RegistryAccessor& registry, const std::string& share) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (!registry.ReadRaw(share, &type, &data) || type != reg::kMultiSz) return "";
  for (const std::string& entry : FromRegMultiSzBytes(data)) {
    if (SameTextAsciiCase(std::string_view(entry).substr(0, kPathEntry.size()), kPathEntry))
      return entry.substr(kPathEntry.size());
  }
  return "";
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

// A drive's share is judged by its name, taken as a path ("X:" is drive X's
// current folder); any other share by the folder its data names, since a
// share name (never holding a colon on the NT family) says nothing about
// where its folder is. A share whose folder cannot be told is not judged.
ItemEnd TRoutineSharedFolders::CheckShare(const WalkItem& share) {
  const std::string location = share.ShowScanning();
  const std::string folder =
      IsDriveName(share.name) ? share.name : FolderOfShare(share.registry, share.name);
  if (!folder.empty() && !Platform::Files().DirectoryExists(folder))
    Report(share.scanRow, location, folder, "Folder not existed", kPriorityHigh);
  return ItemEnd::Next;
}

}  // namespace qv

#include "checks/rShellExtensions.h"

#include <vector>

#include "checks/CheckSteps.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr const char* kApprovedKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// The routine's own test, not PathExists: the text as stored (no environment
// expansion, no WOW64 variants), then the file CommandLineToFilePath cuts
// out of it, then a folder of that exact name.
bool ServerFileIsPresent(const std::string& serverPath) {
  if (serverPath.empty()) return true;
  FileSystem& files = Platform::Files();
  return files.FileExists(serverPath) || files.FileExists(CommandLineToFilePath(serverPath)) ||
         files.DirectoryExists(serverPath);
}

}  // namespace

std::string TRoutineShellExtensions::CategoryName() const { return "Shell Extensions"; }

std::string TRoutineShellExtensions::Description() const {
  return "Checks if there are missing links in the Shell Extensions";
}

void TRoutineShellExtensions::Scan(ListItem& scanRow) {
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(RootKey::LocalMachine, kApprovedKey))) return;
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  if (!accessor.Open(kApprovedKey, false)) return;
  std::vector<std::string> classIds;
  accessor.ValueNames(classIds);
  accessor.Close();
  accessor.SetRoot(RootKey::ClassesRoot);
  for (const std::string& classId : classIds) {
    // A class without a server registration is passed over without a stop
    // test or pump.
    if (!accessor.Open("\\CLSID\\" + classId + "\\InprocServer32", false)) continue;
    // Raises for a default value that is not text, ending the scan.
    const std::string serverPath = accessor.ReadText("");
    const std::string location = ItemLocation(RootKey::LocalMachine, kApprovedKey, classId);
    ShowScanning(scanRow, location);
    if (!ServerFileIsPresent(serverPath)) Report(scanRow, location, serverPath, "Invalid key", kPriorityHigh);
    if (StopAfterItem()) {
      MarkIgnored(scanRow);
      return;
    }
  }
}

}  // namespace qv

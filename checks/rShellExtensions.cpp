#include "checks/rShellExtensions.h"

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr const char* kApprovedKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

constexpr WalkOptions kApprovedWalk{.items = WalkItems::Values};

// The routine's own test, not PathExists (no WOW64 variants): a file of
// that name, then the file CommandLineToFilePath cuts out of it, then a
// folder of that name.
bool NamesServerFile(FileSystem& files, const std::string& text) {
  return files.FileExists(text) || files.FileExists(CommandLineToFilePath(text)) ||
         files.DirectoryExists(text);
}

// The text as stored, and with its environment references expanded: a
// server written as %SystemRoot%\System32\shell32.dll (a common form) is
// present when the expanded file is.
bool ServerFileIsPresent(const std::string& serverPath) {
  if (serverPath.empty()) return true;
  FileSystem& files = Platform::Files();
  if (NamesServerFile(files, serverPath)) return true;
  const std::string expanded = files.ExpandEnvironment(serverPath);
  return expanded != serverPath && NamesServerFile(files, expanded);
}

}  // namespace

std::string TRoutineShellExtensions::CategoryName() const { return "Shell Extensions"; }

std::string TRoutineShellExtensions::Description() const {
  return "Checks if there are missing links in the Shell Extensions";
}

void TRoutineShellExtensions::Scan(ListItem& scanRow) {
  WalkStartKey(scanRow, RootKey::LocalMachine, kApprovedKey, kApprovedWalk,
               [this](const WalkItem& item) { return CheckApproval(item); });
}

ItemEnd TRoutineShellExtensions::CheckApproval(const WalkItem& approval) {
  // The class registrations are read on the walk's accessor, turned to the
  // classes root.
  RegistryAccessor& registry = approval.registry;
  registry.SetRoot(RootKey::ClassesRoot);
  // A class without a server registration is passed over without a stop
  // test or pump.
  if (!registry.Open("\\CLSID\\" + approval.name + "\\InprocServer32", false)) return ItemEnd::Skip;
  // Raises for a default value that is not text, ending the scan.
  const std::string serverPath = registry.ReadText("");
  const std::string location = approval.ShowScanning();
  if (!ServerFileIsPresent(serverPath))
    Report(approval.scanRow, location, serverPath, "Invalid key", kPriorityHigh);
  return ItemEnd::Next;
}

}  // namespace qv

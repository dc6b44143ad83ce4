#include "checks/rWindowsService.h"

#include <array>
#include <string_view>
#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr std::array<std::string_view, 3> kServicesKeys = {
    "\\System\\CurrentControlSet\\Services",
    "\\System\\ControlSet001\\Services",
    "\\System\\ControlSet002\\Services",
};

// Service types with a program file of their own: a process of its own, a
// shared process. Drivers and combined types are not tested.
constexpr std::int32_t kOwnProcess = 16;
constexpr std::int32_t kShareProcess = 32;

}  // namespace

std::string TRoutineWindowsService::CategoryName() const { return "Windows Services"; }

std::string TRoutineWindowsService::Description() const { return "Checks for invalid windows services"; }

void TRoutineWindowsService::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  for (std::string_view key : kServicesKeys) ScanServicesKey(scanRow, RootKey::LocalMachine, std::string(key));
}

void TRoutineWindowsService::ScanServicesKey(ListItem& scanRow, RootKey rootKey, const std::string& keyPath) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(rootKey);
  if (!accessor.Open(keyPath, false)) return;
  std::vector<std::string> services;
  accessor.SubkeyNames(services);
  for (const std::string& service : services) {
    const std::string location = ItemLocation(rootKey, keyPath, service);
    ShowScanning(scanRow, location);
    if (!accessor.Open(keyPath + "\\" + service, false)) continue;
    if (!accessor.HasValue("Type")) continue;
    // Both are read before the type is looked at: a Type that is no DWORD,
    // or an ImagePath that is no text, raises and ends the scan.
    const std::int32_t type = accessor.ReadNumber("Type");
    const std::string imagePath = accessor.ReadText("ImagePath");
    if ((type == kOwnProcess || type == kShareProcess) && !PathExists(imagePath, false))
      Report(scanRow, location, imagePath, "Invalid path", kPriorityHigh);
  }
}

}  // namespace qv

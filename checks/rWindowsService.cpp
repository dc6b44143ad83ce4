#include "checks/rWindowsService.h"

#include <array>
#include <string_view>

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

constexpr WalkOptions kServicesWalk{
    .items = WalkItems::Subkeys, .guarded = false, .afterItem = AfterItem::Nothing};

}  // namespace

std::string TRoutineWindowsService::CategoryName() const { return "Windows Services"; }

std::string TRoutineWindowsService::Description() const { return "Checks for invalid windows services"; }

void TRoutineWindowsService::Scan(ListItem& scanRow) {
  ErrorCount = 0;
  WalkStartKeys(scanRow, RootKey::LocalMachine, kServicesKeys, kServicesWalk,
                [this](const WalkItem& item) { return CheckService(item); });
}

ItemEnd TRoutineWindowsService::CheckService(const WalkItem& service) {
  const std::string location = service.ShowScanning();
  RegistryAccessor& registry = service.registry;
  if (!service.Open() || !registry.HasValue("Type")) return ItemEnd::Skip;
  // Both are read before the type is looked at: a Type that is no DWORD, or
  // an ImagePath that is no text, raises and ends the scan.
  const std::int32_t type = registry.ReadNumber("Type");
  const std::string imagePath = registry.ReadText("ImagePath");
  if ((type == kOwnProcess || type == kShareProcess) && !PathExists(imagePath, false))
    Report(service.scanRow, location, imagePath, "Invalid path", kPriorityHigh);
  return ItemEnd::Next;
}

}  // namespace qv

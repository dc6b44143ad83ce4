#include "checks/rAppEvents.h"

#include <vector>

#include "checks/CheckSteps.h"
#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr const char* kAppsKey = "\\AppEvents\\Schemes\\Apps";

}  // namespace

std::string TRoutineAppEvents::CategoryName() const { return "Sound and AppEvents"; }

std::string TRoutineAppEvents::Description() const {
  return "Checks if everything is OK in your Windows Sound configurations";
}

void TRoutineAppEvents::Scan(ListItem& scanRow) {
  const RootKey root = RootKey::CurrentUser;
  if (StopBeforeStartKey(scanRow)) return;
  if (SkipIgnoredStartKey(scanRow, StartKeyText(root, kAppsKey))) return;
  RegistryAccessor registry(FullAccess);
  registry.SetRoot(root);
  if (!registry.Open(kAppsKey, false) || registry.SubkeyCount() == 0) return;
  std::vector<std::string> applications;
  registry.SubkeyNames(applications);
  std::vector<std::string> events;
  for (const std::string& application : applications) {
    registry.Close();
    const std::string applicationKey = std::string(kAppsKey) + "\\" + application;
    if (!registry.OpenReadOnly(applicationKey)) continue;
    if (registry.SubkeyCount() > 0) {
      registry.SubkeyNames(events);
      for (const std::string& event : events) {
        registry.Close();
        const std::string eventKey = applicationKey + "\\" + event;
        CheckSchemeKey(scanRow, registry, eventKey, ".Current");
        CheckSchemeKey(scanRow, registry, eventKey, ".Default");
        PumpMessages();
      }
    }
    // Tested once per application: its remaining events are still examined
    // after a stop.
    if (StopRequestedFor(*this)) {
      MarkIgnored(scanRow);
      return;
    }
    PumpMessages();
  }
}

void TRoutineAppEvents::CheckSchemeKey(ListItem& scanRow, RegistryAccessor& registry,
                                       const std::string& eventKey, const char* schemeName) {
  const std::string key = eventKey + "\\" + schemeName;
  const std::string location = RootKeyAbbreviation(registry.Root()) + key;
  ShowScanning(scanRow, location);
  if (!registry.Open(key, false)) return;
  const std::string soundFile = registry.ReadText("");
  if (!soundFile.empty() && !PathExists(soundFile, false))
    Report(scanRow, location, soundFile, "Invalid path", kPriorityLow);
  if (!StopRequestedFor(*this)) PumpMessages();
}

}  // namespace qv

/*
 * Walks each application under the current user's sound-scheme key and, for each event subkey,
 * reads the default text of its ".Current" and ".Default" scheme keys. A non-empty text that names
 * no existing file is reported at low priority. The walk's one accessor is closed and reopened on
 * each key in turn, so each open replaces the previous one.
 */
#include "checks/rAppEvents.h"

#include <vector>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

constexpr const char* kAppsKey = "\\AppEvents\\Schemes\\Apps";

constexpr WalkOptions kApplicationsWalk{.items = WalkItems::Subkeys};

}  // namespace

std::string TRoutineAppEvents::CategoryName() const { return "Sound and AppEvents"; }

std::string TRoutineAppEvents::Description() const {
  return "Checks if everything is OK in your Windows Sound configurations";
}

void TRoutineAppEvents::Scan(ListItem& scanRow) {
  WalkStartKey(scanRow, RootKey::CurrentUser, kAppsKey, kApplicationsWalk,
               [this](const WalkItem& item) { return CheckApplication(item); });
}

// The stop is tested once per application, after all its events: its
// remaining events are still examined after a stop.
ItemEnd TRoutineAppEvents::CheckApplication(const WalkItem& application) {
  RegistryAccessor& registry = application.registry;
  // Closed first so the application key is opened read-only, whatever key the walk left open.
  registry.Close();
  const std::string applicationKey = application.Key();
  if (!registry.OpenReadOnly(applicationKey)) return ItemEnd::Skip;
  // An application with no events counts as examined, not skipped.
  if (registry.SubkeyCount() == 0) return ItemEnd::Next;
  std::vector<std::string> events;
  // The event names are gathered before the loop because the loop reopens this same accessor on
  // the scheme keys.
  registry.SubkeyNames(events);
  for (const std::string& event : events) {
    registry.Close();
    const std::string eventKey = applicationKey + "\\" + event;
    CheckSchemeKey(application.scanRow, registry, eventKey, ".Current");
    CheckSchemeKey(application.scanRow, registry, eventKey, ".Default");
    PumpMessages();
  }
  return ItemEnd::Next;
}

void TRoutineAppEvents::CheckSchemeKey(ListItem& scanRow, RegistryAccessor& registry,
                                       const std::string& eventKey, const char* schemeName) {
  const std::string key = eventKey + "\\" + schemeName;
  const std::string location = RootKeyAbbreviation(registry.Root()) + key;
  ShowScanning(scanRow, location);
  // A scheme key that does not open is still shown as scanned, but it is never reported.
  if (!registry.Open(key, false)) return;
  const std::string soundFile = registry.ReadText("");
  // An empty text means no sound is set, and that is not reported.
  if (!soundFile.empty() && !PathExists(soundFile, false))
    Report(scanRow, location, soundFile, "Invalid path", kPriorityLow);
  // Pumps unless a stop is requested; the application's step ends the walk.
  StopAfterItem();
}

}  // namespace qv

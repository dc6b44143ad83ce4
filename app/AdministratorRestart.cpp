/*
 * Decides whether a failure may offer a restart with administrator rights, and carries that
 * restart out. ShowFailureOfferingElevation adds the question only when the caller reports missing
 * rights and an elevation service exists that is not already elevated. FailedOnMachineKey supplies
 * that flag for backup and restore runs by testing each failed name of the run's shortfall against
 * the machine-wide root prefixes.
 */
#include "app/AdministratorRestart.h"

#include "platform/Platform.h"
#include "platform/elevation/Elevation.h"
#include "platform/text/TextEncoding.h"

namespace qv {

namespace {

// False when the platform has no elevation service, so the service is not dereferenced when null,
// and false once elevated, so an elevated instance is not asked again.
bool MayElevate() {
  Elevation* elevation = Platform::Services().elevation;
  return elevation != nullptr && !elevation->Elevated();
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  // The size check comes first so substr never takes more than text holds; the comparison ignores
  // ASCII case, so "hkey_local_machine\Software" matches.
  return text.size() >= start.size() && SameTextAsciiCase(text.substr(0, start.size()), start);
}

}  // namespace

bool ShowFailureOfferingElevation(const std::string& text, MessageKind kind, bool rightsMissing,
                                  std::string_view page) {
  Application& app = Application::Current();
  if (!rightsMissing || !MayElevate()) {
    app.MessageBox(text, app.Title(), kind, MessageButtons::Ok);
    return false;
  }
  if (app.MessageBox(text + "\r\r" + kRestartAsAdministrator, app.Title(), kind,
                     MessageButtons::YesNo) != MessageAnswer::Yes)
    return false;
  // When the restart fails, the function returns false without Terminate and this instance keeps
  // running; the parameter looks like "/Page=Backup", which TMainForm::ShowPageOfParameter reads.
  if (!Platform::Services().elevation->RestartElevated(std::string(kPageParameter) + std::string(page)))
    return false;
  app.Terminate();
  return true;
}

bool NamesMachineKey(std::string_view name) {
  return StartsWithNoCase(name, "HKEY_LOCAL_MACHINE") || StartsWithNoCase(name, "HKEY_CLASSES_ROOT");
}

bool FailedOnMachineKey(const std::vector<RunItem>& items, const RunRecord& record) {
  for (const std::string& name : ShortfallOf(items, record).failed)
    if (NamesMachineKey(name)) return true;
  return false;
}

}  // namespace qv

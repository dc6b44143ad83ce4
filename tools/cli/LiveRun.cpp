/*
 * Runs scan and repair on the machine itself and refuses backup and restore. A scan goes through
 * read-only wrappers of the machine's registry and files, with the scan log turned off in their
 * copy of the settings. A repair runs on the machine's own services and asks on err before
 * deleting anything, unless assumeYes is set.
 */
#include "tools/cli/LiveRun.h"

#include <string>

#include "app/Main.h"
#include "settings/SettingsKeys.h"
#include "tools/cli/ReadOnlyMachine.h"

namespace qv::cli {
namespace {

// A read-only scan writes no scan log: the copy of the settings says so.
void TurnOffScanLog(MemoryRegistry& settings) {
  // When the copy of the settings has no such key, there is nothing to turn off.
  KeyHandle general = 0;
  if (settings.OpenKey(RootHandle(RootKey::CurrentUser), kGeneralKey.substr(1), reg::kAllAccess, &general) !=
      reg::kSuccess)
    return;
  settings.DeleteValue(general, kLogScanningValue);
  settings.CloseKey(general);
}

int Scan(const Options& options, LiveMachine& machine, Console& console) {
  ReadOnlyRegistry registry(*machine.services.registry);
  ReadOnlyFileSystem files(*machine.services.files);
  PlatformServices services = machine.services;
  services.registry = &registry;
  services.files = &files;
  HeadlessProgram program(services, console);
  program.Start();
  // Applied after Start and before the scan, so the scan reads the settings without the log value.
  TurnOffScanLog(registry.Settings());
  program.ScanAndPrint(options);
  return kDone;
}

bool Confirmed(int findings, LiveMachine& machine, std::ostream& err) {
  err << "Repair " << findings << (findings == 1 ? " finding" : " findings")
      << " on this machine? Their undo file goes to the backup folder. [y/N] ";
  err.flush();
  std::string answer;
  // No answer stream, or end of input, counts as no. Only y, Y, yes and Yes count as yes.
  if (machine.answers == nullptr || !std::getline(*machine.answers, answer)) {
    err << "\n";
    return false;
  }
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int Repair(const Options& options, LiveMachine& machine, Console& console) {
  HeadlessProgram program(machine.services, console);
  program.Start();
  program.ScanAndPrint(options);
  ScanPage& scan = program.Window().scan;
  // With no findings there is nothing to confirm or repair, and the run succeeds.
  if (scan.lvScanResult.Count() == 0) return kDone;
  if (!options.assumeYes && !Confirmed(scan.lvScanResult.Count(), machine, console.err)) {
    console.err << "quorvane-cli: nothing was repaired\n";
    // A declined repair exits with kFailed, so scripts can tell it from a completed one.
    return kFailed;
  }
  for (ListItem& row : scan.lvScanResult) row.SetChecked(true);
  scan.btnRepairClick();
  // The button takes the repaired findings off the list.
  return scan.lvScanResult.Count() == 0 ? kDone : kFailed;
}

}  // namespace

int RunOnLiveMachine(const Options& options, LiveMachine& machine, Console& console) {
  if (options.command == Command::Scan) return Scan(options, machine, console);
  if (options.command == Command::Repair) return Repair(options, machine, console);
  throw UsageError("backup and restore work on a snapshot: give --registry");
}

}  // namespace qv::cli

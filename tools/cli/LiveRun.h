#pragma once
// quorvane-cli on the machine it runs on. `scan` changes nothing there: it
// reads the registry and the files through a read-only view, with the
// program's settings as the machine has them. `repair` repairs as the
// Repair button does (restore point when the settings ask for one, the undo
// file in a new folder of the backup folder), after a confirmation read from
// the machine's answers unless --yes is given.
#include "tools/cli/CliOptions.h"
#include "tools/cli/CliRun.h"
#include "tools/cli/CliSession.h"

namespace qv::cli {

int RunOnLiveMachine(const Options& options, LiveMachine& machine, Console& console);

}  // namespace qv::cli

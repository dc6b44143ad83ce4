#pragma once
// quorvane-cli: the program's own scan and repair, headless, on a registry
// snapshot (.reg files) and a mapped folder tree, or on the machine itself.
// Findings go to out, one line each ("category<TAB>location<TAB>value<TAB>
// cause<TAB>priority", or a JSON object); message boxes and errors to err.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace qv::cli {

// The machine quorvane-cli runs on, for a run given no snapshot: its
// platform services and where a repair asks for its confirmation.
struct LiveMachine {
  PlatformServices services;
  std::istream* answers = nullptr;
};

// arguments without the program name. Returns the exit status: 0 done, 2 bad
// usage or a file that cannot be read or parsed, 1 anything else.
// progressOnErr: err is a terminal, which shows a scan's progress line.
// machine: the live machine, where there is one (Windows).
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool progressOnErr = false, LiveMachine* machine = nullptr);

}  // namespace qv::cli

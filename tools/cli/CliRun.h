#pragma once
// quorvane-cli: the program's own scan and repair, headless, on a registry
// snapshot (.reg files) and a mapped folder tree. Findings go to out, one
// line each ("category<TAB>location<TAB>value<TAB>cause<TAB>priority");
// message boxes and errors to err.
#include <ostream>
#include <string>
#include <vector>

namespace qv::cli {

// arguments without the program name. Returns the exit status: 0 done, 2 bad
// usage or a file that cannot be read or parsed, 1 anything else.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace qv::cli

#pragma once
// The findings list as quorvane-cli prints it, in the list's order: a TSV
// line per finding ("category<TAB>location<TAB>value<TAB>cause<TAB>priority"),
// or a JSON object per line with those five keys.
#include <ostream>

#include "tools/cli/CliOptions.h"

namespace qv {
class ListView;
}

namespace qv::cli {

void PrintFindings(const ListView& findings, OutputFormat format, std::ostream& out);

}  // namespace qv::cli

// quorvane-cli: see tools/cli/CliRun.h.
#include <iostream>

#include "tools/cli/CliRun.h"

int main(int argc, char** argv) {
  return qv::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}

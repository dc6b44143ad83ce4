// quorvane-cli: see tools/cli/CliRun.h. On Windows it can work on the machine
// itself, through the same Win32 services as the program.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>

#include "platform/shell/ComApartment.h"
#include "platform/Win32Api.h"
#include "platform/Win32Platform.h"
#else
#include <unistd.h>
#endif

#include "tools/cli/CliRun.h"

#ifdef _WIN32

// Wide arguments: file names beyond the ANSI code page arrive intact.
int wmain(int argc, wchar_t** argv) {
  // The C runtime leaves standard output unbuffered on a console or NUL and
  // then writes the findings a character at a time (a minute for 30,000
  // findings to NUL under Wine); the findings are printed after the scan and
  // flushed, and the prompts go to standard error, so a full buffer loses
  // nothing.
  std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(qv::Narrow(argv[i]));
  qv::ComApartment com;
  qv::Win32Platform platform;
  qv::cli::LiveMachine machine;
  platform.PutInto(machine.services);
  machine.answers = &std::cin;
  return qv::cli::RunCli(arguments, std::cout, std::cerr, _isatty(_fileno(stderr)) != 0, &machine);
}

#else

int main(int argc, char** argv) {
  return qv::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                         isatty(STDERR_FILENO) != 0);
}

#endif

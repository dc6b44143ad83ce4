#pragma once
// Starting programs on a system without Windows: a table of named programs
// served in-process. A run gets its command line split into arguments as
// Windows programs split theirs, returns an exit code, and can be ended from
// outside (Terminate) like a process. Programs not in the table fail to start.
// Every start, successful or not, is kept in a history for tests to read.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Services.h"

namespace qv {

// One run of a program as the program itself sees it.
class ProgramRun {
 public:
  struct State;  // shared with the table, which ends runs through it
  ProgramRun(std::string application, std::string commandLine,
             std::vector<std::string> arguments, ShowState show, bool throughShell,
             std::shared_ptr<State> state);

  const std::string& Application() const { return application_; }
  const std::string& CommandLine() const { return commandLine_; }
  // The command line split as Windows programs do (quotes, backslashes),
  // without a leading token that names the program itself.
  const std::vector<std::string>& Arguments() const { return arguments_; }
  ShowState Show() const { return show_; }
  bool ThroughShell() const { return throughShell_; }

  // Whether the run was ended from outside; a program that runs for a while
  // looks at this (or waits for it) and stops.
  bool Terminated() const;
  bool WaitUntilTerminated(std::chrono::milliseconds timeout) const;

 private:
  std::string application_;
  std::string commandLine_;
  std::vector<std::string> arguments_;
  ShowState show_;
  bool throughShell_;
  std::shared_ptr<State> state_;
};

// A program returns its exit code. One that throws ends as a crashed process
// would: the caller sees it end, with exit code 1.
using Program = std::function<std::uint32_t(const ProgramRun& run)>;

struct ProgramStart {
  std::string application;
  std::string commandLine;
  bool throughShell = false;
  bool started = false;                  // false: not in the table
  std::optional<std::uint32_t> exitCode;  // once it ended; 0 when terminated
};

class ProgramTable : public ProcessLauncher {
 public:
  // name is a full Windows path ("C:\Windows\regedit.exe"), matched without
  // regard to case, or a bare file name ("MakeSystemRestore.exe") that
  // matches it in any folder. A later registration of the same name wins.
  void Register(std::string_view name, Program program);
  std::vector<ProgramStart> History() const;

  // Each run has a thread of its own, as a process would run beside the
  // caller. Its Terminate sets the run's Terminated flag; its exit code is
  // then ChildProcess::kTerminatedExitCode.
  std::unique_ptr<ChildProcess> Start(std::string_view application, std::string_view commandLine,
                                      ShowState show) override;
  // Starts the program as Start does and calls pump until it has ended.
  std::optional<std::uint32_t> ShellRunAndWait(void* ownerWindow, std::string_view file,
                       const std::function<void()>& pump) override;
  std::vector<ProcessEntry> ListProcesses() override;
  std::string ProcessImagePath(std::uint32_t processId) override;
  bool Terminate(std::uint32_t processId) override;

 private:
  struct Running {
    std::uint32_t id;
    std::string application;
    std::shared_ptr<ProgramRun::State> state;
  };
  class Child;
  std::optional<Program> Find(std::string_view application) const;
  // Records the start and, for a program in the table, begins its run.
  std::unique_ptr<Child> StartRun(std::string_view application, std::string_view commandLine,
                                  ShowState show, bool throughShell);
  std::size_t RecordStart(std::string_view application, std::string_view commandLine,
                          bool throughShell, bool started);
  std::shared_ptr<ProgramRun::State> BeginRun(std::string_view application);
  void EndRun(std::size_t historyIndex, const std::shared_ptr<ProgramRun::State>& state,
              std::uint32_t exitCode);

  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Program>> programs_;
  std::vector<ProgramStart> history_;
  std::vector<Running> running_;
  std::uint32_t nextId_ = 1000;
};

// Splits a command line into arguments as the Microsoft C runtime does:
// blanks and tabs separate, double quotes group, 2n backslashes before a
// quote give n backslashes, 2n+1 give n and a literal quote, and "" inside
// quotes is a literal quote.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace qv

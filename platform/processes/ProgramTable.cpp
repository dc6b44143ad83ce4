/*
 * Serves named in-process programs as if they were Windows processes. StartRun splits the command
 * line, looks the program up, records the start in history_, adds a Running entry holding a shared
 * State, and hands the program to a Child that runs it on its own thread. The one State is shared
 * by the ProgramRun the program reads, the Running entry and the Child: Terminate (by Child or by
 * id) sets its terminated flag, and the run's thread sets ended when the program returns.
 * Child::Wait, or the Child's destructor, joins the thread and then EndRun stores the exit code
 * and drops the Running entry. Terminating only sets a flag, so a program that never looks at it
 * keeps running.
 */
#include "platform/processes/ProgramTable.h"

#include <condition_variable>
#include <thread>

#include "platform/text/TextEncoding.h"

namespace qv {

// Both flags are guarded by mutex, and changed is notified whenever either one is set.
struct ProgramRun::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool terminated = false;
  bool ended = false;
};

namespace {

// For example, "C:\Windows\regedit.exe" gives "regedit.exe", and a name without any slash is
// returned whole.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "regedit" names "regedit.exe" as well.
bool NamesProgram(std::string_view token, std::string_view application) {
  // For example, the token "regedit" with the application "C:\Windows\regedit.exe" compares
  // "regedit" with "regedit.exe", then "regedit.exe" with "regedit.exe".
  const std::string_view program = FileNameOf(application);
  const std::string_view name = FileNameOf(token);
  return SameRegistryName(name, program) || SameRegistryName(std::string(name) + ".exe", program);
}

}  // namespace

ProgramRun::ProgramRun(std::string application, std::string commandLine,
                       std::vector<std::string> arguments, ShowState show, bool throughShell,
                       std::shared_ptr<State> state)
    : application_(std::move(application)),
      commandLine_(std::move(commandLine)),
      arguments_(std::move(arguments)),
      show_(show),
      throughShell_(throughShell),
      state_(std::move(state)) {}

bool ProgramRun::Terminated() const {
  std::lock_guard lock(state_->mutex);
  return state_->terminated;
}

bool ProgramRun::WaitUntilTerminated(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // The predicate form returns its own value once the wait ends: true when the run is already
  // terminated or becomes so within timeout, false on timeout.
  return state_->changed.wait_for(lock, timeout, [&] { return state_->terminated; });
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    // Blanks end an argument only outside quotes, so "a b" stays one argument.
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t count = 0;
        while (i < line.size() && line[i] == '\\') ++count, ++i;
        if (i < line.size() && line[i] == '"') {
          // For example, three backslashes before a quote give one backslash and a literal quote,
          // while two give one backslash and the quote then toggles quoting.
          argument.append(count / 2, '\\');
          if (count % 2 == 1) argument += line[i++];  // an escaped quote
        } else {
          // Backslashes that are not followed by a quote are kept as written.
          argument.append(count, '\\');
        }
      } else if (line[i] == '"') {
        // Inside quotes, a doubled quote gives one literal quote and quoting stays on.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    // A bare "" still pushes an argument, which is empty.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

void ProgramTable::Register(std::string_view name, Program program) {
  std::lock_guard lock(mutex_);
  // Find returns the first match, so inserting at the front makes the latest registration of a
  // name win.
  programs_.emplace(programs_.begin(), std::string(name), std::move(program));
}

std::vector<ProgramStart> ProgramTable::History() const {
  std::lock_guard lock(mutex_);
  return history_;
}

std::optional<Program> ProgramTable::Find(std::string_view application) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, program] : programs_) {
    // A name holding a backslash must equal the whole application path; any other name is compared
    // with the application's file name only.
    const bool isPath = name.find('\\') != std::string::npos;
    if (isPath ? SameRegistryName(name, application)
               : SameRegistryName(name, FileNameOf(application)))
      return program;
  }
  return std::nullopt;
}

std::size_t ProgramTable::RecordStart(std::string_view application, std::string_view commandLine,
                                      bool throughShell, bool started) {
  std::lock_guard lock(mutex_);
  history_.push_back(ProgramStart{std::string(application), std::string(commandLine),
                                  throughShell, started, std::nullopt});
  // history_ only grows, so the index stays valid for EndRun.
  return history_.size() - 1;
}

std::shared_ptr<ProgramRun::State> ProgramTable::BeginRun(std::string_view application) {
  auto state = std::make_shared<ProgramRun::State>();
  std::lock_guard lock(mutex_);
  // Ids start at 1000 and increase by one with each run.
  running_.push_back(Running{nextId_++, std::string(application), state});
  return state;
}

void ProgramTable::EndRun(std::size_t historyIndex,
                          const std::shared_ptr<ProgramRun::State>& state,
                          std::uint32_t exitCode) {
  // The state's lock is released before mutex_ is taken, so this never holds both locks at once.
  bool terminated = false;
  {
    std::lock_guard stateLock(state->mutex);
    terminated = state->terminated;
  }
  std::lock_guard lock(mutex_);
  // A terminated run is recorded with 0, even though Child::Wait returns kTerminatedExitCode.
  history_[historyIndex].exitCode = terminated ? 0 : exitCode;
  std::erase_if(running_, [&](const Running& run) { return run.state == state; });
}

// A run on its own thread. A program that throws ends as a crashed process
// would, with exit code 1.
class ProgramTable::Child : public ChildProcess {
 public:
  // Holds a reference to the table, which must outlive the Child because Wait and the destructor
  // call EndRun.
  Child(ProgramTable& table, std::size_t record, std::shared_ptr<ProgramRun::State> state,
        Program program, ProgramRun run)
      : table_(table), record_(record), state_(std::move(state)) {
    thread_ = std::thread([this, program = std::move(program), run = std::move(run)] {
      // Starts at 1 so that a program that throws, with any exception, ends with 1.
      std::uint32_t code = 1;
      try {
        code = program(run);
      } catch (...) {
      }
      // exitCode_ is written under the state's lock, and ended wakes WaitFor.
      std::lock_guard lock(state_->mutex);
      exitCode_ = code;
      state_->ended = true;
      state_->changed.notify_all();
    });
  }
  ~Child() override {
    // Joins, so the thread never outlives the Child it uses, and records the end even when nobody
    // waited.
    if (thread_.joinable()) Wait();
  }

  std::uint32_t Wait() override {
    // Only the first Wait joins and calls EndRun; later calls only read the result.
    if (thread_.joinable()) {
      thread_.join();
      table_.EndRun(record_, state_, exitCode_);
    }
    std::lock_guard lock(state_->mutex);
    // Termination wins over the code the program returned.
    return state_->terminated ? kTerminatedExitCode : exitCode_;
  }
  // Only raises the flag and always reports success; a program that ignores it keeps Wait blocked
  // until it returns.
  bool Terminate() override {
    std::lock_guard lock(state_->mutex);
    state_->terminated = true;
    state_->changed.notify_all();
    return true;
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    // Waits for the program to return, not for termination.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->ended; });
  }

 private:
  ProgramTable& table_;
  std::size_t record_;
  std::shared_ptr<ProgramRun::State> state_;
  std::uint32_t exitCode_ = 0;  // guarded by the state's mutex
  std::thread thread_;
};

std::unique_ptr<ProgramTable::Child> ProgramTable::StartRun(std::string_view application,
                                                            std::string_view commandLine,
                                                            ShowState show, bool throughShell) {
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  std::string program(application);
  // Without an application name Windows takes the command line's first token.
  if (program.empty() && !arguments.empty()) program = arguments.front();
  // An empty program name is never looked up; it is recorded as not started.
  const std::optional<Program> found = program.empty() ? std::nullopt : Find(program);
  // The start is recorded before the lookup's result is acted on, so failed starts appear in
  // History too.
  const std::size_t record = RecordStart(program, commandLine, throughShell, found.has_value());
  if (!found) return nullptr;
  // For example, "C:\Windows\regedit.exe" with "regedit /s x.reg" leaves the arguments "/s" and
  // "x.reg".
  if (!arguments.empty() && NamesProgram(arguments.front(), program))
    arguments.erase(arguments.begin());
  auto state = BeginRun(program);
  ProgramRun run(program, std::string(commandLine), std::move(arguments), show, throughShell,
                 state);
  return std::make_unique<Child>(*this, record, std::move(state), *found, std::move(run));
}

std::unique_ptr<ChildProcess> ProgramTable::Start(std::string_view application,
                                                  std::string_view commandLine, ShowState show) {
  return StartRun(application, commandLine, show, false);
}

std::optional<std::uint32_t> ProgramTable::ShellRunAndWait(void*, std::string_view file,
                                                           const std::function<void()>& pump) {
  // The file is the application, and the command line is empty.
  const std::unique_ptr<Child> child = StartRun(file, "", ShowState::Normal, true);
  if (!child) return std::nullopt;
  // pump runs at least once, then again after every 10 ms slice in which the run has not ended.
  do {
    if (pump) pump();
  } while (!child->WaitFor(std::chrono::milliseconds(10)));
  // Joins and records the run, and gives kTerminatedExitCode when it was terminated.
  return child->Wait();
}

std::vector<ProcessEntry> ProgramTable::ListProcesses() {
  std::lock_guard lock(mutex_);
  std::vector<ProcessEntry> entries;
  for (const Running& run : running_)
    entries.push_back(ProcessEntry{run.id, std::string(FileNameOf(run.application))});
  return entries;
}

std::string ProgramTable::ProcessImagePath(std::uint32_t processId) {
  std::lock_guard lock(mutex_);
  for (const Running& run : running_)
    if (run.id == processId) return run.application;
  return "";
}

bool ProgramTable::Terminate(std::uint32_t processId) {
  std::shared_ptr<ProgramRun::State> state;
  {
    std::lock_guard lock(mutex_);
    // Ids are unique, so at most one entry matches; an id that has ended or was never given finds
    // nothing and gives false.
    for (const Running& run : running_)
      if (run.id == processId) state = run.state;
  }
  if (!state) return false;
  // mutex_ is released before the state's lock is taken, in the same order as EndRun.
  std::lock_guard lock(state->mutex);
  state->terminated = true;
  state->changed.notify_all();
  return true;
}

}  // namespace qv

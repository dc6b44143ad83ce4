/*
 * Tests the in-process program table that takes the place of real processes. It covers
 * command-line splitting, finding registered programs by full path or by bare file name without
 * regard to case, the History record of every start, and listing and terminating running programs.
 * It also covers WaitedProcess, which ends the child being waited for and refuses later starts.
 * Registered programs are callbacks run while CreateAndWait blocks. Tests that need a running
 * program make the callback block in WaitUntilTerminated and start it from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Platform.h"
#include "platform/processes/ProgramTable.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

using Arguments = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheCRuntimeRules) {
  struct Case {
    const char* line;
    Arguments arguments;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" /e \"C:\\B\\x  y\\HKEY_USERS.reg\" \"HKEY_USERS\"",
       {"/e", "C:\\B\\x  y\\HKEY_USERS.reg", "HKEY_USERS"}},
      {" /s /i \"C:\\B\\x.reg\".reg", {"/s", "/i", "C:\\B\\x.reg.reg"}},
      {"a\tb", {"a", "b"}},
      {"\"\"", {""}},
      {"a\\\\b", {"a\\\\b"}},
      {"a\\\"b", {"a\"b"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"unclosed arg", {"unclosed arg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(ProgramTable, UnknownProgramsFailToStart) {
  ProgramTable table;
  // Nothing is registered, so both starts fail. Both are still recorded in History with started
  // false, and the shell run never calls its pump.
  EXPECT_FALSE(table.CreateAndWait("C:\\Windows\\regedit.exe", " /s x", ShowState::Hide));
  int pumps = 0;
  table.ShellRunAndWait(nullptr, "C:\\Tools\\MakeSystemRestore.exe", [&] { ++pumps; });
  EXPECT_EQ(pumps, 0);
  const auto history = table.History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_FALSE(history[0].started);
  EXPECT_FALSE(history[1].started);
  EXPECT_TRUE(history[1].throughShell);
}

TEST(ProgramTable, FindsProgramsByPathOrByNameAndHandsThemTheirArguments) {
  ProgramTable table;
  Arguments seen;
  ShowState show = ShowState::Normal;
  table.Register("C:\\Windows\\regedit.exe", [&](const ProgramRun& run) {
    seen = run.Arguments();
    show = run.Show();
    return 3u;
  });
  table.Register("MakeSystemRestore.exe", [](const ProgramRun&) { return 0u; });

  // The registered full path matches a path given in another case. Arguments are split by the same
  // rules SplitCommandLine follows.
  EXPECT_TRUE(table.CreateAndWait("c:\\WINDOWS\\REGEDIT.EXE", " /e \"C:\\x.reg\" \"HKEY_USERS\"",
                                  ShowState::Hide));
  EXPECT_EQ(seen, (Arguments{"/e", "C:\\x.reg", "HKEY_USERS"}));
  EXPECT_EQ(show, ShowState::Hide);
  EXPECT_TRUE(table.CreateAndWait("C:\\Windows\\regedit.exe", "regedit /s f.reg", ShowState::Hide));
  EXPECT_EQ(seen, (Arguments{"/s", "f.reg"})) << "a leading program name is no argument";
  // This is History entry 2: the application recorded is the path taken from the command line.
  EXPECT_TRUE(table.CreateAndWait("", "C:\\Windows\\regedit.exe /s", ShowState::Hide))
      << "without an application the first token names it";
  // regedit.exe was registered by full path, so the same name in another folder is not found.
  // History entry 3 holds no exit code.
  EXPECT_FALSE(table.CreateAndWait("D:\\Windows\\regedit.exe", "", ShowState::Hide));
  // Registered by bare name, MakeSystemRestore.exe is found in any folder.
  EXPECT_TRUE(table.CreateAndWait("C:\\Tools\\MakeSystemRestore.exe", "", ShowState::Normal));

  const auto history = table.History();
  ASSERT_EQ(history.size(), 5u);
  EXPECT_EQ(history[0].exitCode, 3u);
  EXPECT_EQ(history[2].application, "C:\\Windows\\regedit.exe");
  EXPECT_FALSE(history[3].exitCode.has_value());
  EXPECT_EQ(history[4].exitCode, 0u);
}

TEST(ProgramTable, ThrowingProgramEndsAsACrashedProcess) {
  ProgramTable table;
  table.Register("bad.exe", [](const ProgramRun&) -> std::uint32_t { throw std::runtime_error("x"); });
  // A program that throws still counts as started, and its run ends with exit code 1.
  EXPECT_TRUE(table.CreateAndWait("C:\\bad.exe", "", ShowState::Hide));
  EXPECT_EQ(table.History().back().exitCode, 1u);
}

TEST(ProgramTable, RunningProgramsAreListedAndCanBeEndedFromOutside) {
  ProgramTable table;
  std::atomic<bool> running{false};
  table.Register("C:\\Windows\\regedit.exe", [&](const ProgramRun& run) {
    running = true;
    const bool ended = run.WaitUntilTerminated(std::chrono::seconds(30));
    return ended ? 7u : 9u;
  });
  bool started = false;
  // CreateAndWait blocks until the program ends, so it runs on a worker while the main thread
  // waits for the callback to set running.
  std::thread worker([&] { started = table.CreateAndWait("C:\\Windows\\regedit.exe", "", ShowState::Hide); });
  while (!running) std::this_thread::yield();

  const auto processes = table.ListProcesses();
  ASSERT_EQ(processes.size(), 1u);
  // The listing gives only the file name; ProcessImagePath gives the full path for the id.
  EXPECT_EQ(processes[0].exeFile, "regedit.exe");
  EXPECT_EQ(table.ProcessImagePath(processes[0].id), "C:\\Windows\\regedit.exe");
  // Terminating wakes WaitUntilTerminated, so the callback returns 7. History records 0 instead,
  // as checked below.
  EXPECT_TRUE(table.Terminate(processes[0].id));
  worker.join();

  EXPECT_TRUE(started);
  EXPECT_EQ(table.History().back().exitCode, 0u) << "a terminated process exits with 0";
  EXPECT_TRUE(table.ListProcesses().empty());
  // Once the run has ended, its id is no longer known: terminating it fails and its image path is
  // empty.
  EXPECT_FALSE(table.Terminate(processes[0].id));
  EXPECT_EQ(table.ProcessImagePath(processes[0].id), "");
}

TEST(ProgramTable, AStartedRunIsEndedByItsOwnHandleAlone) {
  ProgramTable table;
  table.Register("regedit.exe", [](const ProgramRun& run) {
    return run.WaitUntilTerminated(std::chrono::seconds(30)) ? 5u : 9u;
  });
  // Start returns a handle without waiting. Both paths match the bare-name registration, so two
  // runs are live at once.
  const auto first = table.Start("C:\\Windows\\regedit.exe", " /e \"a.reg\"", ShowState::Hide);
  const auto second = table.Start("C:\\Tools\\regedit.exe", "", ShowState::Normal);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(table.ListProcesses().size(), 2u);
  EXPECT_TRUE(first->Terminate());
  // Wait on a terminated run gives kTerminatedExitCode, not the callback's 5.
  EXPECT_EQ(first->Wait(), ChildProcess::kTerminatedExitCode);
  const auto left = table.ListProcesses();
  ASSERT_EQ(left.size(), 1u) << "the other editor keeps running";
  EXPECT_EQ(table.ProcessImagePath(left[0].id), "C:\\Tools\\regedit.exe");
  second->Terminate();
  second->Wait();
  // An unregistered program gives no handle at all.
  EXPECT_EQ(table.Start("C:\\Windows\\notepad.exe", "", ShowState::Normal), nullptr);
}

TEST(WaitedProcess, EndsTheProcessWaitedForAndStaysEnded) {
  ProgramTable table;
  PlatformServices services;
  services.processes = &table;
  ScopedPlatform platform(services);
  std::atomic<bool> running{false};
  table.Register("regedit.exe", [&](const ProgramRun& run) {
    running = true;
    return run.WaitUntilTerminated(std::chrono::seconds(30)) ? 5u : 9u;
  });
  WaitedProcess unused;
  // An unregistered program gives no exit code.
  EXPECT_EQ(CreateProcessAndWait("C:\\x\\none.exe", "", ShowState::Hide, unused), std::nullopt);

  WaitedProcess waited;
  std::optional<std::uint32_t> exitCode;
  std::thread worker(
      [&] { exitCode = CreateProcessAndWait("C:\\Windows\\regedit.exe", "", ShowState::Hide, waited); });
  while (!running) std::this_thread::yield();
  EXPECT_FALSE(waited.Ended());
  // End is called from the main thread and stops the child the worker is blocked on.
  waited.End();
  worker.join();
  EXPECT_EQ(exitCode, ChildProcess::kTerminatedExitCode);
  EXPECT_TRUE(waited.Ended());
  const std::size_t starts = table.History().size();
  // After End, CreateProcessAndWait refuses at once and adds nothing to History.
  EXPECT_EQ(CreateProcessAndWait("C:\\Windows\\regedit.exe", "", ShowState::Hide, waited), std::nullopt);
  EXPECT_EQ(table.History().size(), starts) << "nothing starts through an ended process";

  table.Register("quick.exe", [](const ProgramRun&) { return 4u; });
  WaitedProcess fresh;
  EXPECT_EQ(CreateProcessAndWait("C:\\quick.exe", "", ShowState::Hide, fresh), 4u);
  fresh.End();  // nothing runs: only later starts are refused
  EXPECT_TRUE(fresh.Ended());
}

TEST(ProgramTable, ShellRunPumpsUntilTheProgramHasEnded) {
  ProgramTable table;
  std::atomic<int> pumps{0};
  table.Register("MakeSystemRestore.exe", [&](const ProgramRun& run) {
    // Runs started by ShellRunAndWait are marked as going through the shell.
    EXPECT_TRUE(run.ThroughShell());
    while (pumps < 3) std::this_thread::yield();  // ends only once the caller has pumped
    return 0u;
  });
  // The pump is called repeatedly while the program runs. The program ends only after three pumps,
  // so this returns only if pumping goes on during the run.
  table.ShellRunAndWait(nullptr, "C:\\Program Files\\Quorvane\\MakeSystemRestore.exe",
                        [&] { ++pumps; });
  EXPECT_GE(pumps, 3);
  EXPECT_EQ(table.History().back().exitCode, 0u);
}

}  // namespace
}  // namespace qv

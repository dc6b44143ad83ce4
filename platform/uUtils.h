#pragma once
// Paths, file checks and process launching: the operations the check routines
// apply to registry data ("is the file this text names still there?"), the
// system folders, the operating-system version code and the two ways of
// starting another program and waiting for it. All reach the platform through
// Platform::Files() and Platform::Processes(). Only IsWow64 (and what calls
// it) raises; everything else reports by its result.
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Services.h"

namespace qv {

// Raised by IsWow64 when the system's IsWow64Process exists but fails.
class Wow64Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program's one version record, filled by RefreshVersionInfo.
struct VersionInfo {
  VersionRecord record;
  bool valid = false;  // the last query succeeded
};

// Queries the operating-system version into the record; false (and an
// invalid record) when the query fails. UI thread only.
bool RefreshVersionInfo();
const VersionInfo& CurrentVersionInfo();
// 1-3 for Windows 95, 98, Me; 4 NT 4 and earlier; 5 Windows 2000; 6 XP;
// 7 XP x64 / Server 2003; 0 for everything else, Vista and later included,
// and when the last query failed or none was made.
int WindowsVersionCode();

// The system folder with a trailing backslash ("C:\WINDOWS\system32\"); ""
// when the platform gives none.
std::string SystemDirectory();
// SystemDirectory cut after the first backslash at or after its fourth
// character ("C:\WINDOWS\"); the whole text when there is no such backslash.
std::string WindowsDirectory();

// Turns registry data (a command line, a quoted path, a resource reference
// such as "@%SystemRoot%\system32\shell32.dll,-21", "rundll32 ...", an
// administrative share "c$") into the file path it names, lower-cased (A-Z
// only); bare names are completed from the Windows and system folders.
// Network paths come back unchanged. Environment references stay unexpanded.
std::string CommandLineToFilePath(std::string_view text);

// Whether the process runs under WOW64; false when the system cannot say.
// Throws Wow64Error "IsWow64: bad process handle" when the query fails.
bool IsWow64();

// Whether the text (first quoted part taken, environment references
// expanded) starts with a drive: ":\" at its second character.
bool IsAbsolutePath(std::string_view text);

// A file or folder of that path exists; under WOW64 also through the
// "\Sysnative" and "\Program files" variants of a redirected path. A 64-bit
// program on 64-bit Windows (the Windows folder holds SysWOW64) also finds
// what a 32-bit program would: "system32" as "SysWOW64", "Program Files" as
// "Program Files (x86)" and back.
bool FileExistsRedirected(std::string_view path);

// The test nearly every check applies to registry data: true when the file or
// folder the text names exists. Unless Strict, a converted text without a
// drive (a bare name not found in the Windows folders, a relative or network
// path) counts as existing.
bool PathExists(std::string_view text, bool Strict = false);

// Fills list with the parts of text between the delimiters: "a||b" gives
// a, "", b; a trailing empty part is left out; "" gives nothing.
void SplitString(std::string_view text, char delimiter, std::vector<std::string>& list);

// Opens file with the shell's default action and waits for the started
// process to end, running the installed message pump meanwhile: its exit
// code. Returns at once, with no value, when nothing was started. window is
// the owner window (HWND) or null.
std::optional<std::uint32_t> ShellRunAndWait(void* window, std::string_view file);

// Starts application with commandLine (passed as it is, without the program
// name in front) and waits without a time limit for it to end. false when it
// does not start. Blocks the calling thread; no messages are processed.
bool CreateProcessAndWait(std::string_view application, std::string_view commandLine,
                          ShowState show);

// The process that CreateProcessAndWait is waiting for on one thread, so that
// another thread can end exactly that process and no other program of the
// same name. Once ended, it stays ended: a later call through it does not
// start its program.
class WaitedProcess {
 public:
  // Ends the process waited for now, if any. Any thread.
  void End();
  bool Ended() const;

 private:
  friend std::optional<std::uint32_t> CreateProcessAndWait(std::string_view, std::string_view,
                                                           ShowState, WaitedProcess&);
  mutable std::mutex mutex_;
  ChildProcess* running_ = nullptr;
  bool ended_ = false;
};

// As above, with the process held in waited while it runs. Its exit code, or
// none when it did not start (or waited had been ended before).
std::optional<std::uint32_t> CreateProcessAndWait(std::string_view application,
                                                  std::string_view commandLine, ShowState show,
                                                  WaitedProcess& waited);

}  // namespace qv

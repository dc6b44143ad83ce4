// Starting programs and waiting for them, and the process snapshot, over
// kernel32, shell32 and the tool-help API.
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <vector>

namespace qv {

namespace {

// Owns the process handle: the handle, not the id, names the process, so
// Terminate can never reach another process that was given the same id.
class Win32ChildProcess : public ChildProcess {
 public:
  explicit Win32ChildProcess(HANDLE process) : process_(process) {}
  std::uint32_t Wait() override {
    WaitForSingleObject(process_.get(), INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) code = kTerminatedExitCode;
    return code;
  }
  bool Terminate() override { return TerminateProcess(process_.get(), kTerminatedExitCode) != 0; }

 private:
  const Handle process_;
};

}  // namespace

std::unique_ptr<ChildProcess> Win32Processes::Start(std::string_view application,
                                                    std::string_view commandLine, ShowState show) {
  if (!IsApiText(application) || !IsApiText(commandLine)) return nullptr;
  const std::wstring program = Wide(application);
  // CreateProcessW may write into the command line, so it gets its own copy.
  const std::wstring line = Wide(commandLine);
  std::vector<wchar_t> lineBuffer(line.begin(), line.end());
  lineBuffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.empty() ? nullptr : program.c_str(), lineBuffer.data(), nullptr,
                      nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &started))
    return nullptr;
  const Handle thread(started.hThread);
  return std::make_unique<Win32ChildProcess>(started.hProcess);
}

std::optional<std::uint32_t> Win32Processes::ShellRunAndWait(void* ownerWindow,
                                                             std::string_view file,
                                                             const std::function<void()>& pump) {
  if (file.empty() || !IsApiText(file)) return std::nullopt;
  const std::wstring wideFile = Wide(file);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = static_cast<HWND>(ownerWindow);
  info.lpFile = wideFile.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) return std::nullopt;
  const Handle process(info.hProcess);
  if (!pump) WaitForSingleObject(process.get(), INFINITE);
  // Sleeps until the process ends or a message arrives, rather than polling
  // the exit code: no busy loop, and a program that happens to exit with 259
  // (STILL_ACTIVE) cannot hold the caller forever.
  HANDLE waitFor = process.get();
  while (pump) {
    pump();
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &waitFor, INFINITE, QS_ALLINPUT,
                                                   MWMO_INPUTAVAILABLE);
    if (woke != WAIT_OBJECT_0 + 1) break;  // ended, or the wait itself failed
  }
  DWORD code = 0;
  // A wait that failed leaves the process running: no exit code to give.
  if (!GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE) return std::nullopt;
  return code;
}

std::vector<ProcessEntry> Win32Processes::ListProcesses() {
  std::vector<ProcessEntry> entries;
  const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return entries;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry))
    entries.push_back(ProcessEntry{entry.th32ProcessID, Narrow(entry.szExeFile)});
  return entries;
}

std::string Win32Processes::ProcessImagePath(std::uint32_t processId) {
  const Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process.valid()) return "";
  std::vector<wchar_t> buffer(32768);
  const DWORD length =
      GetModuleFileNameExW(process.get(), nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return Narrow(std::wstring_view(buffer.data(), length));
}

bool Win32Processes::Terminate(std::uint32_t processId) {
  const Handle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
  return process.valid() && TerminateProcess(process.get(), 0) != 0;
}

}  // namespace qv

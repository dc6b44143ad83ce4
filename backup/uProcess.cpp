/*
 * Ends processes whose image matches a name, by comparing either the bare file name from the
 * process list or a full image path rewritten from its NT form. Each match is terminated in list
 * order.
 */
#include "backup/uProcess.h"

#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/text/TextEncoding.h"
#include "platform/uUtils.h"

namespace qv {

namespace {

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string FullImagePath(std::uint32_t processId) {
  std::string path = Platform::Processes().ProcessImagePath(processId);
  if (path.starts_with("\\??\\")) path.erase(0, 4);
  constexpr std::string_view kSystemRoot = "\\SystemRoot\\";
  if (path.starts_with(kSystemRoot)) path = WindowsDirectory() + path.substr(kSystemRoot.size());
  return path;
}

}  // namespace

bool TerminateProcessesByName(std::string_view name, bool fullPath) {
  ProcessLauncher& processes = Platform::Processes();
  bool result = false;
  for (const ProcessEntry& process : processes.ListProcesses()) {
    const std::string image =
        fullPath ? FullImagePath(process.id) : std::string(FileNameOf(process.exeFile));
    // Each match overwrites result, so earlier failures or successes are lost.
    if (SameRegistryName(image, name)) result = processes.Terminate(process.id);
  }
  return result;
}

}  // namespace qv

/*
 * Makes a system restore point by running the companion program from this program's folder, but
 * only after finding the System Restore client DLL in the system folder.
 */
#include "backup/SystemRestore.h"

#include "platform/files/Folders.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/uUtils.h"

namespace qv {

std::string SystemRestoreCompanionPath() {
  const std::string program = Platform::Files().ProgramPath();
  const std::size_t slash = program.rfind('\\');
  // A program path without a backslash gives an empty folder, leaving the companion's bare name.
  const std::string folder = slash == std::string::npos ? "" : program.substr(0, slash);
  return WithTrailingBackslash(folder) + kSystemRestoreCompanion;
}

SystemRestoreOutcome CreateSystemRestorePoint(void* ownerWindow) {
  if (!Platform::Files().FileExists(SystemDirectory() + kSystemRestoreClient))
    return SystemRestoreOutcome::Unavailable;
  const auto exitCode = ShellRunAndWait(ownerWindow, SystemRestoreCompanionPath());
  // Any exit code other than 0, or none at all, counts as NotMade.
  return exitCode == 0u ? SystemRestoreOutcome::Made : SystemRestoreOutcome::NotMade;
}

}  // namespace qv

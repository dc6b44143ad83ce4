#pragma once
// The system restore point: asked of Windows' System Restore through the
// companion program MakeSystemRestore.exe beside the program, which is run and
// waited for while the windows keep processing messages. The companion ends
// with exit code 0 only when the restore point was made.
#include <string>

namespace qv {

inline constexpr const char* kSystemRestoreClient = "SrClient.dll";
inline constexpr const char* kSystemRestoreCompanion = "MakeSystemRestore.exe";
// The callers' warning; what they were doing goes on.
inline constexpr const char* kNoSystemRestorePointText = "No system restore point could be made.";

enum class SystemRestoreOutcome {
  Unavailable,  // System Restore is missing (no SrClient.dll): nothing asked
  Made,
  NotMade,  // the companion is missing, did not start or failed
};

SystemRestoreOutcome CreateSystemRestorePoint(void* ownerWindow);

// The companion's path: the program's folder with "MakeSystemRestore.exe".
std::string SystemRestoreCompanionPath();

}  // namespace qv

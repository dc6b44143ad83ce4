#pragma once
// The system restore point: asked of Windows' System Restore through the
// companion program MakeSystemRestore.exe beside the program, which is run and
// waited for while the windows keep processing messages.
#include <string>

namespace qv {

inline constexpr const char* kSystemRestoreClient = "SrClient.dll";
inline constexpr const char* kSystemRestoreCompanion = "MakeSystemRestore.exe";

// Does nothing where System Restore is missing (no SrClient.dll in the system
// folder). The companion's own result is not examined.
void CreateSystemRestorePoint(void* ownerWindow);

// The companion's path: the program's folder with "MakeSystemRestore.exe".
std::string SystemRestoreCompanionPath();

}  // namespace qv

// MakeSystemRestore.exe: asks System Restore for a restore point before
// Quorvane changes the registry. Exit code 0 when the point was made, 1
// otherwise (System Restore missing, switched off or refusing).
#include <windows.h>

#include <cwchar>

#include "platform/Win32Owned.h"

namespace {

// The restore-point request of srrestoreptapi.h, declared here because
// srclient.dll is loaded at run time and its header is not part of MinGW.
constexpr DWORD kBeginSystemChange = 100;
constexpr DWORD kModifySettings = 12;
constexpr int kMaxDescription = 256;

#pragma pack(push, 1)
struct RestorePointInfoW {
  DWORD eventType;
  DWORD restorePointType;
  INT64 sequenceNumber;
  WCHAR description[kMaxDescription];
};
struct StateManagerStatus {
  DWORD status;
  INT64 sequenceNumber;
};
#pragma pack(pop)

using SetRestorePointW = BOOL(WINAPI*)(RestorePointInfoW*, StateManagerStatus*);

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const qv::Library client(LoadLibraryW(L"srclient.dll"));
  if (!client.valid()) return 1;
  auto setRestorePoint = reinterpret_cast<SetRestorePointW>(
      reinterpret_cast<void (*)()>(GetProcAddress(client.get(), "SRSetRestorePointW")));
  int result = 1;
  if (setRestorePoint != nullptr) {
    RestorePointInfoW request{};
    request.eventType = kBeginSystemChange;
    request.restorePointType = kModifySettings;
    std::wcsncpy(request.description, L"Quorvane registry repair", kMaxDescription - 1);
    StateManagerStatus status{};
    if (setRestorePoint(&request, &status) && status.status == ERROR_SUCCESS) result = 0;
  }
  return result;
}

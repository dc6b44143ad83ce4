// MakeSystemRestore.exe: asks System Restore for a restore point before
// Quorvane changes the registry. Exit code 0 only when the point was made
// (begun and ended), 1 otherwise (System Restore missing, switched off or
// refusing).
#include <windows.h>
#include <objbase.h>

#include <cwchar>

#include "platform/Win32Owned.h"

namespace {

// The restore-point request of srrestoreptapi.h, declared here because
// srclient.dll is loaded at run time and its header is not part of MinGW.
constexpr DWORD kBeginSystemChange = 100;
constexpr DWORD kEndSystemChange = 101;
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

class ComScope {
 public:
  ComScope() : ready_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (ready_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_;
};

// System Restore calls back into its caller through COM: the caller's
// process security must let the service in, at packet privacy with
// impersonation, before the first request.
bool AllowSystemRestoreCallbacks() {
  const HRESULT result = CoInitializeSecurity(
      nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
      nullptr, EOAC_DYNAMIC_CLOAKING | EOAC_DISABLE_AAA, nullptr);
  return SUCCEEDED(result) || result == RPC_E_TOO_LATE;
}

bool Request(SetRestorePointW setRestorePoint, RestorePointInfoW& request, StateManagerStatus& status) {
  status = StateManagerStatus{};
  return setRestorePoint(&request, &status) && status.status == ERROR_SUCCESS;
}

// Begins the change and ends it at once: the point then exists as a finished
// one, which is what the caller waits for before it changes anything.
bool MakeRestorePoint(SetRestorePointW setRestorePoint) {
  RestorePointInfoW request{};
  request.eventType = kBeginSystemChange;
  request.restorePointType = kModifySettings;
  std::wcsncpy(request.description, L"Quorvane registry repair", kMaxDescription - 1);
  StateManagerStatus status{};
  if (!Request(setRestorePoint, request, status)) return false;
  RestorePointInfoW end{};
  end.eventType = kEndSystemChange;
  end.restorePointType = kModifySettings;
  end.sequenceNumber = status.sequenceNumber;
  return Request(setRestorePoint, end, status);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const ComScope com;
  if (!com.Ready() || !AllowSystemRestoreCallbacks()) return 1;
  const qv::Library client(LoadLibraryW(L"srclient.dll"));
  if (!client.valid()) return 1;
  auto setRestorePoint = reinterpret_cast<SetRestorePointW>(
      reinterpret_cast<void (*)()>(GetProcAddress(client.get(), "SRSetRestorePointW")));
  return setRestorePoint != nullptr && MakeRestorePoint(setRestorePoint) ? 0 : 1;
}

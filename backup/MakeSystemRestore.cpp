// MakeSystemRestore.exe: asks System Restore for a restore point before
// Quorvane changes the registry. Exit code 0 only when the point was made
// (begun and ended), 1 otherwise (System Restore missing, switched off or
// refusing).
#include <windows.h>
#include <objbase.h>

#include "backup/RestorePointRequest.h"
#include "platform/Win32Owned.h"

namespace {

using SetRestorePointW = BOOL(WINAPI*)(qv::RestorePointInfoW*, qv::StateManagerStatus*);
// The layouts srclient.dll reads and writes.
static_assert(sizeof(qv::RestorePointInfoW) == 528 && sizeof(qv::StateManagerStatus) == 12);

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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const ComScope com;
  if (!com.Ready() || !AllowSystemRestoreCallbacks()) return 1;
  const qv::Library client(LoadLibraryW(L"srclient.dll"));
  if (!client.valid()) return 1;
  auto setRestorePoint = reinterpret_cast<SetRestorePointW>(
      reinterpret_cast<void (*)()>(GetProcAddress(client.get(), "SRSetRestorePointW")));
  if (setRestorePoint == nullptr) return 1;
  const auto call = [setRestorePoint](qv::RestorePointInfoW& info, qv::StateManagerStatus& status) {
    return setRestorePoint(&info, &status) != FALSE;
  };
  return qv::MakeRestorePoint(call, L"Quorvane registry repair") ? 0 : 1;
}

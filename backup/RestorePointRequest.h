#pragma once
// The request System Restore's client takes (SRSetRestorePointW of
// srclient.dll, declared here because its header is not part of MinGW and
// the library is loaded at run time), and the exchange the companion program
// MakeSystemRestore.exe makes with it: begin a change, then end it at once,
// so that the point exists as a finished one before anything is changed.
#include <cstdint>
#include <cwchar>
#include <functional>

namespace qv {

inline constexpr std::uint32_t kBeginSystemChange = 100;
inline constexpr std::uint32_t kEndSystemChange = 101;
inline constexpr std::uint32_t kModifySettings = 12;
inline constexpr int kMaxRestorePointDescription = 256;
inline constexpr std::uint32_t kRestorePointSuccess = 0;  // ERROR_SUCCESS

#pragma pack(push, 1)
struct RestorePointInfoW {
  std::uint32_t eventType;
  std::uint32_t restorePointType;
  std::int64_t sequenceNumber;
  wchar_t description[kMaxRestorePointDescription];
};
struct StateManagerStatus {
  std::uint32_t status;
  std::int64_t sequenceNumber;
};
#pragma pack(pop)

// One call of SRSetRestorePointW: true when it returned TRUE.
using SetRestorePointCall = std::function<bool(RestorePointInfoW&, StateManagerStatus&)>;

// true only when both the begin and the end were accepted; the end names
// the sequence number the begin was given.
inline bool MakeRestorePoint(const SetRestorePointCall& setRestorePoint, const wchar_t* description) {
  const auto request = [&](RestorePointInfoW& info, StateManagerStatus& status) {
    status = StateManagerStatus{};
    return setRestorePoint(info, status) && status.status == kRestorePointSuccess;
  };
  RestorePointInfoW begin{};
  begin.eventType = kBeginSystemChange;
  begin.restorePointType = kModifySettings;
  std::wcsncpy(begin.description, description, kMaxRestorePointDescription - 1);
  StateManagerStatus status{};
  if (!request(begin, status)) return false;
  RestorePointInfoW end{};
  end.eventType = kEndSystemChange;
  end.restorePointType = kModifySettings;
  end.sequenceNumber = status.sequenceNumber;
  return request(end, status);
}

}  // namespace qv

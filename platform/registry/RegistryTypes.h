#pragma once
// Plain registry vocabulary shared by the accessor and its backends: root keys,
// handles, value types, access rights and the Win32 error codes the backends report.
#include <cstdint>

namespace qv {

// Root keys carry the numeric values of the Win32 predefined handles, so any
// other handle value (HKEY_PERFORMANCE_DATA, ...) can be expressed and rejected.
enum class RootKey : std::uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
  Users = 0x80000003u,
  PerformanceData = 0x80000004u,
  CurrentConfig = 0x80000005u,
  DynData = 0x80000006u,
};

// An open key as a backend sees it. Root keys are handles too: their handle is
// the RootKey value. 0 is never a valid handle.
using KeyHandle = std::uintptr_t;

inline KeyHandle RootHandle(RootKey root) { return static_cast<KeyHandle>(root); }

namespace reg {
// Registry value types (winnt.h numbers).
inline constexpr std::uint32_t kNone = 0;
inline constexpr std::uint32_t kSz = 1;
inline constexpr std::uint32_t kExpandSz = 2;
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDword = 4;
inline constexpr std::uint32_t kDwordBigEndian = 5;
inline constexpr std::uint32_t kLink = 6;
inline constexpr std::uint32_t kMultiSz = 7;
inline constexpr std::uint32_t kResourceList = 8;
inline constexpr std::uint32_t kFullResourceDescriptor = 9;
inline constexpr std::uint32_t kResourceRequirementsList = 10;
inline constexpr std::uint32_t kQword = 11;

// Access rights (winnt.h numbers).
inline constexpr std::uint32_t kQueryValue = 0x0001;
inline constexpr std::uint32_t kSetValue = 0x0002;
inline constexpr std::uint32_t kCreateSubKey = 0x0004;
inline constexpr std::uint32_t kEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kNotify = 0x0010;
inline constexpr std::uint32_t kCreateLink = 0x0020;
inline constexpr std::uint32_t kWow64_64Key = 0x0100;
inline constexpr std::uint32_t kWow64_32Key = 0x0200;
inline constexpr std::uint32_t kReadControl = 0x20000;
inline constexpr std::uint32_t kWriteDac = 0x40000;
inline constexpr std::uint32_t kWriteOwner = 0x80000;
inline constexpr std::uint32_t kRead = 0x20019;
inline constexpr std::uint32_t kReadNoNotify = 0x20009;
inline constexpr std::uint32_t kAllAccess = 0xF003F;

// Win32 error codes the backends report.
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kBadPathname = 161;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kMoreData = 234;
inline constexpr std::uint32_t kNoMoreItems = 259;
inline constexpr std::uint32_t kAlreadyExists = 183;
inline constexpr std::uint32_t kKeyDeleted = 1018;
inline constexpr std::uint32_t kNoSystemResources = 1450;

// The value of a link key that names the key it stands for, as a native
// registry path ("\\REGISTRY\\MACHINE\\SOFTWARE\\...") in UTF-16LE without a
// terminator, of type kLink.
inline constexpr const char* kLinkTargetValue = "SymbolicLinkValue";
}  // namespace reg

}  // namespace qv

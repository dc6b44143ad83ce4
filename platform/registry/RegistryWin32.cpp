#include "platform/registry/RegistryWin32.h"

#include <algorithm>

#include "platform/Win32Api.h"

namespace qv {

namespace {

bool IsRootHandle(std::uint64_t value) {
  return value >= static_cast<std::uint32_t>(RootKey::ClassesRoot) &&
         value <= static_cast<std::uint32_t>(RootKey::DynData);
}

// The predefined HKEYs are 32-bit values sign-extended into a pointer, so on
// x64 HKEY_CURRENT_USER is 0xFFFFFFFF80000001 while its RootKey is 0x80000001.
HKEY ToHkey(KeyHandle handle) {
  if (IsRootHandle(handle)) {
    const auto value = static_cast<LONG>(static_cast<std::uint32_t>(handle));
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(value));
  }
  return reinterpret_cast<HKEY>(handle);
}

// A 64-bit process sees the 64-bit view without asking for it. Asked for
// it, Wine makes a new handle to a predefined root on every open from that
// root (one more round trip to its server) and never closes it.
REGSAM ViewAccess(KeyHandle base, std::uint32_t access) {
#ifdef _WIN64
  if (IsRootHandle(base)) return access & ~static_cast<REGSAM>(KEY_WOW64_64KEY);
#else
  (void)base;
#endif
  return access;
}

KeyHandle FromHkey(HKEY key) {
  const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
  // RegOpenKeyEx hands a predefined key back unchanged for an empty path.
  if (IsRootHandle(low) && ToHkey(low) == key) return low;
  return reinterpret_cast<KeyHandle>(key);
}

constexpr std::size_t kFirstReadSize = 512;

// Grows the name buffer until the enumerated name fits.
template <typename Enumerate>
std::uint32_t EnumName(Enumerate enumerate, std::size_t initial, std::string* name) {
  std::vector<wchar_t> buffer(initial);
  for (;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG rc = enumerate(buffer.data(), &length);
    if (rc == ERROR_MORE_DATA && buffer.size() < 65536) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == ERROR_SUCCESS) *name = Narrow(std::wstring_view(buffer.data(), length));
    return static_cast<std::uint32_t>(rc);
  }
}

// Enables a privilege in the process token for the lifetime of the object and
// puts its previous state back afterwards. A token without the privilege
// stays as it is.
class ScopedPrivilege {
 public:
  explicit ScopedPrivilege(const wchar_t* name) {
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token_.Out()))
      return;
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, name, &wanted.Privileges[0].Luid)) return;
    DWORD size = sizeof(previous_);
    adjusted_ = AdjustTokenPrivileges(token_.get(), FALSE, &wanted, sizeof(previous_), &previous_,
                                      &size) != 0;
  }
  ~ScopedPrivilege() {
    if (adjusted_ && previous_.PrivilegeCount > 0)
      AdjustTokenPrivileges(token_.get(), FALSE, &previous_, 0, nullptr, nullptr);
  }
  ScopedPrivilege(const ScopedPrivilege&) = delete;
  ScopedPrivilege& operator=(const ScopedPrivilege&) = delete;

 private:
  Handle token_;
  TOKEN_PRIVILEGES previous_{};
  bool adjusted_ = false;
};

// The user of the calling thread's token, or of the process token when the
// thread is not impersonating; the error code when it cannot be read.
DWORD CurrentUserSid(std::vector<BYTE>* sid) {
  Handle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Out()) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out()))
    return GetLastError();
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
    return GetLastError();
  const PSID userSid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  sid->resize(GetLengthSid(userSid));
  return CopySid(static_cast<DWORD>(sid->size()), sid->data(), userSid) ? ERROR_SUCCESS
                                                                        : GetLastError();
}

// The key's security descriptor holding its access list (self-relative).
DWORD ReadDaclDescriptor(HKEY key, std::vector<BYTE>* descriptor) {
  DWORD size = 0;
  LONG rc = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  descriptor->resize(size);
  if (rc == ERROR_INSUFFICIENT_BUFFER)
    rc = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor->data(), &size);
  return static_cast<DWORD>(rc);
}

// A copy of dacl with one access-allowed entry for sid appended after the
// existing ones.
DWORD WithAllowEntry(PACL dacl, PSID sid, std::vector<BYTE>* buffer) {
  ACL_SIZE_INFORMATION sizes{};
  if (!GetAclInformation(dacl, &sizes, sizeof(sizes), AclSizeInformation)) return GetLastError();
  const DWORD revision = std::max<DWORD>(dacl->AclRevision, ACL_REVISION);
  const DWORD size = sizes.AclBytesInUse + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) +
                     GetLengthSid(sid);
  buffer->assign(size, 0);
  const auto acl = reinterpret_cast<PACL>(buffer->data());
  if (!InitializeAcl(acl, size, revision)) return GetLastError();
  for (DWORD i = 0; i < sizes.AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace) ||
        !AddAce(acl, revision, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize))
      return GetLastError();
  }
  if (!AddAccessAllowedAceEx(acl, revision, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                             GENERIC_ALL, sid))
    return GetLastError();
  return ERROR_SUCCESS;
}
// Deletes the key the handle stands for (ntdll's NtDeleteKey): RegDeleteKeyEx
// finds the key again by its name and so follows a link to the key it names.
std::uint32_t DeleteOpenedKey(HKEY key) {
  using DeleteKeyFunction = LONG(NTAPI*)(HANDLE);
  using StatusToErrorFunction = ULONG(NTAPI*)(LONG);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  const auto deleteKey = reinterpret_cast<DeleteKeyFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDeleteKey")));
  const auto toError = reinterpret_cast<StatusToErrorFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  if (deleteKey == nullptr || toError == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  const LONG status = deleteKey(key);
  return status == 0 ? ERROR_SUCCESS : static_cast<std::uint32_t>(toError(status));
}
}  // namespace

std::uint32_t Win32Registry::OpenKey(KeyHandle base, std::string_view subKey,
                                     std::uint32_t access, KeyHandle* result) {
  if (!IsApiText(subKey)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(ToHkey(base), Wide(subKey).c_str(), 0, ViewAccess(base, access), &key);
  if (rc == ERROR_SUCCESS) *result = FromHkey(key);
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t Win32Registry::OpenLinkKey(KeyHandle base, std::string_view subKey,
                                         std::uint32_t access, KeyHandle* result) {
  if (!IsApiText(subKey)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  const LONG rc =
      RegOpenKeyExW(ToHkey(base), Wide(subKey).c_str(), REG_OPTION_OPEN_LINK,
                    ViewAccess(base, access), &key);
  if (rc == ERROR_SUCCESS) *result = FromHkey(key);
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t Win32Registry::CreateLinkKey(KeyHandle base, std::string_view subKey,
                                           std::string_view target) {
  if (!IsApiText(subKey) || !IsApiText(target)) return ERROR_INVALID_PARAMETER;
  RegKey link;
  DWORD disposition = 0;
  const LONG rc = RegCreateKeyExW(ToHkey(base), Wide(subKey).c_str(), 0, nullptr,
                                  REG_OPTION_CREATE_LINK, KEY_SET_VALUE | KEY_CREATE_LINK | DELETE,
                                  nullptr, link.Out(), &disposition);
  if (rc != ERROR_SUCCESS) return static_cast<std::uint32_t>(rc);
  if (disposition == REG_OPENED_EXISTING_KEY) return ERROR_ALREADY_EXISTS;
  // The target without its terminator, as the system reads it.
  const std::wstring wideTarget = Wide(target);
  const LONG set = RegSetValueExW(link.get(), Wide(reg::kLinkTargetValue).c_str(), 0, REG_LINK,
                                  reinterpret_cast<const BYTE*>(wideTarget.data()),
                                  static_cast<DWORD>(wideTarget.size() * sizeof(wchar_t)));
  if (set != ERROR_SUCCESS) DeleteOpenedKey(link.get());  // a link to nowhere stays not
  return static_cast<std::uint32_t>(set);
}

std::uint32_t Win32Registry::CreateKey(KeyHandle base, std::string_view subKey,
                                       std::uint32_t access, KeyHandle* result) {
  if (!IsApiText(subKey)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyExW(ToHkey(base), Wide(subKey).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, ViewAccess(base, access), nullptr, &key,
                                  nullptr);
  if (rc == ERROR_SUCCESS) *result = FromHkey(key);
  return static_cast<std::uint32_t>(rc);
}

void Win32Registry::CloseKey(KeyHandle key) {
  if (key == 0 || IsRootHandle(key)) return;
  RegCloseKey(ToHkey(key));
}

std::uint32_t Win32Registry::QueryKeyInfo(KeyHandle key, KeyInfo* info) {
  DWORD subkeys = 0, maxSubkey = 0, values = 0, maxValue = 0;
  const LONG rc = RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, &subkeys, &maxSubkey,
                                   nullptr, &values, &maxValue, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<std::uint32_t>(rc);
  *info = KeyInfo{subkeys, maxSubkey, values, maxValue};
  return reg::kSuccess;
}

std::uint32_t Win32Registry::EnumKey(KeyHandle key, std::uint32_t index, std::string* name) {
  const HKEY hkey = ToHkey(key);
  // Key names are at most 255 characters.
  return EnumName(
      [&](wchar_t* buffer, DWORD* length) {
        return RegEnumKeyExW(hkey, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
      },
      256, name);
}

std::uint32_t Win32Registry::EnumValue(KeyHandle key, std::uint32_t index, std::string* name) {
  const HKEY hkey = ToHkey(key);
  return EnumName(
      [&](wchar_t* buffer, DWORD* length) {
        return RegEnumValueW(hkey, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
      },
      256, name);
}

std::uint32_t Win32Registry::QueryValue(KeyHandle key, std::string_view name,
                                        std::uint32_t* type, std::vector<std::uint8_t>* data,
                                        std::uint32_t* size) {
  if (!IsApiText(name)) return ERROR_INVALID_PARAMETER;
  const HKEY hkey = ToHkey(key);
  const std::wstring wideName = Wide(name);
  DWORD valueType = 0;
  DWORD valueSize = 0;
  if (data == nullptr) {
    const LONG rc = RegQueryValueExW(hkey, wideName.c_str(), nullptr, &valueType, nullptr, &valueSize);
    if (rc != ERROR_SUCCESS) return static_cast<std::uint32_t>(rc);
    *type = valueType;
    *size = valueSize;
    return reg::kSuccess;
  }
  // Most values fit a small buffer: read at once rather than asking for the
  // size first (each call is a round trip to the registry). A value that
  // does not fit, or grows meanwhile, is read again at the size reported.
  data->resize(std::max<std::size_t>(data->capacity(), kFirstReadSize));
  LONG rc = ERROR_MORE_DATA;
  for (int attempt = 0; rc == ERROR_MORE_DATA && attempt < 8; ++attempt) {
    valueSize = static_cast<DWORD>(data->size());
    rc = RegQueryValueExW(hkey, wideName.c_str(), nullptr, &valueType, data->data(), &valueSize);
    if (rc == ERROR_MORE_DATA) data->resize(valueSize);
  }
  if (rc != ERROR_SUCCESS) {
    data->clear();
    return static_cast<std::uint32_t>(rc);
  }
  data->resize(valueSize);
  *type = valueType;
  *size = valueSize;
  return reg::kSuccess;
}

std::uint32_t Win32Registry::SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                                      std::span<const std::uint8_t> data) {
  if (!IsApiText(name)) return ERROR_INVALID_PARAMETER;
  return static_cast<std::uint32_t>(RegSetValueExW(ToHkey(key), Wide(name).c_str(), 0, type,
                                                   data.data(),
                                                   static_cast<DWORD>(data.size())));
}

std::uint32_t Win32Registry::DeleteKey(KeyHandle base, std::string_view subKey,
                                       std::uint32_t access) {
  if (!IsApiText(subKey)) return ERROR_INVALID_PARAMETER;
  const REGSAM view = access & (KEY_WOW64_64KEY | KEY_WOW64_32KEY);
  // No name: base itself, which the API knows to refuse when it is a root.
  if (subKey.empty())
    return static_cast<std::uint32_t>(RegDeleteKeyExW(ToHkey(base), L"", view, 0));
  RegKey key;
  const LONG rc = RegOpenKeyExW(ToHkey(base), Wide(subKey).c_str(), REG_OPTION_OPEN_LINK,
                                DELETE | view, key.Out());
  if (rc != ERROR_SUCCESS) return static_cast<std::uint32_t>(rc);
  return DeleteOpenedKey(key.get());
}

std::uint32_t Win32Registry::DeleteValue(KeyHandle key, std::string_view name) {
  if (!IsApiText(name)) return ERROR_INVALID_PARAMETER;
  return static_cast<std::uint32_t>(RegDeleteValueW(ToHkey(key), Wide(name).c_str()));
}

std::uint32_t Win32Registry::OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                                    KeyHandle* result) {
  // Enabled before the key is opened: the privilege is what grants WRITE_OWNER
  // on a key whose access list refuses it.
  const ScopedPrivilege privilege(SE_TAKE_OWNERSHIP_NAME);
  return OpenLinkKey(base, subKey, WRITE_OWNER | KEY_WOW64_64KEY, result);
}

std::uint32_t Win32Registry::SetOwnerToCurrentUser(KeyHandle key) {
  std::vector<BYTE> user;
  if (const DWORD rc = CurrentUserSid(&user); rc != ERROR_SUCCESS) return rc;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, user.data(), FALSE);
  return static_cast<std::uint32_t>(
      RegSetKeySecurity(ToHkey(key), OWNER_SECURITY_INFORMATION, &descriptor));
}

std::uint32_t Win32Registry::GrantCurrentUserFullAccess(KeyHandle key) {
  std::vector<BYTE> user;
  std::vector<BYTE> current;
  if (const DWORD rc = CurrentUserSid(&user); rc != ERROR_SUCCESS) return rc;
  if (const DWORD rc = ReadDaclDescriptor(ToHkey(key), &current); rc != ERROR_SUCCESS) return rc;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(current.data(), &present, &dacl, &defaulted))
    return GetLastError();
  // No list at all already lets everyone in; a list holding only the new
  // entry would lock every other account out instead.
  if (!present || dacl == nullptr) return ERROR_SUCCESS;
  std::vector<BYTE> updated;
  if (const DWORD rc = WithAllowEntry(dacl, user.data(), &updated); rc != ERROR_SUCCESS) return rc;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(updated.data()), FALSE);
  return static_cast<std::uint32_t>(
      RegSetKeySecurity(ToHkey(key), DACL_SECURITY_INFORMATION, &descriptor));
}

std::string Win32SystemMessage(std::uint32_t code) {
  LocalMemory<wchar_t*> buffer;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.Out()), 0, nullptr);
  if (length == 0 || !buffer.valid()) return "Unknown error " + std::to_string(code) + ".\r\n";
  return Narrow(std::wstring_view(buffer.get(), length));
}

}  // namespace qv

// The Win32 backend under test: the real registry (Wine's when run on Linux).
// A refused deletion is made with an access-denied entry for DELETE at the
// front of the key's access list; the list it had is put back afterwards.
#include <windows.h>

#include <map>
#include <vector>

#include "platform/Win32Owned.h"
#include "platform/registry/RegistryWin32.h"
#include "platform/text/TextEncoding.h"
#include "tests/platform/BackendUnderTest.h"

namespace qv::test {
namespace {

// The UTF-16 code units are copied one by one into wchar_t, which matches UTF-16 because wchar_t
// is 16 bits on Windows.
std::wstring Wide(const std::string& text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

// Every path the backend tests name is relative to HKEY_CURRENT_USER.
LONG OpenKey(const std::string& path, REGSAM access, RegKey* key) {
  return OpenRegKey(HKEY_CURRENT_USER, Wide(path).c_str(), access, key);
}

// The first call, with no buffer, only reports the size needed. The vector comes back empty if
// either call fails, and DenyDelete takes that as failure.
std::vector<BYTE> DaclDescriptor(HKEY key) {
  DWORD size = 0;
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<BYTE> descriptor(size);
  if (size == 0 ||
      RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor.data(), &size) != ERROR_SUCCESS)
    descriptor.clear();
  return descriptor;
}

// The world SID is copied into a vector so that callers need not free it; the vector is empty if
// allocation fails.
std::vector<BYTE> EveryoneSid() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID sid = nullptr;
  std::vector<BYTE> copy;
  if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid)) {
    copy.resize(GetLengthSid(sid));
    CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    FreeSid(sid);
  }
  return copy;
}

// An access list that refuses DELETE to everyone and then grants what
// `original` granted (everything, when the key had no list).
std::vector<BYTE> DenyDeleteAcl(PACL original, PSID everyone) {
  ACL_SIZE_INFORMATION sizes{};
  if (original != nullptr) GetAclInformation(original, &sizes, sizeof(sizes), AclSizeInformation);
  // ACCESS_ALLOWED_ACE already holds the SID's first DWORD as SidStart, so that DWORD is
  // subtracted and the full SID length added. The buffer has room for the original entries plus
  // two: the deny, and the grant-all used when there is no list.
  const DWORD entry = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone);
  const DWORD size = sizeof(ACL) + sizes.AclBytesInUse + 2 * entry;
  std::vector<BYTE> buffer(size);
  const auto acl = reinterpret_cast<PACL>(buffer.data());
  InitializeAcl(acl, size, ACL_REVISION);
  // The deny goes first so that it is met before any grant in the list.
  AddAccessDeniedAce(acl, ACL_REVISION, DELETE, everyone);
  if (original == nullptr) {
    AddAccessAllowedAce(acl, ACL_REVISION, KEY_ALL_ACCESS, everyone);
    return buffer;
  }
  for (DWORD i = 0; i < sizes.AceCount; ++i) {
    void* ace = nullptr;
    if (GetAce(original, i, &ace))
      AddAce(acl, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize);
  }
  return buffer;
}

bool SetDacl(HKEY key, PACL dacl) {
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  // TRUE marks the list as present; passing a null dacl here would mean no list, which grants
  // everything.
  SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
  return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

// Wine's ntdll exports its version; Windows' does not.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool DeleteIsRefused(const std::string& path) {
  RegKey probe;
  // The key is opened asking for DELETE alone, so access denied shows that the new list is in
  // force.
  return OpenKey(path, DELETE, &probe) == ERROR_ACCESS_DENIED;
}

class Win32BackendUnderTest : public BackendUnderTest {
 public:
  RegistryBackend& Backend() override { return registry_; }
  bool EnumeratesAsWindows() override { return !RunningUnderWine(); }

  // The key's original descriptor is saved under its path before the list changes, so AllowDelete
  // can put it back. The result is false when the key cannot be opened, its list cannot be read or
  // set, or deletion is still allowed afterwards.
  bool DenyDelete(const std::string& path) override {
    RegKey key;
    if (OpenKey(path, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS) return false;
    std::vector<BYTE> saved = DaclDescriptor(key.get());
    BOOL present = FALSE, defaulted = FALSE;
    PACL original = nullptr;
    if (saved.empty() || !GetSecurityDescriptorDacl(saved.data(), &present, &original, &defaulted))
      return false;
    std::vector<BYTE> everyone = EveryoneSid();
    // When the descriptor holds no list, null is passed so that the new list grants everything
    // after the deny.
    std::vector<BYTE> refusing = DenyDeleteAcl(present ? original : nullptr, everyone.data());
    if (!SetDacl(key.get(), reinterpret_cast<PACL>(refusing.data()))) return false;
    saved_[path] = std::move(saved);
    if (DeleteIsRefused(path)) return true;
    // Wine grants DELETE on keys whatever their access list says.
    AllowDelete(path);
    return false;
  }

  // Does nothing for a path that was never denied. The saved entry is dropped even when the key
  // can no longer be opened to restore it.
  void AllowDelete(const std::string& path) override {
    const auto it = saved_.find(path);
    if (it == saved_.end()) return;
    RegKey key;
    if (OpenKey(path, WRITE_DAC, &key) == ERROR_SUCCESS)
      RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, it->second.data());
    saved_.erase(it);
  }

 private:
  Win32Registry registry_;
  // Descriptors keyed by registry path, held from DenyDelete until AllowDelete restores them.
  std::map<std::string, std::vector<BYTE>> saved_;
};
}  // namespace

std::unique_ptr<BackendUnderTest> MakeBackendUnderTest() {
  return std::make_unique<Win32BackendUnderTest>();
}
}  // namespace qv::test

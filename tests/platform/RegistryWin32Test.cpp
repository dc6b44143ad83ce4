// What only the Win32 backend does: key ownership through the security API,
// the system's message texts, and names the API cannot express. Keys live
// below HKCU\Software\QuorvaneTest, wiped before and after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/registry/RegistryWin32.h"
#include "platform/registry/ScopedKey.h"
#include "platform/Win32Api.h"
#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

// Paths carry a leading backslash as RegistryAccessor takes them; the raw-API helpers below
// receive path.substr(1) because they open relative to HKEY_CURRENT_USER.
constexpr const char* kScratch = "\\Software\\QuorvaneTest";

// The SID lives inside the token buffer, so it is copied into its own vector sized by GetLengthSid
// before the buffer goes away.
std::vector<BYTE> TokenUserSid() {
  Handle token;
  std::vector<BYTE> user(512);
  DWORD size = 0;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out()))
    GetTokenInformation(token.get(), TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
}

// Built from the NT authority with two sub-authorities; the allocated SID is copied so it can be
// released with FreeSid before returning.
std::vector<BYTE> AdministratorsSid() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                           0, 0, 0, &sid);
  std::vector<BYTE> copy(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
  FreeSid(sid);
  return copy;
}

// One key's security descriptor, read through its own handle.
class KeySecurity {
 public:
  // Opens with READ_CONTROL only and asks for owner and DACL; the first RegGetKeySecurity call
  // with a null buffer only reports the size, the second fills it, and any failure leaves
  // descriptor_ empty for Read to report.
  explicit KeySecurity(const std::string& path) {
    RegKey key;
    if (OpenRegKey(HKEY_CURRENT_USER, Wide(path).c_str(), READ_CONTROL, &key) != ERROR_SUCCESS)
      return;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    RegGetKeySecurity(key.get(), parts, nullptr, &size);
    descriptor_.resize(size);
    if (size == 0 || RegGetKeySecurity(key.get(), parts, descriptor_.data(), &size) != ERROR_SUCCESS)
      descriptor_.clear();
  }
  bool Read() const { return !descriptor_.empty(); }
  // False when the descriptor names no owner as well as when the owner differs.
  bool OwnedBy(std::vector<BYTE>& sid) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    return GetSecurityDescriptorOwner(descriptor_.data(), &owner, &defaulted) && owner != nullptr &&
           EqualSid(owner, sid.data());
  }
  // Returns null both when no DACL is present and when a null DACL is present, which the
  // open-to-all test relies on.
  PACL Dacl() {
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor_.data(), &present, &dacl, &defaulted);
    return present ? dacl : nullptr;
  }

 private:
  std::vector<BYTE> descriptor_;
};

// The attributes of SeTakeOwnershipPrivilege in the process token; 0xFFFFFFFF
// when the token does not hold it.
DWORD TakeOwnershipPrivilegeState() {
  Handle token;
  LUID luid{};
  DWORD state = 0xFFFFFFFF;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out())) return state;
  LookupPrivilegeValueW(nullptr, SE_TAKE_OWNERSHIP_NAME, &luid);
  // If the privileges do not fit in 4096 bytes, GetTokenInformation fails and the state stays
  // 0xFFFFFFFF.
  std::vector<BYTE> buffer(4096);
  DWORD size = 0;
  if (GetTokenInformation(token.get(), TokenPrivileges, buffer.data(), static_cast<DWORD>(buffer.size()),
                          &size)) {
    const auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
    // LUIDs are compared part by part since the structure has no equality operator.
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
      const LUID& held = privileges->Privileges[i].Luid;
      if (held.LowPart == luid.LowPart && held.HighPart == luid.HighPart)
        state = privileges->Privileges[i].Attributes;
    }
  }
  return state;
}

// Builds an in-memory descriptor holding only a DACL and writes just DACL_SECURITY_INFORMATION,
// leaving the owner alone; passing nullptr sets a null DACL.
bool SetDacl(const std::string& path, PACL dacl) {
  RegKey key;
  if (OpenRegKey(HKEY_CURRENT_USER, Wide(path).c_str(), WRITE_DAC, &key) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
  return RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

// Writes only the owner part, through a handle opened with WRITE_OWNER alone.
bool SetOwner(const std::string& path, std::vector<BYTE>& sid) {
  RegKey key;
  if (OpenRegKey(HKEY_CURRENT_USER, Wide(path).c_str(), WRITE_OWNER, &key) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, sid.data(), FALSE);
  return RegSetKeySecurity(key.get(), OWNER_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

class RegistryWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryAccessor accessor(FullAccess);
    // Removing before creating clears whatever an interrupted earlier run left behind.
    accessor.RemoveKey(kScratch);
    ASSERT_TRUE(accessor.Open(kScratch, true));
  }
  void TearDown() override {
    RegistryAccessor accessor(FullAccess);
    accessor.RemoveKey(kScratch);
  }
  static std::string Scratch(const std::string& path) { return std::string(kScratch) + "\\" + path; }

  Win32Registry registry_;
  std::vector<std::string> messages_;
  // Hands the platform the Win32 registry backend and collects plain messages in messages_ instead
  // of showing them.
  ScopedPlatform platform_{PlatformServices{
      .registry = &registry_,
      .showPlainMessage = [this](const std::string& text) { messages_.push_back(text); },
      .systemMessage = Win32SystemMessage,
  }};
};

TEST_F(RegistryWin32, TakeKeyOwnershipMakesTheUserOwnerAndAppendsFullAccess) {
  const std::string path = Scratch("Owned");
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(path, true));
  accessor.Close();
  std::vector<BYTE> user = TokenUserSid();
  std::vector<BYTE> administrators = AdministratorsSid();
  // Handing the key to Administrators first makes the later ownership by the user an observable
  // change.
  ASSERT_TRUE(SetOwner(path.substr(1), administrators)) << "someone else must own it first";
  KeySecurity before(path.substr(1));
  ASSERT_TRUE(before.Read());
  ASSERT_FALSE(before.OwnedBy(user));
  ASSERT_NE(before.Dacl(), nullptr);
  // Recorded so the test can demand exactly one appended entry.
  const DWORD entriesBefore = before.Dacl()->AceCount;
  // The privilege's attributes, enabled or not, are recorded so the test can check
  // TakeKeyOwnership leaves them as it found them.
  const DWORD privilegeBefore = TakeOwnershipPrivilegeState();
  ASSERT_NE(privilegeBefore, 0xFFFFFFFFu) << "the token holds the privilege";

  TakeKeyOwnership(RootKey::CurrentUser, path);  // with its leading backslash

  EXPECT_EQ(TakeOwnershipPrivilegeState(), privilegeBefore) << "privilege put back as it was";

  KeySecurity after(path.substr(1));
  ASSERT_TRUE(after.Read());
  EXPECT_TRUE(after.OwnedBy(user));
  PACL dacl = after.Dacl();
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, entriesBefore + 1);
  void* last = nullptr;
  // The new entry must be the last one, at index AceCount - 1.
  ASSERT_TRUE(GetAce(dacl, dacl->AceCount - 1, &last));
  const auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(last);
  EXPECT_EQ(entry->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // Both inherit flags pass the entry on to subkeys and their values.
  EXPECT_EQ(entry->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(entry->Mask, static_cast<ACCESS_MASK>(GENERIC_ALL));
  // The SID starts at SidStart inside the entry, so its address serves as the SID pointer.
  EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&entry->SidStart), user.data()));
}

// No access list lets everyone in; a list of the one new entry would shut
// every other account out, so it stays as it is.
TEST_F(RegistryWin32, TakeKeyOwnershipLeavesAKeyWithoutAccessListOpenToAll) {
  const std::string path = Scratch("Open");
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(path, true));
  accessor.Close();
  // Gives the key a null DACL, meaning no access list at all.
  ASSERT_TRUE(SetDacl(path.substr(1), nullptr));
  std::vector<BYTE> user = TokenUserSid();

  TakeKeyOwnership(RootKey::CurrentUser, path);

  KeySecurity after(path.substr(1));
  ASSERT_TRUE(after.Read());
  EXPECT_TRUE(after.OwnedBy(user));
  EXPECT_EQ(after.Dacl(), nullptr);
}

TEST_F(RegistryWin32, TakeKeyOwnershipOfAMissingKeyDoesNothing) {
  // Neither an exception nor a newly created key may result.
  EXPECT_NO_THROW(TakeKeyOwnership(RootKey::CurrentUser, Scratch("Missing")));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, Scratch("Missing")));
}

// Wording differs between Windows ("Access is denied.") and Wine ("Access
// denied."); both end the sentence with a full stop and a line break.
TEST_F(RegistryWin32, SystemMessagesAreTheSystemsOwn) {
  const std::string denied = Win32SystemMessage(ERROR_ACCESS_DENIED);
  const std::string notFound = Win32SystemMessage(ERROR_FILE_NOT_FOUND);
  for (const std::string& text : {denied, notFound}) {
    EXPECT_GT(text.size(), 4u) << text;
    EXPECT_TRUE(text.ends_with(".\r\n")) << text;
    EXPECT_FALSE(text.starts_with("Unknown error")) << text;
  }
  EXPECT_NE(denied.find("denied"), std::string::npos) << denied;
  EXPECT_NE(denied, notFound);
  // 0x2FFFFFFF is 805306367 in decimal; unknown codes are written in decimal with the same ".\r\n"
  // ending.
  EXPECT_EQ(Win32SystemMessage(0x2FFFFFFF), "Unknown error 805306367.\r\n");
}

TEST_F(RegistryWin32, NamesHoldingAZeroCharacterAreRefused) {
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("Z"), true));
  accessor.WriteNumber("a", 1);
  // The explicit length of 3 keeps the zero; as a plain C string the name would stop at "a" and
  // overwrite the existing value.
  const std::string withZero("a\0b", 3);
  EXPECT_THROW(accessor.WriteNumber(withZero, 2), RegistryError);
  EXPECT_EQ(accessor.ReadNumber("a"), 1) << "value a was not overwritten";
  EXPECT_FALSE(accessor.RemoveValue(withZero));
  EXPECT_TRUE(accessor.HasValue("a"));
  // Same for a key: without the length the path would end at Z, which exists, and RemoveKey would
  // delete it.
  const std::string keyWithZero = Scratch(std::string("Z\0x", 3));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, keyWithZero));
  EXPECT_FALSE(accessor.RemoveKey(keyWithZero));
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("Z"))) << "Z itself was not removed";
}

TEST_F(RegistryWin32, RootHandlesStayUsableAfterOpeningTheRootItself) {
  ScopedKey root(registry_);
  // An empty subpath opens HKCU itself; KeyExists after Close shows the predefined root handle
  // still works.
  ASSERT_EQ(root.Open(RootHandle(RootKey::CurrentUser), "", reg::kRead), reg::kSuccess);
  KeyInfo info;
  EXPECT_EQ(registry_.QueryKeyInfo(root.Get(), &info), reg::kSuccess);
  EXPECT_GT(info.subkeyCount, 0u);
  root.Close();
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, kScratch));
}

}  // namespace
}  // namespace qv

// Taking ownership of a key in the steps Windows allows: a machine key that
// TrustedInstaller owns gives administrators read access only, and the
// take-ownership privilege grants WRITE_OWNER and nothing more, so an open
// asking for the owner and the access list at once is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/ForwardingRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/ScopedKey.h"
#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

using Steps = std::vector<std::string>;

// Refuses what the platform refuses on such a key and writes down each step.
class SealedKeyRegistry : public ForwardingRegistry {
 public:
  explicit SealedKeyRegistry(RegistryBackend& inner) : ForwardingRegistry(inner) {}
  const Steps& Taken() const { return steps_; }

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override {
    if (const auto refused = Refused(access, "open ")) return *refused;
    return Inner().OpenKey(base, subKey, access, result);
  }
  std::uint32_t OpenLinkKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                            KeyHandle* result) override {
    if (const auto refused = Refused(access, "open link ")) return *refused;
    return Inner().OpenLinkKey(base, subKey, access, result);
  }
  std::uint32_t OpenKeyToTakeOwnership(KeyHandle base, std::string_view subKey,
                                       KeyHandle* result) override {
    steps_.push_back("open for the owner");
    return Inner().OpenKeyToTakeOwnership(base, subKey, result);
  }
  std::uint32_t SetOwnerToCurrentUser(KeyHandle key) override {
    steps_.push_back("owner");
    return Inner().SetOwnerToCurrentUser(key);
  }
  std::uint32_t GrantCurrentUserFullAccess(KeyHandle key) override {
    steps_.push_back("grant");
    return Inner().GrantCurrentUserFullAccess(key);
  }

 private:
  // Writes down an open that asks for the owner or the access list; the
  // privilege grants WRITE_OWNER to its own open only.
  std::optional<std::uint32_t> Refused(std::uint32_t access, const char* step) {
    if ((access & (reg::kWriteOwner | reg::kWriteDac)) == 0) return std::nullopt;
    char mask[16];
    std::snprintf(mask, sizeof mask, "%#x", access);
    steps_.push_back(step + std::string(mask));
    if ((access & reg::kWriteOwner) != 0) return reg::kAccessDenied;
    return std::nullopt;
  }

  Steps steps_;
};

class KeyOwnership : public ::testing::Test {
 protected:
  void SetUp() override {
    ImportRegText(memory_,
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Sealed\\Inner]\r\n\"v\"=\"1\"\r\n",
                  "sealed.reg");
    KeyRefusal readOnly = KeyRefusal::ReadOnly();
    readOnly.liftedByOwnership = true;
    ASSERT_TRUE(memory_.SetRefusal(RootKey::LocalMachine, "Software\\Sealed", readOnly));
  }

  MemoryRegistry memory_;
  SealedKeyRegistry sealed_{memory_};
  std::vector<std::string> messages_;
  ScopedPlatform platform_{PlatformServices{
      .registry = &sealed_,
      .showPlainMessage = [this](const std::string& text) { messages_.push_back(text); },
  }};
};

TEST_F(KeyOwnership, SetsTheOwnerAloneThenChangesTheAccessListAsOwner) {
  TakeKeyOwnership(RootKey::LocalMachine, "\\Software\\Sealed");

  EXPECT_EQ(sealed_.Taken(), (Steps{"open for the owner", "owner", "open link 0x60100", "grant"}));
  EXPECT_EQ(memory_.OwnershipTaken(), Steps{"SOFTWARE\\Sealed"});
  EXPECT_EQ(ScopedKey(memory_).Open(RootHandle(RootKey::LocalMachine), "Software\\Sealed",
                                    FullAccess),
            reg::kSuccess)
      << "full access granted";
}

TEST_F(KeyOwnership, ForcedDeletionRemovesAKeyTheUserMayOnlyRead) {
  DeleteSubKeyForced(RootKey::LocalMachine, "\\Software\\", "Sealed");

  EXPECT_FALSE(KeyExists(RootKey::LocalMachine, "\\Software\\Sealed"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(KeyOwnership, RefusedOwnerChangeIsRaisedAndChangesNothing) {
  memory_.SetOwnershipRefused(true);

  EXPECT_THROW(TakeKeyOwnership(RootKey::LocalMachine, "Software\\Sealed"), SecurityError);
  EXPECT_EQ(sealed_.Taken(), (Steps{"open for the owner", "owner"}));
  EXPECT_EQ(memory_.OpenHandleCount(), 0u);
}

TEST_F(KeyOwnership, MissingKeyIsLeftAlone) {
  EXPECT_NO_THROW(TakeKeyOwnership(RootKey::LocalMachine, "\\Software\\Missing"));
  EXPECT_EQ(sealed_.Taken(), Steps{"open for the owner"});
  EXPECT_TRUE(memory_.OwnershipTaken().empty());
}

}  // namespace
}  // namespace qv

// Links in the in-memory registry: what a link names is reached through it
// on the way and at the end of a path, a link opened as itself is the link,
// and what names nothing opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/ScopedKey.h"
#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

const KeyHandle kUser = RootHandle(RootKey::CurrentUser);
const KeyHandle kMachine = RootHandle(RootKey::LocalMachine);

class MemoryRegistryLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ScopedKey target(registry_);
    ASSERT_EQ(target.Create(kMachine, "SOFTWARE\\Target\\Inner", reg::kAllAccess), reg::kSuccess);
    ASSERT_EQ(ScopedKey(registry_).Create(kUser, "Software\\Vendor", reg::kAllAccess), reg::kSuccess);
  }
  std::uint32_t Open(KeyHandle root, const std::string& path) {
    return ScopedKey(registry_).Open(root, path, reg::kRead);
  }
  MemoryRegistry registry_;
};

TEST_F(MemoryRegistryLinks, LinksAreFollowedWhereverTheyStandInAPath) {
  ASSERT_EQ(registry_.CreateLinkKey(kUser, "Software\\ToMachine", "\\REGISTRY\\MACHINE\\SOFTWARE\\Target"),
            reg::kSuccess);
  ASSERT_EQ(registry_.CreateLinkKey(kUser, "Software\\Chain\\", "\\Registry\\User\\.DEFAULT\\Via"),
            reg::kSuccess);
  ScopedKey users(registry_);
  ASSERT_EQ(users.Create(RootHandle(RootKey::Users), ".DEFAULT", reg::kAllAccess), reg::kSuccess);
  ASSERT_EQ(registry_.CreateLinkKey(users.Get(), "Via", "\\REGISTRY\\MACHINE\\SOFTWARE\\Target"),
            reg::kSuccess);
  ASSERT_EQ(registry_.CreateLinkKey(kUser, "Software\\Nowhere", "\\REGISTRY\\MACHINE\\SOFTWARE\\Missing"),
            reg::kSuccess);
  ASSERT_EQ(registry_.CreateLinkKey(kUser, "Software\\Foreign", "\\Device\\Other"), reg::kSuccess);
  ASSERT_EQ(registry_.CreateLinkKey(kUser, "Software\\Loop", "\\REGISTRY\\USER\\.DEFAULT\\Loop"),
            reg::kSuccess);
  ASSERT_EQ(registry_.CreateLinkKey(users.Get(), "Loop", "\\REGISTRY\\USER\\.DEFAULT\\Loop"),
            reg::kSuccess);

  struct Case {
    const char* path;
    std::uint32_t result;
  } cases[] = {
      {"Software\\ToMachine", reg::kSuccess},
      {"Software\\ToMachine\\Inner", reg::kSuccess},
      {"Software\\Chain\\Inner", reg::kSuccess},
      {"Software\\Nowhere", reg::kFileNotFound},
      {"Software\\Foreign", reg::kFileNotFound},
      {"Software\\Loop", reg::kFileNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(Open(kUser, c.path), c.result) << c.path;

  // Each opened as itself: the link, holding its target value and no subkey.
  for (const char* link : {"Software\\ToMachine", "Software\\Nowhere", "Software\\Loop"}) {
    ScopedKey key(registry_);
    ASSERT_EQ(key.OpenLink(kUser, link, reg::kRead), reg::kSuccess) << link;
    KeyInfo info;
    ASSERT_EQ(registry_.QueryKeyInfo(key.Get(), &info), reg::kSuccess);
    EXPECT_EQ(info.subkeyCount, 0u) << link;
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(registry_.QueryValue(key.Get(), reg::kLinkTargetValue, &type, nullptr, &size),
              reg::kSuccess);
    EXPECT_EQ(type, reg::kLink) << link;
  }
  EXPECT_EQ(registry_.CreateLinkKey(kUser, "Software\\ToMachine", "\\REGISTRY\\MACHINE"),
            reg::kAlreadyExists);
  EXPECT_EQ(registry_.CreateLinkKey(kUser, "Missing\\Link", "\\REGISTRY\\MACHINE"),
            reg::kFileNotFound);

  // A key created through a link is created in the key it names.
  ASSERT_EQ(ScopedKey(registry_).Create(kUser, "Software\\ToMachine\\Made", reg::kAllAccess),
            reg::kSuccess);
  EXPECT_EQ(Open(kMachine, "SOFTWARE\\Target\\Made"), reg::kSuccess);
  EXPECT_EQ(ScopedKey(registry_).Create(kUser, "Software\\Nowhere\\Made", reg::kAllAccess),
            reg::kFileNotFound);
}

// Taking ownership of a link (before its forced deletion) makes the user
// the owner of the link, never of the machine key it names.
TEST_F(MemoryRegistryLinks, OwnershipOfALinkIsTheLinksOwn) {
  ASSERT_EQ(registry_.CreateLinkKey(kUser, "Software\\Vendor\\Link",
                                    "\\REGISTRY\\MACHINE\\SOFTWARE\\Target"),
            reg::kSuccess);
  ASSERT_TRUE(registry_.SetRefusal(RootKey::CurrentUser, "Software\\Vendor\\Link",
                                   KeyRefusal{.denyDelete = true, .liftedByOwnership = true}));
  std::vector<std::string> messages;
  ScopedPlatform platform(PlatformServices{
      .registry = &registry_,
      .showPlainMessage = [&messages](const std::string& text) { messages.push_back(text); },
  });
  DeleteSubKeyForced(RootKey::CurrentUser, "\\Software\\Vendor\\", "Link");
  EXPECT_EQ(registry_.OwnershipTaken(), std::vector<std::string>{"Software\\Vendor\\Link"});
  EXPECT_EQ(Open(kUser, "Software\\Vendor\\Link"), reg::kFileNotFound) << "deleted after all";
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Open(kMachine, "SOFTWARE\\Target\\Inner"), reg::kSuccess);
}

}  // namespace
}  // namespace qv

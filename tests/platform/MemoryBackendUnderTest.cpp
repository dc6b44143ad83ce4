/*
 * Provides the in-memory registry as the backend for the shared backend tests. Deletion is denied
 * and allowed again by setting a refusal on a CurrentUser key.
 */
#include "platform/registry/MemoryRegistry.h"
#include "tests/platform/BackendUnderTest.h"

namespace qv::test {
namespace {
class MemoryBackendUnderTest : public BackendUnderTest {
 public:
  RegistryBackend& Backend() override { return registry_; }
  bool DenyDelete(const std::string& path) override {
    registry_.SetRefusal(RootKey::CurrentUser, path, KeyRefusal{.denyDelete = true});
    return true;
  }
  void AllowDelete(const std::string& path) override {
    // An empty refusal lifts the denial set by DenyDelete.
    registry_.SetRefusal(RootKey::CurrentUser, path, KeyRefusal{});
  }

 private:
  MemoryRegistry registry_;
};
}  // namespace

std::unique_ptr<BackendUnderTest> MakeBackendUnderTest() {
  return std::make_unique<MemoryBackendUnderTest>();
}
}  // namespace qv::test

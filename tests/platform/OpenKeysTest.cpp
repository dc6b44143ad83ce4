// Walks over the registry hold their keys in owners: an exception from the
// middle of a walk (here one the backend raises at its n-th call) leaves no
// key open behind it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/Platform.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/ForwardingRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

// Raises from the n-th call that reads or writes through an open key.
class FailingRegistry : public ForwardingRegistry {
 public:
  // Forwards every call to the wrapped memory registry. Opening, creating, closing and deleting
  // keys are not overridden, so they pass through without being counted.
  explicit FailingRegistry(MemoryRegistry& inner) : ForwardingRegistry(inner) {}
  // n counts from the next counted call on: 1 fails the very next one. With the default of 0, the
  // first decrement already goes below zero, so no call raises.
  void FailAtCall(int n) { callsLeft_ = n; }

  std::uint32_t EnumKey(KeyHandle key, std::uint32_t index, std::string* name) override {
    Count();
    return ForwardingRegistry::EnumKey(key, index, name);
  }
  std::uint32_t EnumValue(KeyHandle key, std::uint32_t index, std::string* name) override {
    Count();
    return ForwardingRegistry::EnumValue(key, index, name);
  }
  std::uint32_t QueryValue(KeyHandle key, std::string_view name, std::uint32_t* type,
                           std::vector<std::uint8_t>* data, std::uint32_t* size) override {
    Count();
    return ForwardingRegistry::QueryValue(key, name, type, data, size);
  }
  std::uint32_t SetValue(KeyHandle key, std::string_view name, std::uint32_t type,
                         std::span<const std::uint8_t> data) override {
    Count();
    return ForwardingRegistry::SetValue(key, name, type, data);
  }

 private:
  void Count() {
    // The count is decremented before it is compared. With n = 3, the calls leave 2, 1 and then 0,
    // and the third call raises.
    if (--callsLeft_ == 0) throw std::runtime_error("backend failure");
  }
  int callsLeft_ = 0;
};

// Four keys nested up to three deep below Tree, holding five values. It is imported both to seed
// each fresh registry and as the import walk itself.
constexpr const char* kTree =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tree]\r\n\"a\"=\"1\"\r\n\"b\"=dword:00000002\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tree\\One]\r\n\"c\"=\"3\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tree\\One\\Deeper]\r\n\"d\"=\"4\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Tree\\Two]\r\n\"e\"=\"5\"\r\n\r\n";

struct Walk {
  const char* name;
  std::function<void(RegistryBackend&)> run;
};

TEST(OpenKeys, NoWalkLeavesAKeyOpenWhenTheBackendFailsHalfWay) {
  const Walk walks[] = {
      {"export", [](RegistryBackend& b) { ExportRegText(b, {"HKEY_CURRENT_USER\\Software\\Tree"}); }},
      {"dump", [](RegistryBackend& b) { DumpRegistryTree(b, RootKey::CurrentUser, "Software\\Tree"); }},
      {"import", [](RegistryBackend& b) { ImportRegText(b, kTree, "tree.reg"); }},
      {"import of a deletion",
       [](RegistryBackend& b) {
         // The "-" before the key name makes this import delete the whole tree instead of writing
         // to it.
         ImportRegText(b, "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Tree]\r\n", "gone.reg");
       }},
      {"key removal",
       [](RegistryBackend&) { RegistryAccessor(FullAccess).RemoveKey("\\Software\\Tree"); }},
  };
  // For each walk, n rises from 1 until a run ends without raising. That way a failure is tried at
  // every counted call of the walk.
  for (const Walk& walk : walks) {
    bool failed = true;
    for (int n = 1; failed; ++n) {
      // Stops a walk that makes 100 or more counted calls, or never stops making them, from
      // looping forever.
      ASSERT_LT(n, 100) << walk.name << " never ends";
      MemoryRegistry memory;
      // The seed import goes straight into the memory registry, before it is wrapped, so none of
      // its calls use up the count.
      ImportRegText(memory, kTree, "tree.reg");
      FailingRegistry failing(memory);
      // Installs the failing registry as the platform registry. The key removal walk reaches the
      // backend only through the platform, so without this it would never fail.
      ScopedPlatform platform(PlatformServices{.registry = &failing});
      failing.FailAtCall(n);
      try {
        walk.run(failing);
        failed = false;  // n is past the walk's last call: every point was tried
      } catch (const std::runtime_error&) {
      }
      // Handles are counted on the inner registry, which receives every open and close passed
      // through the wrapper.
      EXPECT_EQ(memory.OpenHandleCount(), 0u) << walk.name << ", failing at call " << n;
    }
  }
}

}  // namespace
}  // namespace qv

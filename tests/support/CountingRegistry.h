#pragma once
// A pass-through over the check-routine bench's MemoryRegistry, installed as
// the platform's registry for its lifetime, that counts the opens and
// enumeration steps, so a test can hold a walk to the work its routine should
// do per key. Declare it after the bench so it goes first:
//
//   test::CheckFixture bench;
//   test::CountingRegistry counting(bench.Registry());
//   bench.Scan(routine);
//   EXPECT_LE(counting.OpenCount(), 6 * n);
//
// Keys that refuse to open are the MemoryRegistry's own (SetRefusal).
#include <string>
#include <string_view>

#include "platform/registry/ForwardingRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"

namespace qv::test {

class CountingRegistry : public ForwardingRegistry {
 public:
  explicit CountingRegistry(MemoryRegistry& memory)
      : ForwardingRegistry(memory), memory_(memory), platform_(WithThisRegistry()) {}

  // Calls since construction: opens (refused ones included) and the steps of
  // subkey and value enumeration.
  std::size_t OpenCount() const { return opens_; }
  std::size_t EnumKeyCount() const { return enumKeys_; }
  std::size_t EnumValueCount() const { return enumValues_; }

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override {
    ++opens_;
    return memory_.OpenKey(base, subKey, access, result);
  }
  std::uint32_t EnumKey(KeyHandle key, std::uint32_t index, std::string* name) override {
    ++enumKeys_;
    return memory_.EnumKey(key, index, name);
  }
  std::uint32_t EnumValue(KeyHandle key, std::uint32_t index, std::string* name) override {
    ++enumValues_;
    return memory_.EnumValue(key, index, name);
  }

 private:
  PlatformServices WithThisRegistry() {
    PlatformServices services = Platform::Services();
    services.registry = this;
    return services;
  }

  MemoryRegistry& memory_;
  std::size_t opens_ = 0, enumKeys_ = 0, enumValues_ = 0;
  ScopedPlatform platform_;
};

}  // namespace qv::test

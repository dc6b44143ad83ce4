#pragma once
// A pass-through over the check-routine bench's MemoryRegistry, installed as
// the platform's registry for its lifetime, that
// - refuses to open chosen keys with access denied (the one failure
//   MemoryRegistry cannot produce by itself): a key is refused when it is
//   named from its root (every "\..." path is); the same key reached
//   relative to an open parent still opens;
// - counts the opens and enumeration steps, so a test can hold a walk to the
//   work its routine should do per key.
// Declare it after the bench so it goes first:
//
//   test::CheckFixture bench;
//   test::OpenRefusingRegistry refusing(bench.Registry());
//   refusing.RefuseOpen(RootKey::LocalMachine, "\\SOFTWARE\\X");
#include <set>
#include <string>
#include <string_view>

#include "platform/registry/ForwardingRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"
#include "platform/text/TextEncoding.h"

namespace qv::test {

class OpenRefusingRegistry : public ForwardingRegistry {
 public:
  explicit OpenRefusingRegistry(MemoryRegistry& memory)
      : ForwardingRegistry(memory), memory_(memory), platform_(WithThisRegistry()) {}

  // keyPath with or without its leading backslash.
  void RefuseOpen(RootKey root, std::string_view keyPath) {
    if (keyPath.starts_with('\\')) keyPath.remove_prefix(1);
    refused_.insert(Id(RootHandle(root), keyPath));
  }

  // Calls since construction: opens (refused ones included) and the steps of
  // subkey and value enumeration.
  std::size_t OpenCount() const { return opens_; }
  std::size_t EnumKeyCount() const { return enumKeys_; }
  std::size_t EnumValueCount() const { return enumValues_; }

  std::uint32_t OpenKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                        KeyHandle* result) override {
    ++opens_;
    if (refused_.count(Id(base, subKey)) != 0) return reg::kAccessDenied;
    return memory_.OpenKey(base, subKey, access, result);
  }
  std::uint32_t CreateKey(KeyHandle base, std::string_view subKey, std::uint32_t access,
                          KeyHandle* result) override {
    if (refused_.count(Id(base, subKey)) != 0) return reg::kAccessDenied;
    return memory_.CreateKey(base, subKey, access, result);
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
  static std::string Id(KeyHandle base, std::string_view path) {
    return std::to_string(base) + ":" + AsciiUpper(path);
  }

  MemoryRegistry& memory_;
  std::set<std::string> refused_;
  std::size_t opens_ = 0, enumKeys_ = 0, enumValues_ = 0;
  ScopedPlatform platform_;
};

}  // namespace qv::test

#pragma once
// A registry for one test: a MemoryRegistry installed as the platform's
// registry for the test's lifetime, with short helpers to build keys and
// values in code and to make keys refuse every open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"
#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"

namespace qv::test {

struct RawValue {
  std::uint32_t type;
  std::vector<std::uint8_t> data;
};

inline RawValue Sz(const std::string& text) { return {reg::kSz, ToRegSzBytes(text)}; }
inline RawValue ExpandSz(const std::string& text) { return {reg::kExpandSz, ToRegSzBytes(text)}; }
inline RawValue Dword(std::uint32_t n) {
  return {reg::kDword,
          {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)}};
}
inline RawValue Binary(std::vector<std::uint8_t> bytes) { return {reg::kBinary, std::move(bytes)}; }

class RegistrySandbox {
 public:
  // files: the file system the test needs beside the registry, if any.
  explicit RegistrySandbox(FileSystem* files = nullptr)
      : platform_(PlatformServices{
            .registry = &backend_,
            .files = files,
            .showPlainMessage = [this](const std::string& text) { messages_.push_back(text); },
        }) {}

  MemoryRegistry& Memory() { return backend_; }
  // The key must exist.
  void RefuseOpen(RootKey root, const std::string& keyPath) {
    ASSERT_TRUE(backend_.SetRefusal(root, keyPath, KeyRefusal::Unreadable())) << keyPath;
  }
  const std::vector<std::string>& Messages() const { return messages_; }

  // Applies the keys and values of a .reg text given without its header.
  void Import(const std::string& regBody) {
    ImportRegText(backend_, "Windows Registry Editor Version 5.00\n\n" + regBody, "fixture.reg");
  }
  void Key(RootKey root, const std::string& keyPath) {
    RegistryAccessor accessor(FullAccess);
    accessor.SetRoot(root);
    ASSERT_TRUE(accessor.Open(keyPath, true)) << keyPath;
  }
  void Set(RootKey root, const std::string& keyPath, const std::string& name, const RawValue& value) {
    ScopedKey key(backend_);
    ASSERT_EQ(key.Create(RootHandle(root), keyPath.substr(1), FullAccess), reg::kSuccess) << keyPath;
    ASSERT_EQ(backend_.SetValue(key.Get(), name, value.type, value.data), reg::kSuccess) << name;
  }
  bool Exists(RootKey root, const std::string& keyPath) { return KeyExists(root, keyPath); }
  std::vector<std::string> ValueNames(RootKey root, const std::string& keyPath) {
    std::vector<std::string> names;
    RegistryAccessor accessor(ReadAccess);
    accessor.SetRoot(root);
    if (accessor.Open(keyPath, false)) accessor.ValueNames(names);
    return names;
  }
  std::vector<std::string> SubkeyNames(RootKey root, const std::string& keyPath) {
    std::vector<std::string> names;
    RegistryAccessor accessor(ReadAccess);
    accessor.SetRoot(root);
    if (accessor.Open(keyPath, false)) accessor.SubkeyNames(names);
    return names;
  }

 private:
  MemoryRegistry backend_;
  std::vector<std::string> messages_;
  ScopedPlatform platform_;
};

}  // namespace qv::test

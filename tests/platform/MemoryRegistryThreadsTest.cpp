// The in-memory registry used from two threads at once, as the in-process
// registry editor (a worker) and the UI thread use it: readers walk the tree
// while a writer changes it, and every read sees a whole value.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/registry/MemoryRegistry.h"
#include "platform/regfile/RegFile.h"
#include "platform/text/TextEncoding.h"

namespace qv {
namespace {

std::vector<std::uint8_t> TextData(const std::string& text) {
  std::vector<std::uint8_t> data;
  for (char16_t unit : Utf8ToUtf16(text)) {
    data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  data.insert(data.end(), {0, 0});
  return data;
}

TEST(MemoryRegistryThreads, ReadersWalkWhileAWriterChangesTheTree) {
  MemoryRegistry registry;
  const KeyHandle root = RootHandle(RootKey::CurrentUser);
  KeyHandle key = 0;
  ASSERT_EQ(registry.CreateKey(root, "Software\\Busy", reg::kAllAccess, &key), reg::kSuccess);
  const auto shortText = TextData("a");
  const auto longText = TextData(std::string(100, 'b'));
  std::atomic<bool> done{false};

  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      const std::string name = "Key" + std::to_string(i % 40);
      KeyHandle sub = 0;
      registry.CreateKey(key, name, reg::kAllAccess, &sub);
      // Values of two sizes: a torn read would see neither.
      registry.SetValue(sub, "v", reg::kSz, i % 2 ? shortText : longText);
      for (int v = 0; v < 20; ++v) registry.SetValue(sub, "n" + std::to_string(v), reg::kDword, {});
      registry.CloseKey(sub);
      if (i % 3 == 0) registry.DeleteKey(key, name, 0);
    }
    done = true;
  });
  int reads = 0;
  auto read = [&] {
    while (!done) {
      std::string name;
      for (std::uint32_t i = 0; registry.EnumKey(key, i, &name) == reg::kSuccess; ++i) {
        KeyHandle sub = 0;
        if (registry.OpenKey(key, name, reg::kRead, &sub) != reg::kSuccess) continue;
        std::uint32_t type = 0, size = 0;
        std::vector<std::uint8_t> data;
        if (registry.QueryValue(sub, "v", &type, &data, &size) == reg::kSuccess) {
          EXPECT_TRUE(data == shortText || data == longText);
          ++reads;
        }
        registry.QueryValue(sub, "n7", &type, nullptr, &size);
        registry.CloseKey(sub);
      }
      ExportRegText(registry, {"HKEY_CURRENT_USER\\Software\\Busy"});
    }
  };
  std::thread reader(read);
  read();
  writer.join();
  reader.join();
  registry.CloseKey(key);
  EXPECT_GT(reads, 0);
  EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace qv

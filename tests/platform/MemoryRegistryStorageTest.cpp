// The in-memory registry's value storage against a plain model, for keys
// small enough to be searched in order and large enough to be indexed:
// lookups without regard to case, replacement by data of another size,
// deletion from the middle, enumeration in the order first written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/ScopedKey.h"
#include "platform/text/TextEncoding.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ModelValue {
  std::string name;
  std::uint32_t type;
  Bytes data;
};

class ValueStorage : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(key_.Create(RootHandle(RootKey::CurrentUser), "Software\\Wide", reg::kAllAccess),
              reg::kSuccess);
  }

  void Set(const std::string& name, std::uint32_t type, const Bytes& data) {
    ASSERT_EQ(registry_.SetValue(key_.Get(), name, type, data), reg::kSuccess) << name;
    for (ModelValue& value : model_) {
      if (SameRegistryName(value.name, name)) {
        value.type = type;
        value.data = data;
        return;
      }
    }
    model_.push_back({name, type, data});
  }
  void Delete(const std::string& name) {
    ASSERT_EQ(registry_.DeleteValue(key_.Get(), name), reg::kSuccess) << name;
    std::erase_if(model_, [&name](const ModelValue& v) { return SameRegistryName(v.name, name); });
  }

  // Every value enumerates in the model's order and reads back by its name
  // in another case.
  void ExpectModel(const char* when) {
    KeyInfo info;
    ASSERT_EQ(registry_.QueryKeyInfo(key_.Get(), &info), reg::kSuccess);
    ASSERT_EQ(info.valueCount, model_.size()) << when;
    std::string name;
    for (std::size_t i = 0; i < model_.size(); ++i) {
      ASSERT_EQ(registry_.EnumValue(key_.Get(), static_cast<std::uint32_t>(i), &name), reg::kSuccess);
      ASSERT_EQ(name, model_[i].name) << when << " at " << i;
      std::uint32_t type = 0, size = 0;
      Bytes data;
      ASSERT_EQ(registry_.QueryValue(key_.Get(), AsciiLower(name), &type, &data, &size), reg::kSuccess)
          << when << ": " << name;
      EXPECT_EQ(type, model_[i].type) << when << ": " << name;
      EXPECT_EQ(data, model_[i].data) << when << ": " << name;
    }
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(registry_.QueryValue(key_.Get(), "Missing", &type, nullptr, &size), reg::kFileNotFound);
  }

  MemoryRegistry registry_;
  ScopedKey key_{registry_};
  std::vector<ModelValue> model_;
};

TEST_P(ValueStorage, KeepsValuesThroughReplaceAndDelete) {
  const int count = GetParam();
  for (int i = 0; i < count; ++i)
    Set("Value" + std::to_string(i), reg::kDword, Bytes{static_cast<std::uint8_t>(i), 0, 0, 0});
  Set("", reg::kSz, ToRegSzBytes("default"));
  Set("Grüße", reg::kSz, ToRegSzBytes("non-ASCII"));
  ExpectModel("after adding");

  for (int i = 0; i < count; i += 3)  // same size, then another size
    Set("VALUE" + std::to_string(i), reg::kBinary, Bytes{9, 9, 9, 9});
  for (int i = 1; i < count; i += 3)
    Set("value" + std::to_string(i), reg::kSz, ToRegSzBytes(std::string(i % 50, 'x')));
  Set("GRÜSSE", reg::kSz, ToRegSzBytes("another value"));  // not the same name
  Set("GRÜßE", reg::kSz, ToRegSzBytes("same name, upper case"));
  ExpectModel("after replacing");

  for (int i = 0; i < count; i += 5) Delete("Value" + std::to_string(i));
  Delete("");
  ExpectModel("after deleting");

  Set("Value0", reg::kDword, Bytes{1, 2, 3, 4});  // comes back at the end
  Set("value" + std::to_string(count - 1), reg::kNone, {});
  ExpectModel("after adding again");
}

// Below and above the size from which a key's values are indexed.
INSTANTIATE_TEST_SUITE_P(KeySizes, ValueStorage, ::testing::Values(3, 16, 17, 40, 2000));

}  // namespace
}  // namespace qv

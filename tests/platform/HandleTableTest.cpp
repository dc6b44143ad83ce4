// The in-memory registry's handle table: handles find their own key across
// the table's growth, and a closed or made-up handle finds nothing, even once
// its slot serves another open.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/registry/HandleTable.h"

namespace qv {
namespace {

struct Key {
  int id = 0;
};

TEST(HandleTable, HandlesFindTheirKeyAcrossGrowth) {
  HandleTable<Key> table;
  std::vector<Key> keys(1000);  // several of the table's segments
  std::vector<KeyHandle> handles;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    handles.push_back(table.Add(&keys[i], static_cast<std::uint32_t>(i)));
    ASSERT_NE(handles.back(), 0u);
  }
  EXPECT_EQ(table.OpenCount(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    HandleTable<Key>::Entry entry;
    ASSERT_TRUE(table.Find(handles[i], &entry)) << i;
    EXPECT_EQ(entry.target, &keys[i]) << i;
    EXPECT_EQ(entry.access, i) << i;
  }
  for (KeyHandle handle : handles) EXPECT_TRUE(table.Remove(handle));
  EXPECT_EQ(table.OpenCount(), 0u);
}

TEST(HandleTable, ClosedAndMadeUpHandlesFindNothing) {
  HandleTable<Key> table;
  Key first, second;
  const KeyHandle closed = table.Add(&first, 1);
  ASSERT_TRUE(table.Remove(closed));
  const KeyHandle reused = table.Add(&second, 2);  // takes the closed handle's slot
  ASSERT_NE(reused, closed);
  HandleTable<Key>::Entry entry;
  EXPECT_FALSE(table.Find(closed, &entry));
  EXPECT_FALSE(table.Remove(closed)) << "a second close";
  ASSERT_TRUE(table.Find(reused, &entry));
  EXPECT_EQ(entry.target, &second);

  const KeyHandle madeUp[] = {0,
                              RootHandle(RootKey::CurrentUser),
                              RootHandle(RootKey::LocalMachine),
                              reused + 1,
                              reused + (KeyHandle{2} << 32),
                              ~KeyHandle{0}};
  for (KeyHandle handle : madeUp) {
    EXPECT_FALSE(table.Find(handle, &entry)) << std::hex << handle;
    EXPECT_FALSE(table.Remove(handle)) << std::hex << handle;
  }
  EXPECT_EQ(table.OpenCount(), 1u);
}

TEST(HandleTable, ForgottenKeyLeavesItsHandlesOpenOnNothing) {
  HandleTable<Key> table;
  Key deleted, kept;
  const KeyHandle onDeleted[] = {table.Add(&deleted, 1), table.Add(&deleted, 2)};
  const KeyHandle onKept = table.Add(&kept, 3);
  table.Forget(&deleted);
  HandleTable<Key>::Entry entry;
  for (KeyHandle handle : onDeleted) {
    ASSERT_TRUE(table.Find(handle, &entry));
    EXPECT_EQ(entry.target, nullptr);
  }
  ASSERT_TRUE(table.Find(onKept, &entry));
  EXPECT_EQ(entry.target, &kept);
  for (KeyHandle handle : onDeleted) EXPECT_TRUE(table.Remove(handle));
  EXPECT_TRUE(table.Remove(onKept));
}

// Lookups take no lock: a handle held by one thread keeps finding its key
// while others open and close theirs and the table grows.
TEST(HandleTable, LookupsBesideOpensAndClosesOnOtherThreads) {
  HandleTable<Key> table;
  Key held{1};
  const KeyHandle handle = table.Add(&held, 7);
  std::atomic<bool> done{false};
  std::thread churn([&] {
    std::vector<Key> keys(300);
    for (int round = 0; round < 50; ++round) {
      std::vector<KeyHandle> open;
      for (Key& key : keys) open.push_back(table.Add(&key, 0));
      for (KeyHandle other : open) table.Remove(other);
    }
    done = true;
  });
  int lookups = 0;
  while (!done || lookups == 0) {
    HandleTable<Key>::Entry entry;
    ASSERT_TRUE(table.Find(handle, &entry));
    ASSERT_EQ(entry.target, &held);
    ASSERT_EQ(entry.access, 7u);
    ++lookups;
  }
  churn.join();
  EXPECT_EQ(table.OpenCount(), 1u);
}

}  // namespace
}  // namespace qv

// One suite, every backend: the in-memory registry is held to what the real
// registry API does. All keys live below HKCU\Software\QuorvaneTest, which is
// wiped before and after each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ScopedKey.h"
#include "platform/registry/uRegistry.h"
#include "tests/platform/BackendUnderTest.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;
constexpr const char* kScratch = "\\Software\\QuorvaneTest";

// Fixture shared by every test: it owns the backend under test, installs it as the platform
// registry, and collects plain messages so tests can check what would have been shown to a user.
class RegistryConformance : public ::testing::Test {
 protected:
  // Wiping first clears keys left by a run that stopped before TearDown, so each test starts from
  // an empty scratch key that it may then open or extend.
  void SetUp() override {
    Wipe();
    RegistryAccessor accessor(FullAccess);
    ASSERT_TRUE(accessor.Open(kScratch, true));
  }
  void TearDown() override { Wipe(); }

  // Removes the whole scratch tree; the result is ignored because the key is already missing after
  // a clean TearDown.
  void Wipe() {
    RegistryAccessor accessor(FullAccess);
    accessor.RemoveKey(kScratch);
  }

  // Creates HKCU\Software\QuorvaneTest\<path>.
  void MakeKey(const std::string& path) {
    RegistryAccessor accessor(FullAccess);
    ASSERT_TRUE(accessor.Open(Scratch(path), true)) << path;
  }
  // An empty path gives the scratch key itself; "A" gives kScratch followed by "\\A". The result
  // always starts with a backslash, so accessors read it as a path from the root.
  static std::string Scratch(const std::string& path) {
    return path.empty() ? kScratch : std::string(kScratch) + "\\" + path;
  }
  // Writes any type and any bytes straight through the backend, bypassing the accessor's typed
  // writers, so tests can plant malformed or unusual data. substr(1) drops the leading backslash
  // because a backend path with a leading separator is rejected as kBadPathname; Create also makes
  // any missing parents.
  void SetRaw(const std::string& path, const std::string& name, std::uint32_t type,
              std::vector<std::uint8_t> data) {
    RegistryBackend& backend = Platform::Registry();
    ScopedKey key(backend);
    ASSERT_EQ(key.Create(RootHandle(RootKey::CurrentUser), Scratch(path).substr(1), FullAccess),
              reg::kSuccess);
    ASSERT_EQ(backend.SetValue(key.Get(), name, type, data), reg::kSuccess);
  }

  // HKLM\SOFTWARE\QuorvaneTest\Target (kLinkTarget) with a subkey Inner and
  // a value Kept="target", left open in machine; false when HKLM cannot be written.
  static constexpr const char* kLinkTarget = "\\REGISTRY\\MACHINE\\SOFTWARE\\QuorvaneTest\\Target";
  // Opening Inner with create set also makes Target and its parents. The second open starts with a
  // backslash, so it is taken from the root, not from Inner, and leaves Target open for the write
  // and for the caller.
  static bool MakeLinkTarget(RegistryAccessor& machine) {
    machine.SetRoot(RootKey::LocalMachine);
    if (!machine.Open("\\SOFTWARE\\QuorvaneTest\\Target\\Inner", true)) return false;
    if (!machine.Open("\\SOFTWARE\\QuorvaneTest\\Target", false)) return false;
    machine.WriteText("Kept", "target");
    return true;
  }

  // underTest_ is declared above platform_ on purpose: members initialize in declaration order,
  // and platform_ takes the address of underTest_'s backend. messages_ must also exist before the
  // lambda that appends to it can run.
  std::unique_ptr<test::BackendUnderTest> underTest_ = test::MakeBackendUnderTest();
  std::vector<std::string> messages_;
  ScopedPlatform platform_{PlatformServices{
      .registry = &underTest_->Backend(),
      .showPlainMessage = [this](const std::string& text) { messages_.push_back(text); },
  }};
};

// A path with a leading backslash starts at the root. Any other path starts at the open key, or at
// the root when no key is open.
TEST_F(RegistryConformance, OpenTakesLeadingBackslashFromRootAndOtherPathsFromOpenKey) {
  MakeKey("A\\B");
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(kScratch, false));
  EXPECT_TRUE(accessor.Open("A", false)) << "relative to the open key";
  EXPECT_TRUE(accessor.Open("B", false)) << "relative to the new open key";
  // The open key is now A\B, so "A" is looked for as A\B\A, which does not exist.
  EXPECT_FALSE(accessor.Open("A", false)) << "A is not below A\\B";
  accessor.Close();
  // After Close no key is open, so a path without a leading backslash falls back to the root.
  EXPECT_TRUE(accessor.Open("Software\\QuorvaneTest\\A", false)) << "relative to the root";
}

TEST_F(RegistryConformance, RootItselfOpensWithEmptyPathOrLoneBackslash) {
  // Both spellings must name the root itself, which is checked by finding its Software subkey.
  for (const char* path : {"", "\\"}) {
    RegistryAccessor accessor(ReadAccess);
    EXPECT_TRUE(accessor.Open(path, false)) << "'" << path << "'";
    Names names;
    accessor.SubkeyNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "Software"), names.end()) << path;
  }
  for (const RootKeyInfo& info : kRootKeys) {
    if (info.root == RootKey::DynData) continue;  // absent since Windows 2000
    // KeyExists must treat the empty path and the lone backslash as the root for every root key
    // that is checked.
    EXPECT_TRUE(KeyExists(info.root, "")) << info.longName;
    EXPECT_TRUE(KeyExists(info.root, "\\")) << info.longName;
  }
}

TEST_F(RegistryConformance, FailedOpenKeepsThePreviousKey) {
  MakeKey("A\\B");
  SetRaw("A", "v", reg::kDword, {1, 0, 0, 0});
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("A"), false));
  // The failed open must leave A open: the next two checks read A's value and open a subkey
  // relative to A.
  EXPECT_FALSE(accessor.Open(Scratch("Missing"), false));
  Names values;
  accessor.ValueNames(values);
  EXPECT_EQ(values, Names{"v"});
  EXPECT_TRUE(accessor.Open("B", false)) << "A stays the base of relative paths";
}

// One OpenBelow case: base opens the scratch key plus base, then a second accessor opens path
// below base.
struct BelowCase {
  const char* base;  // below the scratch key; nullptr: no key open on the base
  const char* path;
  const char* value;  // the opened key's value "v"; nullptr: the open fails
};

// A key opened below another accessor's key is the key the joined path from
// the root names; a failed open keeps the previous key.
TEST_F(RegistryConformance, OpenBelowFindsWhatTheJoinedPathFinds) {
  // Each kSz value holds one UTF-16 character and a two-byte terminator, so every key in the chain
  // can be told apart by its "v".
  SetRaw("P", "v", reg::kSz, {'p', 0, 0, 0});
  SetRaw("P\\Child", "v", reg::kSz, {'c', 0, 0, 0});
  SetRaw("P\\Child\\Grand", "v", reg::kSz, {'g', 0, 0, 0});
  // These cases show that names match without regard to case, that doubled and trailing separators
  // are skipped, that an empty path yields base itself, and that a leading separator makes a
  // relative path fail. With a null base, the path is taken from the root.
  const BelowCase cases[] = {
      {"P", "Child", "c"},
      {"P", "CHILD", "c"},
      {"p", "child\\grand", "g"},
      {"P", "Child\\\\Grand\\", "g"},
      {"P", "", "p"},
      {"P", "Missing", nullptr},
      {"P", "Child\\Missing", nullptr},
      {"P", "\\Child", nullptr},
      {"P\\Child", "Grand", "g"},
      {nullptr, "Software\\QuorvaneTest\\P\\Child", "c"},
  };
  for (const BelowCase& c : cases) {
    RegistryAccessor base(ReadAccess);
    if (c.base != nullptr) {
      ASSERT_TRUE(base.Open(Scratch(c.base), false)) << c.base;
    }
    RegistryAccessor below(ReadAccess);
    // below starts on HKLM\SOFTWARE, so its root tells a successful reopen (CurrentUser, from
    // base) apart from a kept previous key (LocalMachine).
    below.SetRoot(RootKey::LocalMachine);
    ASSERT_TRUE(below.Open("\\SOFTWARE", false));
    const bool opened = below.OpenBelow(base, c.path);
    EXPECT_EQ(opened, c.value != nullptr) << c.path;
    EXPECT_EQ(below.Root(), opened ? RootKey::CurrentUser : RootKey::LocalMachine) << c.path;
    if (opened) {
      EXPECT_EQ(below.ReadText("v"), c.value) << c.path;
    }
  }
}

TEST_F(RegistryConformance, OpenBelowADeletedKeyFailsAndKeepsThePreviousKey) {
  MakeKey("Gone\\Child");
  SetRaw("Kept", "v", reg::kDword, {1, 0, 0, 0});
  RegistryAccessor base(FullAccess);
  ASSERT_TRUE(base.Open(Scratch("Gone"), false));
  // The key is removed while base still holds it open, so base now refers to a deleted key.
  ASSERT_TRUE(RegistryAccessor(FullAccess).RemoveKey(Scratch("Gone")));
  RegistryAccessor below(ReadAccess);
  ASSERT_TRUE(below.Open(Scratch("Kept"), false));
  // Opening below a deleted key fails, and below must still be on Kept, as the value check shows.
  EXPECT_FALSE(below.OpenBelow(base, "Child"));
  EXPECT_TRUE(below.HasValue("v"));
  // With itself as base and an empty path, below reopens its own key.
  EXPECT_TRUE(below.OpenBelow(below, "")) << "an accessor is its own base";
  EXPECT_TRUE(below.HasValue("v"));
}

// The key's path from the root is known after the open: the deletion guard
// is asked about the whole path of what a relative removal takes.
TEST_F(RegistryConformance, OpenBelowKnowsThePathFromTheRoot) {
  MakeKey("P\\Child\\Grand");
  std::vector<std::string> asked;
  // The guard records every path it is asked about and returns true, so the deletion is allowed to
  // go ahead.
  ScopedKeyDeletionGuard guard([&](RootKey, const std::string& path) {
    asked.push_back(path);
    return true;
  });
  RegistryAccessor base(ReadAccess);
  ASSERT_TRUE(base.Open(Scratch("P"), false));
  RegistryAccessor below(FullAccess);
  ASSERT_TRUE(below.OpenBelow(base, "Child"));
  EXPECT_TRUE(below.RemoveKey("Grand"));
  // The guarded path has no leading backslash. It joins base's path, the name given to OpenBelow
  // and the relative name passed to RemoveKey.
  EXPECT_EQ(asked, Names{"Software\\QuorvaneTest\\P\\Child\\Grand"});
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, Scratch("P\\Child\\Grand")));
}

TEST_F(RegistryConformance, CreateMakesMissingParents) {
  RegistryAccessor accessor(FullAccess);
  EXPECT_TRUE(accessor.Open(Scratch("X\\Y\\Z"), true));
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("X\\Y")));
  // Create on an existing key is not an error; it opens the key.
  EXPECT_TRUE(accessor.Open(Scratch("X\\Y\\Z"), true)) << "create of an existing key opens it";
}

// One raw open below HKCU and the status the backend must return for it.
struct PathCase {
  const char* path;  // below HKCU, as the backend receives it
  std::uint32_t result;
};

// The API skips repeated separators inside and at the end of a path, but a
// path that starts with one is malformed, except below HKEY_CLASSES_ROOT.
TEST_F(RegistryConformance, PathShapesAsTheApiReadsThem) {
  MakeKey("A\\B");
  // "." is an ordinary name, not the current key, so it is not found. A missing key in the middle
  // fails with kFileNotFound, not kBadPathname.
  const PathCase cases[] = {
      {"Software\\QuorvaneTest\\A", reg::kSuccess},
      {"Software\\QuorvaneTest\\A\\", reg::kSuccess},
      {"Software\\QuorvaneTest\\A\\\\", reg::kSuccess},
      {"Software\\QuorvaneTest\\\\A\\\\B", reg::kSuccess},
      {"software\\quorvanetest\\a\\b", reg::kSuccess},
      {"\\Software\\QuorvaneTest\\A", reg::kBadPathname},
      {"Software\\QuorvaneTest\\.\\A", reg::kFileNotFound},
      {"Software\\QuorvaneTest\\Missing\\A", reg::kFileNotFound},
  };
  RegistryBackend& backend = Platform::Registry();
  for (const PathCase& c : cases)
    EXPECT_EQ(ScopedKey(backend).Open(RootHandle(RootKey::CurrentUser), c.path, reg::kRead),
              c.result)
        << c.path;
  // Scratch already starts with one backslash. Adding one at the end is accepted, but adding one
  // in front makes the path that reaches the backend begin with a separator.
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("A") + "\\"));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\" + Scratch("A"))) << "second backslash";

  // HKEY_CLASSES_ROOT is the single exception to the leading-separator rule.
  EXPECT_EQ(ScopedKey(backend).Open(RootHandle(RootKey::ClassesRoot), "\\", reg::kRead),
            reg::kSuccess);
  // Create follows the same rule as Open for a leading separator.
  EXPECT_EQ(ScopedKey(backend).Create(RootHandle(RootKey::CurrentUser),
                                      "\\Software\\QuorvaneTest\\N", FullAccess),
            reg::kBadPathname);
}

TEST_F(RegistryConformance, RepeatedSeparatorsCreateAndDeleteNoEmptyNames) {
  RegistryBackend& backend = Platform::Registry();
  // The doubled and trailing separators must create only C and D. No empty-named key may appear
  // between them.
  ASSERT_EQ(ScopedKey(backend).Create(RootHandle(RootKey::CurrentUser),
                                      "Software\\QuorvaneTest\\C\\\\D\\\\", FullAccess),
            reg::kSuccess);
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("C"), false));
  Names subkeys;
  accessor.SubkeyNames(subkeys);
  EXPECT_EQ(subkeys, Names{"D"});
  // Deletion reads doubled separators the same way, and D is its only target.
  EXPECT_EQ(backend.DeleteKey(RootHandle(RootKey::CurrentUser),
                              "Software\\QuorvaneTest\\C\\\\D\\", FullAccess),
            reg::kSuccess);
  // The accessor still open on C now counts no subkeys.
  EXPECT_EQ(accessor.SubkeyCount(), 0);
}

TEST_F(RegistryConformance, EnumeratesSubkeysSortedAndValuesInWrittenOrder) {
  // The names are compared as text, not as numbers, so "10" sorts before "9" in both orders
  // checked below.
  for (const char* name : {"beta", "Alpha", "gamma", "_under", "10", "9"}) MakeKey(std::string("E\\") + name);
  // The empty name is the key's default value.
  for (const char* name : {"zeta", "Eta", "", "alpha"}) SetRaw("E", name, reg::kDword, {0, 0, 0, 0});
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("E"), false));
  Names subkeys, values;
  accessor.SubkeyNames(subkeys);
  accessor.ValueNames(values);
  // The two orders differ only in how they fold case: with upper-casing, '_' (0x5F) comes after
  // 'Z' (0x5A); with lower-casing, it comes before 'a' (0x61).
  if (underTest_->EnumeratesAsWindows()) {
    EXPECT_EQ(subkeys, (Names{"10", "9", "Alpha", "beta", "gamma", "_under"}))
        << "upper-cased: _ after Z";
    EXPECT_EQ(values, (Names{"zeta", "Eta", "", "alpha"}));
  } else {
    EXPECT_EQ(subkeys, (Names{"10", "9", "_under", "Alpha", "beta", "gamma"}))
        << "Wine: lower-cased, _ before a";
    EXPECT_EQ(values, (Names{"", "alpha", "Eta", "zeta"})) << "Wine: sorted by name";
  }
  EXPECT_EQ(accessor.SubkeyCount(), 6);

  RegistryBackend& backend = Platform::Registry();
  ScopedKey key(backend);
  ASSERT_EQ(key.Open(RootHandle(RootKey::CurrentUser), Scratch("E").substr(1), reg::kRead),
            reg::kSuccess);
  // This is a sentinel. A failed enumeration must leave the output name unchanged.
  std::string name = "untouched";
  // Index 6 is one past the last of the 6 subkeys, and index 4 is one past the last of the 4
  // values.
  EXPECT_EQ(backend.EnumKey(key.Get(), 6, &name), reg::kNoMoreItems);
  EXPECT_EQ(backend.EnumValue(key.Get(), 4, &name), reg::kNoMoreItems);
  EXPECT_EQ(name, "untouched");
}

TEST_F(RegistryConformance, ForEachValueGivesWhatEnumerationAndQueriesGive) {
  SetRaw("V", "text", reg::kSz, {'a', 0, 0, 0});
  SetRaw("V", "", reg::kBinary, {});
  SetRaw("V", "Number", reg::kDword, {7, 0, 0, 0});
  // A type number none of the other values use, with an odd length, so it must pass through
  // unchanged.
  SetRaw("V", "odd", 0x12345, {1, 2, 3});
  RegistryBackend& backend = Platform::Registry();
  ScopedKey key(backend);
  ASSERT_EQ(key.Open(RootHandle(RootKey::CurrentUser), Scratch("V").substr(1), reg::kRead),
            reg::kSuccess);
  struct Value {
    std::string name;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    bool operator==(const Value&) const = default;
  };
  std::vector<Value> enumerated, visited;
  std::string name;
  // Enumeration stops at the first status other than kSuccess. Each name is then queried for its
  // type and bytes, to build the reference list.
  for (std::uint32_t i = 0; backend.EnumValue(key.Get(), i, &name) == reg::kSuccess; ++i) {
    Value value{name, 0, {}};
    std::uint32_t size = 0;
    ASSERT_EQ(backend.QueryValue(key.Get(), name, &value.type, &value.data, &size), reg::kSuccess);
    enumerated.push_back(value);
  }
  // ForEachValue must yield the same names, types and bytes, in the same order, as enumeration
  // followed by queries.
  EXPECT_EQ(backend.ForEachValue(key.Get(),
                                 [&visited](const ValueView& value) {
                                   visited.push_back(Value{std::string(value.name), value.type,
                                                           {value.data.begin(), value.data.end()}});
                                 }),
            reg::kSuccess);
  EXPECT_EQ(enumerated.size(), 4u);
  EXPECT_EQ(visited, enumerated);

  ScopedKey subkeysOnly(backend);
  // This handle has only the right to enumerate subkeys, so reading values must be refused.
  ASSERT_EQ(subkeysOnly.Open(RootHandle(RootKey::CurrentUser), Scratch("V").substr(1),
                             reg::kEnumerateSubKeys),
            reg::kSuccess);
  bool called = false;
  // The refusal must come before any callback is made.
  EXPECT_EQ(backend.ForEachValue(subkeysOnly.Get(), [&called](const ValueView&) { called = true; }),
            reg::kAccessDenied);
  EXPECT_FALSE(called);
}

TEST_F(RegistryConformance, NamesCompareWithoutCaseAndKeepTheirCase) {
  MakeKey("MixedCase");
  SetRaw("MixedCase", "ValueName", reg::kDword, {7, 0, 0, 0});
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("mixedcase"), false));
  EXPECT_EQ(accessor.ReadNumber("VALUENAME"), 7);
  // Writing through a differently cased name replaces the existing value, and the stored name
  // keeps its first spelling.
  accessor.WriteNumber("valuename", 8);
  Names values;
  accessor.ValueNames(values);
  EXPECT_EQ(values, Names{"ValueName"});
  ASSERT_TRUE(accessor.Open(kScratch, false));
  Names subkeys;
  accessor.SubkeyNames(subkeys);
  EXPECT_EQ(subkeys, Names{"MixedCase"});

  // Beyond ASCII too: É and é, Ж and ж are the same letter.
  MakeKey("\xC3\x89mile");
  SetRaw("\xC3\x89mile", "\xD0\x96", reg::kDword, {9, 0, 0, 0});
  // The key is opened with a different case spelling from the one that created it.
  ASSERT_TRUE(accessor.Open(Scratch("\xC3\xA9MILE"), false));
  EXPECT_EQ(accessor.ReadNumber("\xD0\xB6"), 9);
  accessor.ValueNames(values);
  EXPECT_EQ(values, Names{"\xD0\x96"});
}

// Without an open key, every read gives an empty or negative answer and RemoveValue returns false.
// Only a write throws.
TEST_F(RegistryConformance, NoOpenKeyGivesEmptyResults) {
  RegistryAccessor accessor(FullAccess);
  Names names{"stale"};
  accessor.SubkeyNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(accessor.SubkeyCount(), 0);
  EXPECT_FALSE(accessor.HasValue("x"));
  EXPECT_EQ(accessor.ValueKind("x"), RegistryValueKind::Other);
  EXPECT_EQ(accessor.ValueSize("x"), -1);
  EXPECT_EQ(accessor.ReadText("x"), "");
  EXPECT_FALSE(accessor.RemoveValue("x"));
  EXPECT_THROW(accessor.WriteText("x", "y"), RegistryError);
}

// One planted value, the kind the accessor must report for it, and (through data) its size.
struct KindCase {
  const char* name;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  RegistryValueKind kind;
};

TEST_F(RegistryConformance, ReportsKindsAndSizes) {
  // Multi-string, qword and none values have no kind of their own, so they are reported as Other.
  const std::vector<KindCase> cases = {
      {"sz", reg::kSz, {'a', 0, 'b', 0, 0, 0}, RegistryValueKind::Text},
      {"expand", reg::kExpandSz, {'%', 0, 0, 0}, RegistryValueKind::ExpandText},
      {"dword", reg::kDword, {1, 2, 3, 4}, RegistryValueKind::Number},
      {"binary", reg::kBinary, {1, 2, 3}, RegistryValueKind::Bytes},
      {"multi", reg::kMultiSz, {'a', 0, 0, 0, 0, 0}, RegistryValueKind::Other},
      {"qword", reg::kQword, {1, 0, 0, 0, 0, 0, 0, 0}, RegistryValueKind::Other},
      {"none", reg::kNone, {}, RegistryValueKind::Other},
  };
  for (const KindCase& c : cases) SetRaw("K", c.name, c.type, c.data);
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("K"), false));
  for (const KindCase& c : cases) {
    EXPECT_TRUE(accessor.HasValue(c.name)) << c.name;
    EXPECT_EQ(accessor.ValueKind(c.name), c.kind) << c.name;
    // The size is the byte count as written. For example, "sz" holds two UTF-16 characters plus a
    // terminator, which is 6 bytes.
    EXPECT_EQ(accessor.ValueSize(c.name), static_cast<std::int64_t>(c.data.size())) << c.name;
  }
  EXPECT_FALSE(accessor.HasValue("missing"));
  EXPECT_EQ(accessor.ValueSize("missing"), -1);
}

TEST_F(RegistryConformance, ReadTextCases) {
  // ReadText reads UTF-16 up to the first zero unit. It accepts data with no terminator at all,
  // and returns an empty string for a missing value instead of an error.
  SetRaw("T", "plain", reg::kSz, {'a', 0, 'b', 0, 0, 0});
  SetRaw("T", "empty", reg::kSz, {});
  SetRaw("T", "terminator only", reg::kSz, {0, 0});
  SetRaw("T", "inner zero", reg::kSz, {'a', 0, 0, 0, 'b', 0, 0, 0});
  SetRaw("T", "unterminated", reg::kSz, {'x', 0, 'y', 0});
  SetRaw("T", "expand", reg::kExpandSz, {'%', 0, 'A', 0, '%', 0, 0, 0});
  // UTF-16 little-endian data; the expected result below is its UTF-8 form.
  SetRaw("T", "non-ascii", reg::kSz, {0xE9, 0x00, 0x14, 0x04, 0, 0});
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("T"), false));
  EXPECT_EQ(accessor.ReadText("plain"), "ab");
  EXPECT_EQ(accessor.ReadText("empty"), "");
  EXPECT_EQ(accessor.ReadText("terminator only"), "");
  EXPECT_EQ(accessor.ReadText("inner zero"), "a");
  EXPECT_EQ(accessor.ReadText("unterminated"), "xy");
  EXPECT_EQ(accessor.ReadText("expand"), "%A%") << "returned unexpanded";
  EXPECT_EQ(accessor.ReadText("non-ascii"), "\xC3\xA9\xD0\x94");
  EXPECT_EQ(accessor.ReadText("missing"), "") << "a missing value is no error";
}

TEST_F(RegistryConformance, TypedReadErrorsNameTheValue) {
  SetRaw("R", "dword", reg::kDword, {2, 0, 0, 0});
  SetRaw("R", "long", reg::kBinary, {1, 0, 0, 0, 0});
  SetRaw("R", "text", reg::kSz, {'1', 0, 0, 0});
  SetRaw("R", "short binary", reg::kBinary, {1, 0});
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("R"), false));
  // Runs the read and returns the RegistryError text, or "no error" if nothing was thrown.
  const auto message = [&](auto read) -> std::string {
    try {
      read();
    } catch (const RegistryError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { accessor.ReadText("dword"); }), "Invalid data type for 'dword'");
  EXPECT_EQ(message([&] { accessor.ReadNumber("missing"); }), "Failed to get data for 'missing'");
  EXPECT_EQ(message([&] { accessor.ReadFlag("missing"); }), "Failed to get data for 'missing'");
  EXPECT_EQ(message([&] { accessor.ReadNumber("long"); }), "Failed to get data for 'long'");
  EXPECT_EQ(message([&] { accessor.ReadNumber("text"); }), "Invalid data type for 'text'");
  EXPECT_EQ(message([&] { accessor.ReadNumber("short binary"); }),
            "Invalid data type for 'short binary'");
  EXPECT_EQ(accessor.ReadNumber("dword"), 2);
  // ReadFlag takes a nonzero number as true.
  EXPECT_TRUE(accessor.ReadFlag("dword"));
}

TEST_F(RegistryConformance, WritesStoreWindowsTypesAndSizes) {
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("W"), true));
  accessor.WriteText("text", "abc");
  accessor.WriteText("empty", "");
  accessor.WriteNumber("number", -2);
  accessor.WriteFlag("on", true);
  accessor.WriteFlag("off", false);
  EXPECT_EQ(accessor.ValueKind("text"), RegistryValueKind::Text);
  // "abc" is three UTF-16 units plus a terminator: 4 × 2 = 8 bytes. The empty text checked next is
  // the terminator alone: 2 bytes.
  EXPECT_EQ(accessor.ValueSize("text"), 8) << "UTF-16 with its terminator";
  EXPECT_EQ(accessor.ReadText("text"), "abc");
  EXPECT_EQ(accessor.ValueSize("empty"), 2);
  EXPECT_EQ(accessor.ReadNumber("number"), -2);
  // Flags are stored as numbers: 1 for true and 0 for false.
  EXPECT_EQ(accessor.ValueKind("on"), RegistryValueKind::Number);
  EXPECT_EQ(accessor.ReadNumber("on"), 1);
  EXPECT_EQ(accessor.ReadNumber("off"), 0);
  // Writing text under the name of an existing number replaces the type as well as the data.
  accessor.WriteText("number", "replaced");
  EXPECT_EQ(accessor.ValueKind("number"), RegistryValueKind::Text);
}

TEST_F(RegistryConformance, WriteThroughReadOnlyKeyRaises) {
  MakeKey("RO");
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("RO"), false));
  try {
    accessor.WriteNumber("n", 1);
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'n'");
  }
  // RemoveValue reports failure with false, not by throwing.
  EXPECT_FALSE(accessor.RemoveValue("n"));
}

TEST_F(RegistryConformance, OpenReadOnlyAdoptsTheMaskThatOpened) {
  MakeKey("O");
  RegistryAccessor accessor(FullAccess);
  // The accessor was built with FullAccess, but after OpenReadOnly it reports kRead, the mask that
  // actually opened the key.
  EXPECT_TRUE(accessor.OpenReadOnly(Scratch("O")));
  EXPECT_EQ(accessor.Access(), reg::kRead);
  // The failed open keeps the key and mask from the previous open, so writes are still refused.
  EXPECT_FALSE(accessor.OpenReadOnly(Scratch("Missing")));
  EXPECT_TRUE(accessor.HasOpenKey());
  EXPECT_THROW(accessor.WriteNumber("n", 1), RegistryError) << "opened for reading only";
}

TEST_F(RegistryConformance, ProbeKeyLeavesTheOpenKeyAlone) {
  MakeKey("P\\Q");
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("P"), false));
  // ProbeKey takes relative and absolute paths alike and opens nothing for the accessor.
  EXPECT_TRUE(accessor.ProbeKey("Q"));
  EXPECT_FALSE(accessor.ProbeKey("Missing"));
  EXPECT_TRUE(accessor.ProbeKey(Scratch("P")));
  EXPECT_EQ(accessor.ProbeKeyPresence("Q"), KeyPresence::Readable);
  EXPECT_EQ(accessor.ProbeKeyPresence("Missing"), KeyPresence::Missing);
  // A missing parent is reported as Missing, the same as a missing leaf.
  EXPECT_EQ(accessor.ProbeKeyPresence(Scratch("Missing\\Deeper")), KeyPresence::Missing);
  // Neither the open key nor the access mask may change after the probes.
  EXPECT_TRUE(accessor.Open("Q", false)) << "P is still the open key";
  EXPECT_EQ(accessor.Access(), FullAccess);
}

TEST_F(RegistryConformance, RemoveKeyTakesTheWholeTree) {
  MakeKey("T\\a\\b\\c");
  MakeKey("T\\a\\d");
  MakeKey("T\\e");
  SetRaw("T\\a\\b", "v", reg::kSz, {0, 0});
  MakeKey("Sibling");
  RegistryAccessor accessor(FullAccess);
  EXPECT_TRUE(accessor.RemoveKey(Scratch("T")));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, Scratch("T")));
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("Sibling")));
  // Removing a key that is already gone reports failure.
  EXPECT_FALSE(accessor.RemoveKey(Scratch("T"))) << "already gone";
}

TEST_F(RegistryConformance, RemoveKeyRelativeToOpenKeyKeepsIt) {
  MakeKey("Base\\Child\\Grandchild");
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("Base"), false));
  EXPECT_TRUE(accessor.RemoveKey("Child"));
  EXPECT_EQ(accessor.SubkeyCount(), 0);
  // An empty path reopens the current key, which shows that removing a child left Base open.
  EXPECT_TRUE(accessor.Open("", false)) << "Base is still open";
}

TEST_F(RegistryConformance, RefusedDeletionKeepsKeyButRemovesSubkeys) {
  MakeKey("Locked\\Inner\\Deeper");
  // The backend is told to refuse deleting Locked itself. Backends that cannot refuse skip the
  // test.
  if (!underTest_->DenyDelete(Scratch("Locked").substr(1))) GTEST_SKIP() << "cannot refuse";
  RegistryAccessor accessor(FullAccess);
  // The removal works from the bottom up, so Inner and Deeper go before the refused delete of
  // Locked. The call still reports failure and keeps the refusing status.
  EXPECT_FALSE(accessor.RemoveKey(Scratch("Locked")));
  EXPECT_EQ(accessor.LastDeleteError(), reg::kAccessDenied);
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("Locked")));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, Scratch("Locked\\Inner")));
  // EXPECT failures do not return early, so the refusal is always lifted and TearDown can wipe the
  // key.
  underTest_->AllowDelete(Scratch("Locked").substr(1));
}

TEST_F(RegistryConformance, HandlesAnswerOnlyWhatTheirRightsAllow) {
  MakeKey("Rights\\Sub");
  SetRaw("Rights", "v", reg::kDword, {1, 0, 0, 0});
  Names subkeys, values;

  // The accessor is built with only the right to query values.
  RegistryAccessor valuesOnly(reg::kQueryValue);
  ASSERT_TRUE(valuesOnly.Open(Scratch("Rights"), false));
  valuesOnly.SubkeyNames(subkeys);
  valuesOnly.ValueNames(values);
  EXPECT_TRUE(subkeys.empty()) << "enumerating subkeys needs KEY_ENUMERATE_SUB_KEYS";
  EXPECT_EQ(values, Names{"v"});
  EXPECT_EQ(valuesOnly.ReadNumber("v"), 1);

  RegistryAccessor subkeysOnly(reg::kEnumerateSubKeys);
  ASSERT_TRUE(subkeysOnly.Open(Scratch("Rights"), false));
  subkeysOnly.SubkeyNames(subkeys);
  subkeysOnly.ValueNames(values);
  EXPECT_EQ(subkeys, Names{"Sub"});
  EXPECT_TRUE(values.empty()) << "reading values needs KEY_QUERY_VALUE";
  EXPECT_FALSE(subkeysOnly.HasValue("v"));
  EXPECT_EQ(subkeysOnly.ValueSize("v"), -1);
  EXPECT_THROW(subkeysOnly.ReadNumber("v"), RegistryError);
}

// 16383 characters is the largest value name accepted, and one more character throws.
TEST_F(RegistryConformance, ValueNamesAreAtMost16383Characters) {
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("LongName"), true));
  const std::string longest(16383, 'v');
  accessor.WriteNumber(longest, 1);
  EXPECT_EQ(accessor.ReadNumber(longest), 1);
  // Counted in UTF-16 units: 8192 two-byte characters are 8192 units, fine.
  const std::string wide = [] {
    std::string text;
    for (int i = 0; i < 8192; ++i) text += "\xC3\xA9";
    return text;
  }();
  EXPECT_NO_THROW(accessor.WriteNumber(wide, 2));
  EXPECT_THROW(accessor.WriteNumber(longest + "v", 3), RegistryError);
  Names values;
  accessor.ValueNames(values);
  // Only longest and wide were stored; the write that threw left no value behind.
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(RegistryConformance, AKeyDeletedWhileOpenFailsEveryLaterCall) {
  SetRaw("Gone", "v", reg::kDword, {1, 0, 0, 0});
  RegistryBackend& backend = Platform::Registry();
  const KeyHandle root = RootHandle(RootKey::CurrentUser);
  const std::string path = Scratch("Gone").substr(1);
  ScopedKey opened(backend);
  // Both a raw handle and an accessor open the key before it is deleted, so each one then refers
  // to a deleted key.
  ASSERT_EQ(opened.Open(root, path, FullAccess), reg::kSuccess);
  const KeyHandle key = opened.Get();
  RegistryAccessor holder(FullAccess);
  ASSERT_TRUE(holder.Open(Scratch("Gone"), false));
  ASSERT_EQ(backend.DeleteKey(root, path, FullAccess), reg::kSuccess);

  KeyInfo info;
  std::string name;
  std::uint32_t type = 0, size = 0;
  const std::uint8_t one[] = {1, 0, 0, 0};
  ScopedKey other(backend);
  // Every backend call through the stale handle must answer kKeyDeleted, including opening,
  // creating or deleting relative to it.
  EXPECT_EQ(backend.QueryKeyInfo(key, &info), reg::kKeyDeleted);
  EXPECT_EQ(backend.EnumKey(key, 0, &name), reg::kKeyDeleted);
  EXPECT_EQ(backend.EnumValue(key, 0, &name), reg::kKeyDeleted);
  EXPECT_EQ(backend.QueryValue(key, "v", &type, nullptr, &size), reg::kKeyDeleted);
  EXPECT_EQ(backend.SetValue(key, "w", reg::kDword, one), reg::kKeyDeleted);
  EXPECT_EQ(backend.DeleteValue(key, "v"), reg::kKeyDeleted);
  EXPECT_EQ(other.Open(key, "", reg::kRead), reg::kKeyDeleted);
  EXPECT_EQ(other.Create(key, "Child", FullAccess), reg::kKeyDeleted);
  EXPECT_EQ(backend.DeleteKey(key, "", FullAccess), reg::kKeyDeleted);

  // A key recreated under the same name does not bring the stale handle back to life.
  MakeKey("Gone");
  EXPECT_EQ(backend.QueryKeyInfo(key, &info), reg::kKeyDeleted) << "a new key of that name is another key";
  opened.Close();

  // The accessor on the deleted key returns empty results and throws on writes. Its failed open
  // keeps the deleted key open.
  Names values{"stale"};
  holder.ValueNames(values);
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(holder.HasValue("v"));
  EXPECT_THROW(holder.WriteNumber("w", 1), RegistryError);
  EXPECT_FALSE(holder.Open("Child", true));
  EXPECT_TRUE(holder.HasOpenKey()) << "the failed open kept the deleted key";
}

// A link under HKCU naming a key under HKLM is followed by every open, on
// the way and at the end of a path; a deletion removes the link itself,
// whether it is the key asked for or one met below it, and never touches the
// key it names.
TEST_F(RegistryConformance, DeletionRemovesALinkNeverTheKeyItNames) {
  RegistryBackend& backend = Platform::Registry();
  RegistryAccessor machine(FullAccess);
  if (!MakeLinkTarget(machine)) GTEST_SKIP() << "HKLM cannot be written";
  const std::string target = kLinkTarget;
  const KeyHandle user = RootHandle(RootKey::CurrentUser);
  const std::string link = Scratch("Holder\\Link").substr(1);
  // The first pass removes the key that holds the link, so the link is met below it. The second
  // pass removes the link itself. Holder is made again at the start of each pass.
  for (const char* removed : {"Holder", "Holder\\Link"}) {
    MakeKey("Holder");
    ASSERT_EQ(backend.CreateLinkKey(user, link, target), reg::kSuccess) << removed;
    // Creating the same link a second time fails with kAlreadyExists.
    EXPECT_EQ(backend.CreateLinkKey(user, link, target), reg::kAlreadyExists);
    {
      RegistryAccessor through(FullAccess);
      ASSERT_TRUE(through.Open(Scratch("Holder\\Link"), false));
      EXPECT_EQ(through.ReadText("Kept"), "target");
      EXPECT_TRUE(through.Open(Scratch("Holder\\Link\\Inner"), false)) << "followed on the way";
    }
    {
      ScopedKey itself(backend);
      // OpenLink opens the link key itself, not the key it names.
      ASSERT_EQ(itself.OpenLink(user, link, reg::kRead), reg::kSuccess);
      std::uint32_t type = 0;
      std::uint32_t size = 0;
      std::vector<std::uint8_t> data;
      EXPECT_EQ(backend.QueryValue(itself.Get(), reg::kLinkTargetValue, &type, &data, &size),
                reg::kSuccess);
      EXPECT_EQ(type, reg::kLink);
      // The target is plain ASCII, so each character is one two-byte UTF-16 unit: the size is
      // twice the character count.
      EXPECT_EQ(size, 2 * target.size()) << "UTF-16 without a terminator";
      KeyInfo info;
      ASSERT_EQ(backend.QueryKeyInfo(itself.Get(), &info), reg::kSuccess);
      // The link has no subkeys of its own, even though its target has Inner.
      EXPECT_EQ(info.subkeyCount, 0u);
    }
    RegistryAccessor accessor(FullAccess);
    EXPECT_TRUE(accessor.RemoveKey(Scratch(removed))) << removed;
    // The link is gone, while the target keeps its subkey and its value.
    EXPECT_EQ(ScopedKey(backend).OpenLink(user, link, reg::kRead), reg::kFileNotFound) << removed;
    EXPECT_TRUE(machine.Open("\\SOFTWARE\\QuorvaneTest\\Target\\Inner", false)) << removed;
    ASSERT_TRUE(machine.Open("\\SOFTWARE\\QuorvaneTest\\Target", false));
    EXPECT_EQ(machine.ReadText("Kept"), "target") << removed;
  }
  machine.Close();
  // The machine accessor is closed first, then the HKLM tree is removed by a path from the root.
  machine.RemoveKey("\\SOFTWARE\\QuorvaneTest");
}

// Deleting a value of a key that is a link deletes nothing: the link holds
// only its target, which must stay, and the key it names is another key.
// A link on the way to the key is followed, as every open does.
TEST_F(RegistryConformance, ValueDeletionNeverFollowsALinkAtTheEndOfThePath) {
  RegistryAccessor machine(FullAccess);
  if (!MakeLinkTarget(machine)) GTEST_SKIP() << "HKLM cannot be written";
  machine.WriteText("Gone", "target");
  // This path is relative to Target, which MakeLinkTarget left open.
  ASSERT_TRUE(machine.Open("Inner", false));
  machine.WriteText("Gone", "inner");
  MakeKey("Holder");
  ASSERT_EQ(Platform::Registry().CreateLinkKey(RootHandle(RootKey::CurrentUser),
                                               Scratch("Holder\\Link").substr(1), kLinkTarget),
            reg::kSuccess);
  // Each of the three deletions names the link key as the end of the path, so none of them takes
  // effect.
  for (const char* name : {"Kept", "Gone", reg::kLinkTargetValue})
    DeleteRegistryValue(RootKey::CurrentUser, Scratch("Holder\\Link"), name);
  // Here the link is on the way to Inner, so it is followed and the Gone value under the target's
  // Inner is deleted.
  DeleteRegistryValue(RootKey::CurrentUser, Scratch("Holder\\Link\\Inner"), "Gone");

  RegistryAccessor through(ReadAccess);
  ASSERT_TRUE(through.Open(Scratch("Holder\\Link"), false)) << "the link still leads there";
  Names values;
  through.ValueNames(values);
  std::sort(values.begin(), values.end());  // Wine keeps values sorted, Windows in written order
  EXPECT_EQ(values, (Names{"Gone", "Kept"}));
  ASSERT_TRUE(through.Open("Inner", false));
  through.ValueNames(values);
  EXPECT_TRUE(values.empty()) << "deleted through the link on the way";
  RegistryAccessor accessor(FullAccess);
  // Cleanup is done by hand: the HKLM tree is outside the scratch key, so TearDown does not remove
  // it.
  accessor.RemoveKey(Scratch("Holder"));
  machine.Close();
  machine.RemoveKey("\\SOFTWARE\\QuorvaneTest");
}

TEST_F(RegistryConformance, DeleteKeyRefusesRootsAndKeysWithSubkeys) {
  MakeKey("Full\\Inner");
  RegistryBackend& backend = Platform::Registry();
  const KeyHandle root = RootHandle(RootKey::CurrentUser);
  // The root and a key with a subkey are both refused with kAccessDenied. Missing keys, including
  // ones with a missing parent, give kFileNotFound.
  EXPECT_EQ(backend.DeleteKey(root, "", FullAccess), reg::kAccessDenied);
  EXPECT_EQ(backend.DeleteKey(root, Scratch("Full").substr(1), FullAccess), reg::kAccessDenied);
  EXPECT_EQ(backend.DeleteKey(root, Scratch("Missing").substr(1), FullAccess), reg::kFileNotFound);
  EXPECT_EQ(backend.DeleteKey(root, Scratch("Missing\\Deeper").substr(1), FullAccess),
            reg::kFileNotFound);
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("Full\\Inner")));
}

TEST_F(RegistryConformance, DeleteSubKeyForcedReportsOnlyAFailedRetry) {
  MakeKey("Parent\\Free");
  // The parent is passed with a trailing backslash, and a successful deletion shows no message.
  DeleteSubKeyForced(RootKey::CurrentUser, Scratch("Parent") + "\\", "Free");
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, Scratch("Parent\\Free")));
  EXPECT_TRUE(messages_.empty());

  // If the parent cannot be opened, nothing is deleted and nothing is shown.
  DeleteSubKeyForced(RootKey::CurrentUser, Scratch("Missing") + "\\", "Free");
  EXPECT_TRUE(messages_.empty()) << "parent cannot be opened: nothing happens";
}

TEST_F(RegistryConformance, DeleteSubKeyForcedShowsTheRetrysErrorWhenBothFail) {
  MakeKey("Parent\\Locked\\Inner");
  const std::string locked = Scratch("Parent\\Locked").substr(1);
  if (!underTest_->DenyDelete(locked)) GTEST_SKIP() << "cannot refuse a deletion";
  // Both attempts are refused. Only the second attempt's error text is shown, once, and the
  // subkeys below Locked are gone by then.
  DeleteSubKeyForced(RootKey::CurrentUser, Scratch("Parent") + "\\", "Locked");
  EXPECT_EQ(messages_, std::vector<std::string>{"Access is denied"});
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, Scratch("Parent\\Locked")));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, Scratch("Parent\\Locked\\Inner")));
  underTest_->AllowDelete(locked);
}

TEST_F(RegistryConformance, DeleteRegistryValueCreatesAMissingKey) {
  // The key is missing before the call, and the call leaves it created with no values.
  DeleteRegistryValue(RootKey::CurrentUser, Scratch("Created"), "nothing");
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(Scratch("Created"), false));
  Names values;
  accessor.ValueNames(values);
  EXPECT_TRUE(values.empty());

  SetRaw("Created", "gone", reg::kDword, {0, 0, 0, 0});
  SetRaw("Created", "kept", reg::kDword, {0, 0, 0, 0});
  // Value names match without regard to case, so "GONE" deletes "gone".
  DeleteRegistryValue(RootKey::CurrentUser, Scratch("Created"), "GONE");
  accessor.ValueNames(values);
  EXPECT_EQ(values, Names{"kept"});
}

TEST_F(RegistryConformance, RemoveValueOfMissingValueFails) {
  SetRaw("V", "a", reg::kDword, {0, 0, 0, 0});
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("V"), false));
  EXPECT_FALSE(accessor.RemoveValue("b"));
  EXPECT_TRUE(accessor.RemoveValue("a"));
  EXPECT_FALSE(accessor.HasValue("a"));
}

TEST_F(RegistryConformance, DefaultValueIsListedWithEmptyName) {
  MakeKey("D");
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("D"), false));
  // A new key starts without a default value, and the default value is written and read under the
  // empty name.
  EXPECT_FALSE(accessor.HasValue(""));
  accessor.WriteText("", "default");
  Names values;
  accessor.ValueNames(values);
  EXPECT_EQ(values, Names{""});
  EXPECT_EQ(accessor.ReadText(""), "default");
}

TEST_F(RegistryConformance, SettingRootClosesTheOpenKey) {
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(kScratch, false));
  // Setting the same root leaves the open key as it is, while a different root closes it.
  accessor.SetRoot(RootKey::CurrentUser);
  EXPECT_TRUE(accessor.HasOpenKey()) << "same root: nothing changes";
  accessor.SetRoot(RootKey::LocalMachine);
  EXPECT_FALSE(accessor.HasOpenKey());
}

TEST_F(RegistryConformance, LongNamesAndManySubkeys) {
  // 16000 characters is below the 16383-character limit for value names, and the 40000-character
  // text must survive the round trip unchanged.
  const std::string longValueName(16000, 'v');
  const std::string longText(40000, 't');
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open(Scratch("Long"), true));
  accessor.WriteText(longValueName, longText);
  EXPECT_EQ(accessor.ReadText(longValueName), longText);
  // Each open with create set also makes Many on the first pass. The 300 subkeys must all be
  // counted and then removed together with Many.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(accessor.Open(Scratch("Many\\k" + std::to_string(i)), true));
  ASSERT_TRUE(accessor.Open(Scratch("Many"), false));
  EXPECT_EQ(accessor.SubkeyCount(), 300);
  EXPECT_TRUE(accessor.RemoveKey(Scratch("Many")));
}

}  // namespace
}  // namespace qv

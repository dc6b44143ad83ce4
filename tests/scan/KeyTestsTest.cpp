// Key tests and deletions on small registries built in code.
#include "scan/RoutineToolkit.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/scan/RegistrySandbox.h"

namespace qv {
namespace {

using test::Dword;
using test::Sz;
using Names = std::vector<std::string>;

// Short name used by every test below for the current user's root.
constexpr RootKey HKCU = RootKey::CurrentUser;

// Only the first and last characters are checked, so any text between braces counts, and a leading
// or trailing space fails.
TEST(IsGuidString, NeedsBracesAtBothEndsOnly) {
  const struct {
    const char* text;
    bool guid;
  } cases[] = {
      {"{x}", true},
      {"{}", true},
      {"{00000000-0000-0000-0000-000000000000}", true},
      {"", false},
      {"{", false},
      {"}", false},
      {"{0000-0000} ", false},
      {" {0000}", false},
      {"{0000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsGuidString(c.text), c.guid) << "'" << c.text << "'";
}

// Only the backslashes at the end are removed; the ones inside stay, and a text made only of
// backslashes becomes empty.
TEST(TrimTrailingBackslashes, RemovesOnlyTheTrailingRun) {
  const struct {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"\\A\\B\\\\\\", "\\A\\B"},
      {"\\\\\\", ""},
      {"", ""},
      {"\\A", "\\A"},
      {"A\\\\B", "A\\\\B"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimTrailingBackslashes(c.text), c.trimmed) << c.text;
}

class KeyTests : public ::testing::Test {
 protected:
  test::RegistrySandbox registry_;
};

// One fixture tree, three emptiness tests: where they agree and where they differ.
TEST_F(KeyTests, EmptinessOfEachKindOfKey) {
  // Each key under Software\T tries one kind of data: nothing at all, empty or non-empty unnamed
  // values of several types, named values, and children with or without data further down.
  registry_.Import(R"([HKEY_CURRENT_USER\Software\T\NoValues]

[HKEY_CURRENT_USER\Software\T\EmptyDefault]
@=""

[HKEY_CURRENT_USER\Software\T\EmptyExpandDefault]
@=hex(2):00,00

[HKEY_CURRENT_USER\Software\T\TextDefault]
@="x"

[HKEY_CURRENT_USER\Software\T\EmptyBinaryDefault]
@=hex:

[HKEY_CURRENT_USER\Software\T\NamedEmptyText]
"v"=""

[HKEY_CURRENT_USER\Software\T\DefaultAndNamed]
@=""
"v"=""

[HKEY_CURRENT_USER\Software\T\EmptyChild\Child]

[HKEY_CURRENT_USER\Software\T\EmptyTree\A]
@=""

[HKEY_CURRENT_USER\Software\T\EmptyTree\A\B\C]

[HKEY_CURRENT_USER\Software\T\EmptyTree\D]

[HKEY_CURRENT_USER\Software\T\DeepValue\A\B\C]
"v"=dword:00000000

[HKEY_CURRENT_USER\Software\T\DeepValue\A\Z]

[HKEY_CURRENT_USER\Software\T\DeepDword\A]
@=dword:00000000
)");

  const struct {
    const char* key;
    bool keyEmpty, leafEmpty, treeEmpty;
  } cases[] = {
      {"Missing", true, false, false},
      {"NoValues", true, true, true},
      {"EmptyDefault", true, true, true},
      {"EmptyExpandDefault", true, true, true},
      {"TextDefault", false, true, false},
      {"EmptyBinaryDefault", true, true, true},
      {"NamedEmptyText", false, false, false},
      {"DefaultAndNamed", false, false, false},
      {"EmptyChild", false, false, true},
      {"EmptyTree", false, false, true},
      {"DeepValue", false, false, false},
      {"DeepDword", false, false, false},
  };
  for (const auto& c : cases) {
    const std::string key = std::string("\\Software\\T\\") + c.key;
    EXPECT_EQ(IsKeyEmpty(HKCU, key), c.keyEmpty) << c.key;
    EXPECT_EQ(IsLeafKeyEmpty(HKCU, key), c.leafEmpty) << c.key;
    EXPECT_EQ(IsKeyTreeEmpty(HKCU, key), c.treeEmpty) << c.key;
  }
}

TEST_F(KeyTests, IsKeyEmptyRaisesForNonTextUnnamedData) {
  // A DWORD in the unnamed value, where IsKeyEmpty expects text.
  registry_.Set(HKCU, "\\Software\\T", "", Dword(0));
  try {
    IsKeyEmpty(HKCU, "\\Software\\T");
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for ''");
  }
  EXPECT_TRUE(IsLeafKeyEmpty(HKCU, "\\Software\\T")) << "the leaf test does not read it";
  // For the tree test the DWORD is data, even though its value is 0.
  EXPECT_FALSE(IsKeyTreeEmpty(HKCU, "\\Software\\T")) << "a DWORD 0 is data";
}

TEST_F(KeyTests, UnreadableKeyIsNeverAnEmptyTree) {
  registry_.Key(HKCU, "\\Software\\Vendor\\Product\\Locked\\Inner");
  registry_.Key(HKCU, "\\Software\\Vendor\\Product\\Open");
  // Without the refusal the whole Vendor tree holds no data.
  ASSERT_TRUE(IsKeyTreeEmpty(HKCU, "\\Software\\Vendor"));

  registry_.RefuseOpen(HKCU, "\\Software\\Vendor\\Product\\Locked");
  // A key that cannot be opened may hold data, so no tree that contains it is empty, including a
  // tree that starts at that key.
  EXPECT_FALSE(IsKeyTreeEmpty(HKCU, "\\Software\\Vendor")) << "a key below";
  EXPECT_FALSE(IsKeyTreeEmpty(HKCU, "\\Software\\Vendor\\Product\\Locked")) << "the start key";
  EXPECT_FALSE(IsLeafKeyEmpty(HKCU, "\\Software\\Vendor\\Product\\Locked"));
  // For IsKeyEmpty a key that cannot be opened counts as empty, as a missing key does.
  EXPECT_TRUE(IsKeyEmpty(HKCU, "\\Software\\Vendor\\Product\\Locked"));
}

// A listed key answers for its first names in any letter case; a key with
// more subkeys than the limit, or none listed, answers "may hold" for all.
TEST_F(KeyTests, SubkeyListRulesOutOnlyNamesItListed) {
  registry_.Key(HKCU, "\\Software\\Few\\InprocServer32");
  registry_.Key(HKCU, "\\Software\\Few\\shell\\open\\command");
  for (const char* name : {"A", "B", "C"}) registry_.Key(HKCU, std::string("\\Software\\Many\\") + name);
  RegistryAccessor few(ReadAccess);
  few.SetRoot(HKCU);
  ASSERT_TRUE(few.Open("\\Software\\Few", false));
  RegistryAccessor many(ReadAccess);
  many.SetRoot(HKCU);
  ASSERT_TRUE(many.Open("\\Software\\Many", false));
  // Few has two subkeys, InprocServer32 and shell, which fit the limit of 2, so they are listed;
  // Many has three, which is over the limit.
  const SubkeyList listed(few, 2);
  const SubkeyList overLimit(many, 2);
  const SubkeyList unlisted = SubkeyList::Unlisted();
  const struct {
    const SubkeyList* list;
    const char* path;
    bool mayHold;
  } cases[] = {
      {&listed, "InprocServer32", true},
      {&listed, "INPROCSERVER32", true},
      {&listed, "Shell\\Open\\Command", true},
      {&listed, "LocalServer32", false},
      {&listed, "InprocServer", false},
      {&listed, "Command", false},
      {&overLimit, "Z", true},
      {&unlisted, "Z", true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.list->MayHold(c.path), c.mayHold) << c.path;
}

TEST_F(KeyTests, TreeTestAcceptsATrailingBackslash) {
  registry_.Set(HKCU, "\\Software\\Vendor\\Deep", "v", Sz(""));
  // The trailing backslash is trimmed before the walk, so the deep value is still found.
  EXPECT_FALSE(IsKeyTreeEmpty(HKCU, "\\Software\\Vendor\\"));
}

TEST_F(KeyTests, ValueCountCountsTheUnnamedValue) {
  registry_.Set(HKCU, "\\Software\\T", "", Sz("d"));
  registry_.Set(HKCU, "\\Software\\T", "a", Sz(""));
  registry_.Set(HKCU, "\\Software\\T", "b", Dword(1));
  registry_.Key(HKCU, "\\Software\\T\\Child");
  registry_.Key(HKCU, "\\Software\\Empty");
  // The unnamed value counts along with the named ones, while the child key adds nothing; three
  // values in all.
  EXPECT_EQ(ValueCount(HKCU, "\\Software\\T"), 3);
  EXPECT_EQ(ValueCount(HKCU, "\\Software\\Empty"), 0);
  // A missing key gives 0 rather than an error.
  EXPECT_EQ(ValueCount(HKCU, "\\Software\\Missing"), 0);
}

TEST_F(KeyTests, DeleteKeyTakesKeyPathOrLocation) {
  const RootKey HKCR = RootKey::ClassesRoot;
  // The key is rebuilt on each pass, so each form of the target is tried on the same tree: a
  // trailing backslash, the HKCR root word and a plain key path.
  for (const char* target : {"\\CLSID\\{X}\\", "HKCR\\CLSID\\{X}", "\\CLSID\\{X}"}) {
    registry_.Key(HKCR, "\\CLSID\\{X}\\InprocServer32");
    registry_.Set(HKCR, "\\CLSID\\{X}", "", Sz("Class"));
    registry_.Key(HKCR, "\\CLSID\\{Y}");
    DeleteKey(HKCR, target);
    EXPECT_FALSE(registry_.Exists(HKCR, "\\CLSID\\{X}")) << target;
    // The sibling {Y} outlives each deletion.
    EXPECT_EQ(registry_.SubkeyNames(HKCR, "\\CLSID"), Names{"{Y}"}) << target;
  }
}

TEST_F(KeyTests, DeleteKeyLeavesAMissingParentMissing) {
  // Deleting under a parent that does not exist must not create the parent along the way.
  DeleteKey(HKCU, "\\Missing\\Child");
  EXPECT_FALSE(registry_.Exists(HKCU, "\\Missing"));
  EXPECT_FALSE(registry_.Exists(HKCU, "\\Missing\\Child"));
}

TEST_F(KeyTests, DeleteKeyWithoutAKeyNameDeletesNothing) {
  registry_.Key(HKCU, "\\Software\\Kept");
  // None of these names a key, whether empty, only backslashes or only a root word, so nothing is
  // deleted.
  for (const char* target : {"", "\\", "\\\\\\", "HKCU\\"}) {
    DeleteKey(HKCU, target);
    EXPECT_TRUE(registry_.Exists(HKCU, "\\Software\\Kept")) << "'" << target << "'";
  }
}

TEST_F(KeyTests, DeleteKeyTakesOwnershipOfTheKeyWhenRefused) {
  for (const char* target : {"\\Software\\Locked", "HKCU\\Software\\Locked\\"}) {
    registry_.Key(HKCU, "\\Software\\Locked\\Inner");
    // A deletion refused until ownership is taken: the refusal is set again on each pass.
    registry_.Memory().SetRefusal(HKCU, "Software\\Locked",
                                  KeyRefusal{.denyDelete = true, .liftedByOwnership = true});
    const std::size_t before = registry_.Memory().OwnershipTaken().size();
    DeleteKey(HKCU, target);
    EXPECT_FALSE(registry_.Exists(HKCU, "\\Software\\Locked")) << target;
    // Ownership is taken exactly once per deletion, on the key path without its leading backslash.
    ASSERT_EQ(registry_.Memory().OwnershipTaken().size(), before + 1) << target;
    EXPECT_EQ(registry_.Memory().OwnershipTaken().back(), "Software\\Locked") << target;
  }
  EXPECT_TRUE(registry_.Messages().empty()) << "the routine's deletion shows nothing";
}

TEST_F(KeyTests, DeleteKeyRefusedForGoodIsSilent) {
  registry_.Key(HKCU, "\\Software\\Locked\\Inner");
  // With no way around the refusal the key stays and the failure is not reported.
  registry_.Memory().SetRefusal(HKCU, "Software\\Locked", KeyRefusal{.denyDelete = true});
  DeleteKey(HKCU, "\\Software\\Locked");
  EXPECT_TRUE(registry_.Exists(HKCU, "\\Software\\Locked"));
  EXPECT_TRUE(registry_.Messages().empty());
}

TEST_F(KeyTests, DeleteKeyPassesOwnershipErrorsOn) {
  registry_.Key(HKCU, "\\Software\\Locked");
  registry_.Memory().SetRefusal(HKCU, "Software\\Locked", KeyRefusal{.denyDelete = true});
  // When taking ownership is refused as well, the SecurityError reaches the caller.
  registry_.Memory().SetOwnershipRefused(true);
  EXPECT_THROW(DeleteKey(HKCU, "\\Software\\Locked"), SecurityError);
}

TEST_F(KeyTests, DeleteValueDropsAnExactRootWord) {
  const std::string key = "\\Software\\X";
  for (const char* target : {"HKCU\\Software\\X", "\\Software\\X"}) {
    registry_.Set(HKCU, key, "V", Sz("gone"));
    registry_.Set(HKCU, key, "W", Sz("kept"));
    // The exact root word HKCU is dropped, so both targets name the same key.
    DeleteValue(HKCU, target, "V");
    EXPECT_EQ(registry_.ValueNames(HKCU, key), Names{"W"}) << target;
  }

  registry_.Set(HKCU, key, "V", Sz("kept"));
  // The root word is matched with case, so hkcu names a key of that name below the root, and X
  // keeps V; the listed order follows the order the values were set.
  DeleteValue(HKCU, "hkcu\\Software\\X", "V");
  EXPECT_EQ(registry_.ValueNames(HKCU, key), (Names{"W", "V"})) << "a key below the root named hkcu";
}

// A value deletion never creates the key it deletes from: a repair that ran
// after its key was removed must not leave the key behind, empty.
TEST_F(KeyTests, ValueDeletionsLeaveAMissingKeyMissing) {
  const std::string folders = "\\Software\\Installer\\Folders";
  const struct {
    const char* name;
    std::function<void()> remove;
    const char* missingKey;
  } cases[] = {
      {"DeleteValue, key path", [] { DeleteValue(HKCU, "\\Software\\Missing", "V"); },
       "\\Software\\Missing"},
      {"DeleteValue, location", [] { DeleteValue(HKCU, "HKCU\\Software\\Missing", "V"); },
       "\\Software\\Missing"},
      {"DeleteValue, a root word of other case", [] { DeleteValue(HKCU, "hkcu\\Software\\Y", "V"); },
       "\\hkcu"},
      {"DeleteFileNameValue", [&] { DeleteFileNameValue(HKCU, folders + "\\C:\\App\\"); },
       "\\Software\\Installer"},
  };
  for (const auto& c : cases) {
    c.remove();
    EXPECT_FALSE(registry_.Exists(HKCU, c.missingKey)) << c.name;
  }
  // The case that must still work: the key exists and loses only the value.
  registry_.Set(HKCU, folders, "C:\\App\\", Sz(""));
  registry_.Set(HKCU, folders, "C:\\Kept\\", Sz(""));
  DeleteFileNameValue(HKCU, folders + "\\C:\\App\\");
  EXPECT_EQ(registry_.ValueNames(HKCU, folders), Names{"C:\\Kept\\"});
}

// A key of the scan that is a link to a machine key: value deletions named
// through it leave the machine key and the link as they are.
TEST_F(KeyTests, ValueDeletionsDoNotFollowALink) {
  const std::string folders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
  registry_.Set(RootKey::LocalMachine, "\\SOFTWARE\\Target", "C:\\App\\", Sz(""));
  registry_.Set(RootKey::LocalMachine, "\\SOFTWARE\\Target", "V", Sz(""));
  registry_.Key(HKCU, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer");
  // The Folders key of HKCU is made a link to the machine key, so listing its values shows the
  // machine key's two values.
  ASSERT_EQ(registry_.Memory().CreateLinkKey(RootHandle(HKCU), folders.substr(1),
                                             "\\REGISTRY\\MACHINE\\SOFTWARE\\Target"),
            reg::kSuccess);
  const struct {
    const char* name;
    std::function<void()> remove;
  } cases[] = {
      {"DeleteValue", [&] { DeleteValue(HKCU, folders, "V"); }},
      {"DeleteValue, location", [&] { DeleteValue(HKCU, "HKCU" + folders, "V"); }},
      {"DeleteValue, the link's target", [&] { DeleteValue(HKCU, folders, reg::kLinkTargetValue); }},
      {"DeleteFileNameValue", [&] { DeleteFileNameValue(HKCU, folders + "\\C:\\App\\"); }},
  };
  for (const auto& c : cases) {
    c.remove();
    EXPECT_EQ(registry_.ValueNames(HKCU, folders), (Names{"C:\\App\\", "V"})) << c.name;
  }
  // A deletion made on the machine key itself shows through the link.
  DeleteValue(RootKey::LocalMachine, "\\SOFTWARE\\Target", "V");
  EXPECT_EQ(registry_.ValueNames(HKCU, folders), Names{"C:\\App\\"}) << "the key itself loses it";
}

TEST_F(KeyTests, DeleteFileNameValueSplitsAtTheDrive) {
  const std::string folders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\Folders";
  registry_.Set(HKCU, folders, "C:\\Program Files\\App\\", Sz(""));
  registry_.Set(HKCU, folders, "D:\\Other\\", Sz(""));
  // The text is split where the drive begins: what comes before is the key path, and the value
  // name starts at the drive letter.
  DeleteFileNameValue(HKCU, folders + "\\C:\\Program Files\\App\\");
  EXPECT_EQ(registry_.ValueNames(HKCU, folders), Names{"D:\\Other\\"});
  // Extra backslashes in front of the drive are not taken as part of the value name.
  DeleteFileNameValue(HKCU, folders + "\\\\D:\\Other\\");
  EXPECT_TRUE(registry_.ValueNames(HKCU, folders).empty()) << "extra backslashes before the drive";
}

TEST_F(KeyTests, DeleteFileNameValueNeedsKeyPathBeforeTheDrive) {
  // Values on the root that a misplaced split would hit.
  registry_.Set(HKCU, "\\", "C:\\x", Sz(""));
  registry_.Set(HKCU, "\\", "no drive", Sz(""));
  // Each text has no key path before a drive, whether it has a drive or not, so the values on the
  // root are left alone.
  for (const char* text : {"C:\\x", ":\\x", "no drive", ""}) {
    DeleteFileNameValue(HKCU, text);
    EXPECT_EQ(registry_.ValueNames(HKCU, "\\"), (Names{"C:\\x", "no drive"})) << text;
  }
  // A single backslash before the drive is enough to name the root as the key, so C:\x is deleted
  // from it.
  DeleteFileNameValue(HKCU, "\\C:\\x");
  EXPECT_EQ(registry_.ValueNames(HKCU, "\\"), Names{"no drive"}) << "one backslash of key path";
}

}  // namespace
}  // namespace qv

/*
 * Tests the registry naming helpers: root abbreviations, the table of long root names, and
 * splitting a location into a parent key path and a last component. The key deletion guard is
 * tested on an in-memory registry installed through ScopedPlatform. RemoveKey and
 * DeleteSubKeyForced must ask the guard once for the full path of the key being removed, and must
 * delete nothing when it refuses.
 */
#include <gtest/gtest.h>

#include "platform/registry/MemoryRegistry.h"
#include "platform/Platform.h"
#include "platform/registry/uRegistry.h"

namespace qv {
namespace {

// Users is "HKUS", not "HKU". PerformanceData and a value outside the enum both give an empty
// string.
TEST(RootKeyAbbreviation, KnownRootsHaveTheirWordsOthersNone) {
  EXPECT_EQ(RootKeyAbbreviation(RootKey::ClassesRoot), "HKCR");
  EXPECT_EQ(RootKeyAbbreviation(RootKey::CurrentUser), "HKCU");
  EXPECT_EQ(RootKeyAbbreviation(RootKey::LocalMachine), "HKLM");
  EXPECT_EQ(RootKeyAbbreviation(RootKey::Users), "HKUS");
  EXPECT_EQ(RootKeyAbbreviation(RootKey::CurrentConfig), "HKCC");
  EXPECT_EQ(RootKeyAbbreviation(RootKey::DynData), "HKDD");
  EXPECT_EQ(RootKeyAbbreviation(RootKey::PerformanceData), "");
  EXPECT_EQ(RootKeyAbbreviation(static_cast<RootKey>(0x1234)), "");
}

// kRootKeys is iterated in its stored order, which must be exactly these six long names.
TEST(RootKeyTable, LongNamesInBackupOrder) {
  std::vector<std::string> names;
  for (const RootKeyInfo& info : kRootKeys) names.emplace_back(info.longName);
  EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                             "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                             "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"}));
}

struct CutCase {
  const char* text;
  const char* parent;
  const char* last;
};

// A leading root word such as HKLM is dropped, and only the text after the last backslash is the
// last component. "HKLM\\SOFTWARE" gives parent "" and last "SOFTWARE"; with a trailing backslash
// the last component is empty and the parent keeps everything before it. In the SharedDlls case
// the backslashes of the file path all stay in the parent.
TEST(LocationCutting, ParentAndLastComponent) {
  const CutCase cases[] = {
      {"HKLM\\SOFTWARE\\Classes\\.txt", "\\SOFTWARE\\Classes", ".txt"},
      // A key path keeps its front: only the last component is cut.
      {"\\SOFTWARE\\Classes\\.txt", "\\SOFTWARE\\Classes", ".txt"},
      {"HKLM\\SOFTWARE\\Classes\\", "\\SOFTWARE\\Classes", ""},
      {"HKLM\\SOFTWARE", "", "SOFTWARE"},
      {"HKCU\\Software", "", "Software"},
      {"HKCU\\Software\\", "\\Software", ""},
      {"NoBackslash", "", "NoBackslash"},
      {"", "", ""},
      {"\\", "", ""},
      {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\C:\\Windows\\a.dll",
       "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls\\C:\\Windows", "a.dll"},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(ParentKeyOfLocation(c.text), c.parent) << c.text;
    EXPECT_EQ(LastKeyComponent(c.text), c.last) << c.text;
  }
}

// The guard sees the full path of the key RemoveKey is asked for, however it
// was named, and nothing below it goes when it refuses.
TEST(KeyDeletionGuard, RefusesBeforeAnythingIsDeleted) {
  // Keys opened with true are later found by KeyExists, so they exist before the guard is
  // installed. They lie under CurrentUser, which the guard's own check confirms.
  MemoryRegistry registry;
  ScopedPlatform platform(PlatformServices{.registry = &registry});
  RegistryAccessor accessor(FullAccess);
  ASSERT_TRUE(accessor.Open("\\Software\\Guarded\\Inner\\Deep", true));
  ASSERT_TRUE(accessor.Open("\\Software\\Free\\Inner", true));
  std::vector<std::string> asked;
  // Records each path it is asked about, without a leading backslash, and refuses only
  // Software\Guarded.
  ScopedKeyDeletionGuard guard([&](RootKey root, const std::string& path) {
    EXPECT_EQ(root, RootKey::CurrentUser);
    asked.push_back(path);
    return path != "Software\\Guarded";
  });

  ASSERT_TRUE(accessor.Open("\\Software", false));
  // A relative name with a trailing backslash still reaches the guard as the full path
  // Software\Guarded, and the throw happens before the Deep key below it is touched.
  EXPECT_THROW(accessor.RemoveKey("Guarded\\"), ProtectedKeyError);
  EXPECT_TRUE(KeyExists(RootKey::CurrentUser, "\\Software\\Guarded\\Inner\\Deep"));
  EXPECT_TRUE(accessor.RemoveKey("\\Software\\Free"));
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\Software\\Free"));
  EXPECT_EQ(asked, (std::vector<std::string>{"Software\\Guarded", "Software\\Free"}))
      << "asked once per removal, not for the keys below";
  // DeleteSubKeyForced goes through the same guard, and the error carries the refused path.
  try {
    DeleteSubKeyForced(RootKey::CurrentUser, "\\Software\\", "Guarded");
    FAIL() << "no error";
  } catch (const ProtectedKeyError& e) {
    EXPECT_EQ(e.Path(), "Software\\Guarded");
  }
}

}  // namespace
}  // namespace qv

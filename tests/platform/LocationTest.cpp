#include <gtest/gtest.h>

#include "platform/uRegistry.h"

namespace qv {
namespace {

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

}  // namespace
}  // namespace qv

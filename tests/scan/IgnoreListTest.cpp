// The ignore lookup against entries stored as the settings dialog stores them.
#include "scan/IgnoreList.h"

#include <gtest/gtest.h>

#include <optional>

#include "settings/SettingsKeys.h"
#include "tests/scan/RegistrySandbox.h"

namespace qv {
namespace {

using test::Dword;
using test::Sz;

struct Entry {
  const char* name;
  std::optional<test::RawValue> unnamed;  // none: the entry has no unnamed value
};

void Store(test::RegistrySandbox& registry, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    const std::string key = std::string(kIgnoreListKey) + "\\" + entry.name;
    registry.Key(RootKey::CurrentUser, key);
    if (entry.unnamed) registry.Set(RootKey::CurrentUser, key, "", *entry.unnamed);
  }
}

class IgnoreList : public ::testing::Test {
 protected:
  test::RegistrySandbox registry_;
};

TEST(IgnoreLookup, MatchesByCharactersBothWaysAndTheLastMatchDecides) {
  const struct {
    const char* what;
    std::vector<Entry> entries;
    const char* location;
    bool ignored;
  } cases[] = {
      {"no list key", {}, "HKLM\\SOFTWARE", false},
      {"equal, active", {{"HKLM.SOFTWARE.MICROSOFT", Sz("1")}}, "HKLM\\SOFTWARE\\MICROSOFT", true},
      {"equal, other text", {{"HKLM.SOFTWARE.MICROSOFT", Sz("0")}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"equal, empty text", {{"HKLM.SOFTWARE.MICROSOFT", Sz("")}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"equal, 1 and a blank", {{"HKLM.SOFTWARE.MICROSOFT", Sz("1 ")}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"equal, no unnamed value", {{"HKLM.SOFTWARE.MICROSOFT", std::nullopt}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"entry above the location",
       {{"HKLM.SOFTWARE", Sz("1")}},
       "HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN",
       true},
      {"letter case counts", {{"hklm.software", Sz("1")}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"entry below the location", {{"HKLM.SOFTWARE.CLASSES.CLSID", Sz("1")}}, "HKLM\\SOFTWARE\\CLASSES", true},
      {"characters, not key names", {{"HKLM.SOFTWARE.MICRO", Sz("1")}}, "HKLM\\SOFTWARE\\MICROSOFT", true},
      {"later inactive match wins",
       {{"HKLM.SOFTWARE", Sz("1")}, {"HKLM.SOFTWARE.MICROSOFT", Sz("0")}},
       "HKLM\\SOFTWARE\\MICROSOFT\\X",
       false},
      {"later active match wins",
       {{"HKLM.SOFTWARE", Sz("0")}, {"HKLM.SOFTWARE.MICROSOFT", Sz("1")}},
       "HKLM\\SOFTWARE\\MICROSOFT\\X",
       true},
      {"non-matching later entry does not decide",
       {{"HKLM.SOFTWARE", Sz("1")}, {"HKLM.SYSTEM", Sz("0")}},
       "HKLM\\SOFTWARE\\X",
       true},
      {"dot of the location itself", {{"HKCR..TXT", Sz("1")}}, "HKCR\\.TXT", true},
      {"empty location matches every entry", {{"HKLM.SOFTWARE", Sz("1")}}, "", true},
      {"other root", {{"HKCU.SOFTWARE", Sz("1")}}, "HKLM\\SOFTWARE", false},
  };
  for (const auto& c : cases) {
    test::RegistrySandbox registry;  // a fresh store per case
    Store(registry, c.entries);
    EXPECT_EQ(IsIgnored(c.location), c.ignored) << c.what;
  }
}

TEST_F(IgnoreList, NonTextUnnamedValueOfTheDecidingEntryRaises) {
  Store(registry_, {{"HKLM.SOFTWARE", Dword(1)}});
  try {
    IsIgnored("HKLM\\SOFTWARE\\X");
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for ''");
  }
  EXPECT_FALSE(IsIgnored("HKCU\\SOFTWARE")) << "an entry that does not match is not read";
}

TEST_F(IgnoreList, UnreadableEntryIsNotActive) {
  Store(registry_, {{"HKLM.SOFTWARE", Sz("1")}});
  registry_.Set(RootKey::CurrentUser, std::string(kIgnoreListKey), "", Sz("1"));
  registry_.RefuseOpen(RootKey::CurrentUser, std::string(kIgnoreListKey) + "\\HKLM.SOFTWARE");
  EXPECT_FALSE(IsIgnored("HKLM\\SOFTWARE")) << "the list key's own value is not the entry's";
}

TEST(FindIgnoreEntry, ReturnsTheLastMatchingIndex) {
  const std::vector<std::string> names = {"HKLM.A", "HKCU.B", "HKLM.A.C", "HKLM.AB"};
  EXPECT_EQ(FindIgnoreEntry(names, "HKLM.A.C.D"), 2u);
  EXPECT_EQ(FindIgnoreEntry(names, "HKLM.A"), 3u) << "HKLM.AB agrees over six characters";
  EXPECT_EQ(FindIgnoreEntry(names, "HKCU.B"), 1u);
  EXPECT_EQ(FindIgnoreEntry(names, "HKUS"), std::nullopt);
  EXPECT_EQ(FindIgnoreEntry({}, ""), std::nullopt);
}

TEST(IgnoreEntryName, DotsForBackslashesAndBack) {
  EXPECT_EQ(IgnoreEntryName("HKLM\\Software\\Microsoft"), "HKLM.Software.Microsoft");
  EXPECT_EQ(IgnoreEntryLocation("HKLM.Software.Microsoft"), "HKLM\\Software\\Microsoft");
  EXPECT_EQ(IgnoreEntryName("HKCR\\.txt"), "HKCR..txt");
  EXPECT_EQ(IgnoreEntryLocation("HKCR..txt"), "HKCR\\\\txt") << "the way back is lossy";
}

}  // namespace
}  // namespace qv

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

// One ignore entry as stored: a subkey of the ignore list named with dots for backslashes, with an
// unnamed value whose text decides whether the entry is active.
struct Entry {
  const char* name;
  std::optional<test::RawValue> unnamed;  // none: the entry has no unnamed value
};

// Creates each entry's key under HKCU at kIgnoreListKey, and sets the unnamed value only when the
// entry has one, so a missing value can be tested.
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

TEST(IgnoreLookup, AStartKeyIsSkippedForAnActiveEntryAtOrAboveIt) {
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
      {"letter case does not count", {{"hklm.software", Sz("1")}}, "HKLM\\SOFTWARE\\MICROSOFT", true},
      {"entry below the location: the walk goes on",
       {{"HKLM.SOFTWARE.CLASSES.CLSID", Sz("1")}},
       "HKLM\\SOFTWARE\\CLASSES",
       false},
      {"key by key, not by characters", {{"HKLM.SOFTWARE.MICRO", Sz("1")}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"a longer name is no key above", {{"HKLM.SOFTWARE.MICROSOFTX", Sz("1")}}, "HKLM\\SOFTWARE\\MICROSOFT", false},
      {"an entry switched off below an active one does not undo it",
       {{"HKLM.SOFTWARE", Sz("1")}, {"HKLM.SOFTWARE.MICROSOFT", Sz("0")}},
       "HKLM\\SOFTWARE\\MICROSOFT\\X",
       true},
      {"an active entry below one switched off",
       {{"HKLM.SOFTWARE", Sz("0")}, {"HKLM.SOFTWARE.MICROSOFT", Sz("1")}},
       "HKLM\\SOFTWARE\\MICROSOFT\\X",
       true},
      {"dot of the location itself", {{"HKCR..TXT", Sz("1")}}, "HKCR\\.TXT", true},
      {"an empty location", {{"HKLM.SOFTWARE", Sz("1")}}, "", false},
      {"other root", {{"HKCU.SOFTWARE", Sz("1")}}, "HKLM\\SOFTWARE", false},
  };
  for (const auto& c : cases) {
    // Each case builds its own sandbox, so entries from one case never reach the next.
    test::RegistrySandbox registry;  // a fresh store per case
    Store(registry, c.entries);
    EXPECT_EQ(IsIgnored(c.location), c.ignored) << c.what;
  }
}

// Each finding as a routine reports it, against the stored entries.
TEST(IgnoreLookup, AFindingIsLeftOutByAnEntryAtAboveOrBelowItOrByItsListedValue) {
  const std::vector<Entry> entries = {
      {"HKCR.CLSID.{X}", Sz("1")},
      {"HKLM.SOFTWARE.RUN", Sz("0")},      // only values listed
      {"HKLM.SOFTWARE.MUICACHE", Sz("0")},
      {"HKLM.SOFTWARE.APP PATHS.OLD.EXE", Sz("1")},
  };
  const struct {
    const char* location;
    const char* value;
    bool ignored;
  } cases[] = {
      {"HKCR\\CLSID\\{X}", "", true},                       // at
      {"HKCR\\CLSID\\{X}\\InprocServer32", "C:\\x.dll", true},  // below
      {"hkcr\\clsid\\{x}", "", true},                       // any letter case
      {"HKCR\\CLSID\\{Y}\\InprocServer32", "C:\\y.dll", false},
      {"HKCR\\CLSID", "", true},  // above: its repair would delete the ignored key
      {"HKLM\\SOFTWARE\\APP PATHS", "", true},
      {"HKLM\\SOFTWARE\\RUN\\Tool", "c:\\tool.exe", true},   // value listed under its key
      {"HKLM\\SOFTWARE\\RUN\\tool", "c:\\tool.exe", true},
      {"HKLM\\SOFTWARE\\RUN\\Other", "c:\\other.exe", false},
      {"HKLM\\SOFTWARE\\RUN\\Off", "c:\\off.exe", false},     // listed, check mark cleared
      {"HKLM\\SOFTWARE\\MUICACHE", "C:\\old.exe", true},       // the value named in the value column
      {"HKLM\\SOFTWARE\\MUICACHE", "C:\\kept.exe", false},
  };
  test::RegistrySandbox registry;
  Store(registry, entries);
  const std::string list(kIgnoreListKey);
  // Value names listed under an entry act as a second list: a DWORD 1 leaves that value's finding
  // out, while a DWORD 0 keeps it in.
  registry.Set(RootKey::CurrentUser, list + "\\HKLM.SOFTWARE.RUN", "Tool", Dword(1));
  registry.Set(RootKey::CurrentUser, list + "\\HKLM.SOFTWARE.RUN", "Off", Dword(0));
  registry.Set(RootKey::CurrentUser, list + "\\HKLM.SOFTWARE.MUICACHE", "C:\\old.exe", Dword(1));
  for (const auto& c : cases) EXPECT_EQ(IsFindingIgnored(c.location, c.value), c.ignored) << c.location;
  // IsIgnored, which decides the walk, looks only at the entries' own texts and never at their
  // listed values.
  EXPECT_FALSE(IsIgnored("HKLM\\SOFTWARE\\RUN")) << "listed values do not skip the walk";
}

TEST(IgnoreLookup, PlaceOfAnEntryKeyByKey) {
  const struct {
    const char* entry;
    const char* location;
    EntryPlace place;
  } cases[] = {
      {"HKLM.A", "HKLM.A", EntryPlace::AtOrAbove},     {"HKLM.A", "HKLM.A.B", EntryPlace::AtOrAbove},
      {"HKLM.A.B", "HKLM.A", EntryPlace::Below},       {"HKLM.AB", "HKLM.A", EntryPlace::Apart},
      {"HKLM.A", "HKLM.AB", EntryPlace::Apart},        {"hklm.a", "HKLM.A.B", EntryPlace::AtOrAbove},
      {"HKCR..TXT", "HKCR", EntryPlace::Below},        {"HKCU.A", "HKLM.A", EntryPlace::Apart},
      {"HKLM.A", "", EntryPlace::Apart},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceOfEntry(c.entry, c.location), c.place) << c.entry << " / " << c.location;
}

TEST_F(IgnoreList, NonTextUnnamedValueOfTheDecidingEntryRaises) {
  // A DWORD 1 in place of the text 1 is an error when this entry decides the lookup, not a quiet
  // inactive entry.
  Store(registry_, {{"HKLM.SOFTWARE", Dword(1)}});
  try {
    IsIgnored("HKLM\\SOFTWARE\\X");
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Invalid data type for ''");
  }
  // A lookup under another root never reaches the bad entry, so no error is raised.
  EXPECT_FALSE(IsIgnored("HKCU\\SOFTWARE")) << "an entry that does not match is not read";
}

TEST_F(IgnoreList, UnreadableEntryIsNotActive) {
  Store(registry_, {{"HKLM.SOFTWARE", Sz("1")}});
  registry_.Set(RootKey::CurrentUser, std::string(kIgnoreListKey), "", Sz("1"));
  // The entry key cannot be opened, and the list key's own unnamed 1 must not be taken in its
  // place.
  registry_.RefuseOpen(RootKey::CurrentUser, std::string(kIgnoreListKey) + "\\HKLM.SOFTWARE");
  EXPECT_FALSE(IsIgnored("HKLM\\SOFTWARE")) << "the list key's own value is not the entry's";
}

// A scan run reads the entry names once; what the program itself adds
// meanwhile counts from the next finding on, and after the run the list is
// read afresh again.
TEST_F(IgnoreList, AScanRunKeepsTheNamesUntilTheProgramWritesTheList) {
  Store(registry_, {{"HKCR.CLSID.{A}", Sz("1")}});
  {
    // The cache lasts for this block, the way a scan run lasts; once it ends, reads go back to the
    // store.
    const IgnoreListCache run;
    EXPECT_TRUE(IsFindingIgnored("HKCR\\CLSID\\{A}", ""));
    // Written straight to the store, behind the cache, so the cached names do not see it.
    Store(registry_, {{"HKCR.CLSID.{B}", Sz("1")}});  // written around the store
    EXPECT_FALSE(IsFindingIgnored("HKCR\\CLSID\\{B}", "")) << "names kept for the run";
    // The program's own write goes through the list and refreshes the cached names, which also
    // brings in the entry written behind the cache.
    AddIgnoredKey("HKCR\\CLSID\\{C}");
    EXPECT_TRUE(IsFindingIgnored("HKCR\\CLSID\\{C}", "")) << "the program's own write";
    EXPECT_TRUE(IsFindingIgnored("HKCR\\CLSID\\{B}", "")) << "read again after it";
  }
  Store(registry_, {{"HKCR.CLSID.{D}", Sz("1")}});
  EXPECT_TRUE(IsFindingIgnored("HKCR\\CLSID\\{D}", "")) << "after the run";
}

TEST(IgnoreEntryName, DotsForBackslashesAndBack) {
  EXPECT_EQ(IgnoreEntryName("HKLM\\Software\\Microsoft"), "HKLM.Software.Microsoft");
  EXPECT_EQ(IgnoreEntryLocation("HKLM.Software.Microsoft"), "HKLM\\Software\\Microsoft");
  EXPECT_EQ(IgnoreEntryName("HKCR\\.txt"), "HKCR..txt");
  // Each dot turns back into a backslash, so the dot that begins .txt becomes a second backslash.
  EXPECT_EQ(IgnoreEntryLocation("HKCR..txt"), "HKCR\\\\txt") << "the way back is lossy";
}

}  // namespace
}  // namespace qv

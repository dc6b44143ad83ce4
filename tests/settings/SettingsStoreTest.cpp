// The settings store on an empty registry, a mapped file system for the
// program's path and environment, and three stand-in routines.
#include "settings/Settings.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files/MappedFileSystem.h"
#include "settings/IgnoreStore.h"
#include "settings/SettingsKeys.h"
#include "tests/scan/RegistrySandbox.h"

namespace qv {
namespace {

using test::Binary;
using test::Dword;
using test::ExpandSz;
using test::Sz;
using Names = std::vector<std::string>;

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKLM = RootKey::LocalMachine;

// Category names handed to WriteFirstRunDefaults. The first-run test expects each one back, in
// this order, as a Custom Scan number value of 1.
const std::vector<std::string> kCategories = {"Shared DLLs", "Application Path", "Firewall settings"};

// Key paths carry a leading backslash; where a refusal takes a path, the tests strip it with
// substr(1). The second path is the Wow6432Node view of the same key, and both views feed the
// shell folder list.
const std::string kShellFolders = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const std::string kWowShellFolders =
    "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Each test gets a fresh mapped file system with program path C:\Tools\app.exe. ProgramFolder and
// the auto-start text are expected to follow from this path.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.SetProgramPath("C:\\Tools\\app.exe");
  }

  // Shell Folders values across the four keys: duplicates in another letter
  // case, relative and empty paths, a quoted path, an unexpanded reference
  // and values that are no text.
  void StoreShellFolders() {
    registry_.Set(HKLM, kShellFolders, "Common Desktop", Sz("C:\\Users\\Public\\Desktop"));
    registry_.Set(HKLM, kShellFolders, "Relative", Sz("Users\\Public"));
    registry_.Set(HKLM, kShellFolders, "Empty", Sz(""));
    registry_.Set(HKLM, kShellFolders, "Common Programs", Sz("C:\\ProgramData\\Start Menu\\Programs"));
    registry_.Set(HKLM, kShellFolders, "Flags", Dword(1));
    registry_.Set(HKLM, kWowShellFolders, "Common Programs", Sz("c:\\programdata\\start menu\\PROGRAMS"));
    registry_.Set(HKLM, kWowShellFolders, "Blob", Binary({'C', 0, ':', 0, '\\', 0, 0, 0}));
    registry_.Set(HKCU, kShellFolders, "Programs", ExpandSz("%APPDATA%\\Start Menu\\Programs"));
    registry_.Set(HKCU, kShellFolders, "Quoted", Sz("\"D:\\Quoted Folder\" extra"));
    registry_.Set(HKCU, kShellFolders, "Desktop", Sz("C:\\USERS\\PUBLIC\\DESKTOP"));
  }

  // files_ is declared before registry_, so it is built first and destroyed last; the sandbox
  // keeps a pointer to it.
  MappedFileSystem files_;
  test::RegistrySandbox registry_{&files_};
};

// Traced from StoreShellFolders: the relative, empty, number and binary values are dropped. The
// Wow Common Programs and HKCU Desktop values repeat earlier paths in another letter case and are
// dropped too. The %APPDATA% reference and the quoted text are kept as written, in the order they
// were stored.
TEST_F(SettingsStore, ShellFolderPathsKeepsFirstSpellingOfEachAbsolutePath) {
  EXPECT_TRUE(ShellFolderPaths().empty()) << "no Shell Folders keys";
  StoreShellFolders();
  EXPECT_EQ(ShellFolderPaths(), (Names{
                                    "C:\\Users\\Public\\Desktop",
                                    "C:\\ProgramData\\Start Menu\\Programs",
                                    "%APPDATA%\\Start Menu\\Programs",
                                    "\"D:\\Quoted Folder\" extra",
                                }));
}

// One expected value. number is checked only for Number kinds and text only for the others, so the
// unused field is left 0 or empty.
struct Expected {
  const char* name;
  RegistryValueKind kind;
  std::int32_t number;
  const char* text;
};

// Names are compared by position, so the expected list also fixes the order in which values were
// written. A count mismatch stops the check before it can index past the end.
void ExpectValues(const std::string& key, const std::vector<Expected>& expected) {
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(key, false)) << key;
  Names names;
  accessor.ValueNames(names);
  ASSERT_EQ(names.size(), expected.size()) << key;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    EXPECT_EQ(names[i], e.name) << key;
    EXPECT_EQ(accessor.ValueKind(e.name), e.kind) << e.name;
    if (e.kind == RegistryValueKind::Number) {
      EXPECT_EQ(accessor.ReadNumber(e.name), e.number) << e.name;
    } else {
      EXPECT_EQ(accessor.ReadText(e.name), e.text) << e.name;
    }
  }
}

TEST_F(SettingsStore, FirstRunWritesTheLayoutValueByValue) {
  StoreShellFolders();
  ASSERT_TRUE(IsFirstRun());
  WriteFirstRunDefaults("C:\\Tools\\", kCategories);
  EXPECT_FALSE(IsFirstRun());

  using K = RegistryValueKind;
  ExpectValues(std::string(kGeneralKey), {
                                             {"Create SRP", K::Number, 0, ""},
                                             {"Remove Automatically", K::Number, 0, ""},
                                             {"Log scanning", K::Number, 1, ""},
                                             {"Startup", K::Number, 0, ""},
                                             {"Backup folder", K::Text, 0, "C:\\Tools\\Backup"},
                                             {"Log folder", K::Text, 0, "C:\\Tools\\Log"},
                                         });
  ExpectValues(std::string(kCustomScanKey), {
                                                {"Shared DLLs", K::Number, 1, ""},
                                                {"Application Path", K::Number, 1, ""},
                                                {"Firewall settings", K::Number, 1, ""},
                                            });
  // Shortcut gets one number value of 1 for each path ShellFolderPaths returns, named by the path
  // itself, with the same filtering and order as the test above.
  ExpectValues(std::string(kShortcutKey), {
                                              {"C:\\Users\\Public\\Desktop", K::Number, 1, ""},
                                              {"C:\\ProgramData\\Start Menu\\Programs", K::Number, 1, ""},
                                              {"%APPDATA%\\Start Menu\\Programs", K::Number, 1, ""},
                                              {"\"D:\\Quoted Folder\" extra", K::Number, 1, ""},
                                          });
  // Ignore List is created but left empty, with no values and no subkeys.
  ExpectValues(std::string(kIgnoreListKey), {});
  EXPECT_TRUE(registry_.SubkeyNames(HKCU, std::string(kIgnoreListKey)).empty());

  EXPECT_EQ(registry_.SubkeyNames(HKCU, std::string(kSettingsKey)),
            (Names{"Custom Scan", "General", "Ignore List", "Shortcut"}));
  EXPECT_TRUE(registry_.ValueNames(HKCU, std::string(kSettingsKey)).empty()) << "no Optimized";
  EXPECT_FALSE(IsAutoStartSet());
}

// Only the product key's existence counts: an empty key with no General or other subkey is enough
// to end the first run.
TEST_F(SettingsStore, AnyProductKeyEndsTheFirstRun) {
  registry_.Key(HKCU, std::string(kSettingsKey));
  EXPECT_FALSE(IsFirstRun()) << "even without its subkeys";
}

TEST_F(SettingsStore, FirstRunStopsSilentlyAtTheFirstRefusal) {
  // General exists; nothing new may be created below the product key.
  registry_.Key(HKCU, std::string(kGeneralKey));
  // Denying writes on the product key blocks creating Custom Scan. General already exists, so its
  // six values are still written and the run ends there.
  registry_.Memory().SetRefusal(HKCU, std::string(kSettingsKey).substr(1), KeyRefusal{.denyWrite = true});
  WriteFirstRunDefaults("C:\\Tools\\", kCategories);
  EXPECT_EQ(registry_.ValueNames(HKCU, std::string(kGeneralKey)).size(), 6u)
      << "nothing meant for Custom Scan lands in General";
  EXPECT_EQ(registry_.SubkeyNames(HKCU, std::string(kSettingsKey)), Names{"General"});

  // A refused write ends the defaults the same way.
  test::RegistrySandbox fresh{&files_};
  // The second sandbox is the one checked here. Custom Scan exists but refuses writes, so General
  // is filled, Custom Scan stays empty and the later keys are never created, all without an
  // exception.
  fresh.Key(HKCU, std::string(kCustomScanKey));
  fresh.Memory().SetRefusal(HKCU, std::string(kCustomScanKey).substr(1), KeyRefusal{.denyWrite = true});
  EXPECT_NO_THROW(WriteFirstRunDefaults("C:\\Tools\\", kCategories));
  EXPECT_EQ(fresh.ValueNames(HKCU, std::string(kGeneralKey)).size(), 6u);
  EXPECT_TRUE(fresh.ValueNames(HKCU, std::string(kCustomScanKey)).empty());
  EXPECT_FALSE(fresh.Exists(HKCU, std::string(kShortcutKey)));
  EXPECT_FALSE(fresh.Exists(HKCU, std::string(kIgnoreListKey)));
}

// The Other value shows that setting and clearing touch only the program's own value in the Run
// key.
TEST_F(SettingsStore, AutoStartValueQuotesTheProgramPath) {
  const std::string run(kRunKey);
  registry_.Set(HKCU, run, "Other", Sz("other.exe"));
  SetAutoStart(true);
  EXPECT_TRUE(IsAutoStartSet());
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(run, false));
  EXPECT_EQ(accessor.ValueKind("Quorvane AutoStart"), RegistryValueKind::Text);
  // The program path is quoted and followed by the /AutoStart switch; AutoStartCommand gives the
  // same form for a path with spaces.
  EXPECT_EQ(accessor.ReadText("Quorvane AutoStart"), "\"C:\\Tools\\app.exe\" /AutoStart");

  SetAutoStart(false);
  EXPECT_FALSE(IsAutoStartSet());
  EXPECT_EQ(registry_.ValueNames(HKCU, run), Names{"Other"});
}

// Clearing when the Run key is missing must not create it; setting the value creates it.
TEST_F(SettingsStore, AutoStartCreatesTheRunKeyButClearingDoesNot) {
  SetAutoStart(false);
  EXPECT_FALSE(registry_.Exists(HKCU, std::string(kRunKey)));
  SetAutoStart(true);
  EXPECT_TRUE(IsAutoStartSet());
}

// Unlike the first-run defaults, a refused auto-start write is raised as a RegistryError whose
// text names the value.
TEST_F(SettingsStore, RefusedAutoStartWriteRaises) {
  registry_.Key(HKCU, std::string(kRunKey));
  registry_.Memory().SetRefusal(HKCU, std::string(kRunKey).substr(1), KeyRefusal{.denyWrite = true});
  try {
    SetAutoStart(true);
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Quorvane AutoStart'");
  }
}

TEST_F(SettingsStore, DefaultFoldersGoWhereTheProgramCanWrite) {
  // No drive is mapped: the program folder takes no file.
  EXPECT_EQ(DefaultDataFolder(), "C:\\Users\\User\\AppData\\Local\\Quorvane\\");
  // Before any override, the mapped file system's environment gives C:\Users\User\AppData\Local.
  // Backup and Log are subfolders of the data folder.
  EXPECT_EQ(DefaultBackupFolder(), "C:\\Users\\User\\AppData\\Local\\Quorvane\\Backup");
  files_.SetEnvironment("LOCALAPPDATA", "D:\\Local\\");
  EXPECT_EQ(DefaultLogFolder(), "D:\\Local\\Quorvane\\Log");
  files_.SetEnvironment("LOCALAPPDATA", "");
  // An empty LOCALAPPDATA leaves no local folder, so the data folder falls back to the program
  // folder.
  EXPECT_EQ(DefaultDataFolder(), "C:\\Tools\\") << "no such folder on this system";

  // The process id in the folder name keeps parallel test processes apart.
  const std::filesystem::path host =
      std::filesystem::temp_directory_path() / ("qv-settings-drive-" + std::to_string(::getpid()));
  std::filesystem::create_directories(host / "Tools");
  files_.MapDrive('C', host);
  // Once C: is backed by a real folder that contains Tools, the program folder accepts a probe
  // write and is chosen; the probe must not be left behind.
  EXPECT_EQ(DefaultDataFolder(), "C:\\Tools\\");
  EXPECT_TRUE(std::filesystem::is_empty(host / "Tools")) << "the probe file is gone";
  std::filesystem::remove_all(host);
}

TEST_F(SettingsStore, IgnoringFromTheFindingsListWritesTheEditorsFormat) {
  // Entry names replace each backslash with a dot, so HKCR\.txt becomes HKCR..txt.
  AddIgnoredKey("HKCR\\.txt");
  AddIgnoredValue("HKLM\\SOFTWARE\\Run", "Tool");
  AddIgnoredValue("HKLM\\SOFTWARE\\Run", "");  // the entry's own switch is no value
  EXPECT_EQ(ReadIgnoreEntryNames(), (Names{"HKCR..txt", "HKLM.SOFTWARE.Run"}));
  EXPECT_TRUE(IsIgnoreEntryActive("HKCR..txt"));
  EXPECT_FALSE(IsIgnoreEntryActive("HKLM.SOFTWARE.Run")) << "only the value is ignored";
  // Entry lookup ignores letter case, and the empty value name was not stored as a value.
  EXPECT_EQ(ReadIgnoreValues("hklm.software.run"), (std::vector<IgnoreValue>{{"Tool", true}}));

  // Ignoring the key as well switches the entry on and keeps its values.
  AddIgnoredKey("hklm\\software\\run");
  EXPECT_TRUE(IsIgnoreEntryActive("HKLM.SOFTWARE.Run"));
  AddIgnoredValue("HKLM\\SOFTWARE\\Run", "Other");
  EXPECT_TRUE(IsIgnoreEntryActive("HKLM.SOFTWARE.Run")) << "an active entry stays active";
  EXPECT_EQ(ReadIgnoreValues("HKLM.SOFTWARE.Run"), (std::vector<IgnoreValue>{{"Tool", true}, {"Other", true}}));

  // A refused write on the ignore list is raised, not passed over as in the first-run defaults.
  registry_.Memory().SetRefusal(HKCU, std::string(kIgnoreListKey).substr(1), KeyRefusal{.denyWrite = true});
  EXPECT_THROW(AddIgnoredKey("HKLM\\NEW"), RegistryError);
}

TEST_F(SettingsStore, ProgramFolderEndsWithABackslash) {
  EXPECT_EQ(ProgramFolder(), "C:\\Tools\\");
  EXPECT_EQ(AutoStartCommand("C:\\Program Files\\Q\\q.exe"), "\"C:\\Program Files\\Q\\q.exe\" /AutoStart");
}

}  // namespace
}  // namespace qv

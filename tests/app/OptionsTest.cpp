// The User Settings dialog headless on a mapped machine with the program's
// routines: what it shows after a first start, what Save and Cancel write,
// damaged stores, folders, autostart, the shortcut list and its keys.
#include "app/options/Options.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/Main.h"
#include "app/Startup.h"
#include "app/options/AddIgnoreItem.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/uRegistry.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\";
constexpr const char* kShellFolders = R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders]
"Common Desktop"="C:\\Users\\Public\\Desktop"
"Common Programs"="C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"
)";

// Collects every row's caption in list order, so comparisons against it also check the order of
// the rows.
Names Captions(const ListView& list) {
  Names captions;
  for (const ListItem& row : list) captions.push_back(row.Caption());
  return captions;
}

// Rows as "+text" (checked) or "-text".
Names Rows(const ListView& list) {
  Names rows;
  for (const ListItem& row : list) rows.push_back((row.Checked() ? "+" : "-") + row.Caption());
  return rows;
}

// Keeps only checked rows, in list order; several tests compare just its size against the number
// of routines to count the marks.
Names CheckedCaptions(const ListView& list) {
  Names captions;
  for (const ListItem& row : list) {
    if (row.Checked()) captions.push_back(row.Caption());
  }
  return captions;
}

// Before each test the program is initialized, the program folder exists and the two shell folders
// are imported. TearDown replaces the routine table with an empty one. Tests then call Start, or
// PrepareSettings and Open, to get a dialog.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeProgram();
    tree_.AddFolder(kProgramFolder);
    Import(kShellFolders);
  }
  void TearDown() override { RegisterRoutines(RoutineTable{}); }

  void Import(const std::string& body) {
    // Prepends the .reg header and a blank line, so the bodies given here can start directly with
    // a section line.
    ImportRegText(tree_.Registry(), "Windows Registry Editor Version 5.00\n\n" + body, "fixture.reg");
  }
  // The section below the product key as text, for before/after comparisons.
  std::string Dump(std::string_view key) {
    // Keys are written with a leading backslash, as the case strings such as
    // "\\Software\\Quorvane\\General" show. substr(1) drops that first character before the path
    // goes to the tree.
    return DumpRegistryTree(tree_.Registry(), RootKey::CurrentUser, key.substr(1));
  }
  void Refuse(std::string_view key, KeyRefusal refusal) {
    // A default KeyRefusal{} lifts the refusal again; DamagedStoresLoseNothingButTheDamage does
    // this after its Save so it can dump the section.
    ASSERT_TRUE(tree_.Registry().SetRefusal(RootKey::CurrentUser, key.substr(1), refusal)) << key;
  }
  // Reopens the member accessor on each call, so every read sees the store as it is at that
  // moment. A missing General key is reported through EXPECT_TRUE instead of stopping the test.
  RegistryAccessor& General() {
    general_.SetRoot(RootKey::CurrentUser);
    EXPECT_TRUE(general_.Open(kGeneralKey, false));
    return general_;
  }
  // The start-up's first run, then the lasting dialog.
  TfmOptions& Start() {
    PrepareSettings();
    return Open();
  }
  TfmOptions& Open() {
    // Assigning a new dialog destroys the previous one, so a reference from an earlier Start or
    // Open must not be used after the next call; the loops fetch a fresh one each round.
    dialog_ = std::make_unique<TfmOptions>(nullptr, entry_);
    return *dialog_;
  }
  void ResetStore() {
    // Removes the whole settings key and forgets recorded message boxes, so each loop round starts
    // from an empty store before Start or PrepareSettings writes it again.
    RegistryAccessor accessor(FullAccess);
    accessor.RemoveKey(kSettingsKey);
    app_.ClearMessageBoxes();
  }
  void AddShortcut(TfmOptions& dialog, const std::string& folder) {
    // The shell's chosen folder is what the next folder chooser returns; an empty one stands for a
    // cancelled chooser, and Add then adds nothing.
    tree_.Shell().SetChosenFolder(folder);
    dialog.btnAdd.Click();
  }
  void AddIgnoreKey(TfmOptions& dialog, const std::string& text) {
    // The handler is queued before the popup click because it runs on the modal entry form that
    // the click opens; it types the text and presses OK.
    app_.QueueModal([text](Form& form) {
      auto& entry = static_cast<TfmAddItem&>(form);
      entry.edContent.UserSetText(text);
      entry.btnOK.Click();
    });
    dialog.ignoreList.RegKeyPopup.Click("Add new key");
  }
  // Saves as the user does: through the application's error display.
  void Save(TfmOptions& dialog) { ASSERT_TRUE(app_.RunGuarded([&] { dialog.btnSave.Click(); })); }

  test::MappedTree tree_;
  HeadlessApplication app_;
  // Members are destroyed in reverse order, so each dialog in dialog_, built with entry_, goes
  // before entry_ and tree_ do.
  TfmAddItem entry_;
  std::unique_ptr<TfmOptions> dialog_;
  RegistryAccessor general_{ReadAccess};
};

TEST_F(Options, FirstStartShowsTheDefaults) {
  TfmOptions& dialog = Start();
  EXPECT_EQ(dialog.Caption(), "User Settings");
  // The General page is active on opening; the tab captions checked below carry the ampersands
  // that the Alt key test relies on.
  EXPECT_EQ(dialog.pgOptions.ActivePage(), &dialog.tabGeneral);
  Names tabs;
  for (TabSheet* page : dialog.pgOptions.Pages()) tabs.push_back(page->Caption());
  EXPECT_EQ(tabs, (Names{"General", "&Custom Scan", "&Shortcut Settings", "&Ignore List"}));
  // Button captions start with a space, which the Alt key test keeps in its messages.
  EXPECT_EQ(dialog.btnCancel.Caption(), " &Cancel");
  EXPECT_EQ(dialog.btnSave.Caption(), " &Save Settings");
  EXPECT_FALSE(dialog.chkCreateSRP.Checked());
  EXPECT_TRUE(dialog.chkLogScanning.Checked());
  EXPECT_EQ(dialog.cbStartup.SelectedText(), "Disabled");
  EXPECT_EQ(dialog.cbStartup.Items(), (Names{"Disabled", "Enabled"}));
  EXPECT_EQ(dialog.edBackupFolder.Text(), "C:\\Program Files\\Quorvane\\Backup");
  EXPECT_EQ(dialog.BackupFolder(), "C:\\Program Files\\Quorvane\\Backup");
  EXPECT_EQ(dialog.edLogFolder.Text(), "C:\\Program Files\\Quorvane\\Log");

  // Sorting the routine category names gives the expected row order, because the dialog lists the
  // categories by name, every one checked after a first start.
  Names categories = RoutineCategoryNames();
  std::sort(categories.begin(), categories.end());
  EXPECT_EQ(Captions(dialog.lvScanItems), categories) << "rows sorted by name";
  EXPECT_EQ(CheckedCaptions(dialog.lvScanItems), categories);
  for (const ListItem& row : dialog.lvScanItems)
    EXPECT_EQ(row.SubItem(0), FindRoutineByName(row.Caption())->Description());

  // Exactly the two folders imported in SetUp, in that order and both checked; the change flags
  // start false.
  const Names folders{"C:\\Users\\Public\\Desktop", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"};
  EXPECT_EQ(Captions(dialog.lvShortcuts), folders);
  EXPECT_EQ(CheckedCaptions(dialog.lvShortcuts), folders);
  EXPECT_EQ(dialog.ignoreList.lvIgnoreKeys.Count(), 0);
  EXPECT_FALSE(dialog.ShortcutListChanged);
  EXPECT_FALSE(dialog.IgnoreListChanged());
  // An empty program folder shows that whatever the start-up wrote there to test writability was
  // removed again.
  EXPECT_TRUE(tree_.Files().ListDirectory(kProgramFolder).empty()) << "the write probe is gone again";
}

TEST_F(Options, DefaultFoldersLieBelowLocalAppDataWhenTheProgramFolderCannotBeWritten) {
  // An installed program run by a standard user: its folder takes no files.
  tree_.Files().SetProgramPath("C:\\Locked\\Quorvane\\quorvane.exe");
  // Only LocalAppData is created here, while the program path points into C:\Locked, which the
  // tree never gets as a folder.
  tree_.AddFolder("C:\\Users\\User\\AppData\\Local");
  TfmOptions& dialog = Start();
  EXPECT_EQ(dialog.edBackupFolder.Text(), "C:\\Users\\User\\AppData\\Local\\Quorvane\\Backup");
  EXPECT_EQ(dialog.edLogFolder.Text(), "C:\\Users\\User\\AppData\\Local\\Quorvane\\Log");
  // The first run already stored the fallback folder, not only the dialog.
  EXPECT_EQ(General().ReadText("Backup folder"), "C:\\Users\\User\\AppData\\Local\\Quorvane\\Backup");
  // The program folder path keeps its trailing backslash and still names the program's own folder.
  EXPECT_EQ(dialog.ProgramFolderPath(), "C:\\Locked\\Quorvane\\");
  EXPECT_TRUE(tree_.Exists("C:\\Users\\User\\AppData\\Local\\Quorvane")) << "made for the folders below it";
}

TEST_F(Options, AFolderMissingForTheMomentIsShownAsTheDefaultButStaysStored) {
  PrepareSettings();
  // C:\Logs exists, so the stored log folder is shown as it is, while the backup folder on the
  // absent drive D: is shown as the default.
  tree_.AddFolder("C:\\Logs");
  Import(R"([HKEY_CURRENT_USER\Software\Quorvane\General]
"Backup folder"="D:\\Unplugged\\Backup"
"Log folder"="C:\\Logs"
)");
  TfmOptions& dialog = Open();
  EXPECT_EQ(dialog.edBackupFolder.Text(), "C:\\Program Files\\Quorvane\\Backup") << "drive D: is not there";
  EXPECT_EQ(dialog.edLogFolder.Text(), "C:\\Logs");
  Save(dialog);
  // The box still shows the default, but it was not edited, so Save keeps the stored path on D:
  // and does not write the default over it.
  EXPECT_EQ(General().ReadText("Backup folder"), "D:\\Unplugged\\Backup") << "the box was not changed";

  // Reloading first, then typing into both boxes: edited boxes are written as typed.
  dialog.LoadSettings();
  dialog.edBackupFolder.UserSetText("C:\\Elsewhere");
  dialog.edLogFolder.UserSetText("C:\\Other Logs");
  Save(dialog);
  EXPECT_EQ(General().ReadText("Backup folder"), "C:\\Elsewhere");
  EXPECT_EQ(General().ReadText("Log folder"), "C:\\Other Logs");
}

TEST_F(Options, CancelAsksOnlyAfterListChangesAndKeepsNothingItDidNotSave) {
  // The table drives one dialog per case. asked says whether Cancel shows the save question,
  // answer is what that box receives, and stored says whether the store must differ after Cancel.
  struct Case {
    const char* what;
    std::function<void(TfmOptions&)> edit;
    bool asked;
    MessageAnswer answer;
    bool stored;  // the store differs afterwards
  } cases[] = {
      {"nothing changed", [](TfmOptions&) {}, false, MessageAnswer::No, false},
      {"log folder box", [](TfmOptions& d) { d.edLogFolder.UserSetText("C:\\New Logs"); }, false,
       MessageAnswer::No, false},
      {"category cleared", [](TfmOptions& d) { d.lvScanItems.UserCheck(d.lvScanItems.Item(0), false); }, false,
       MessageAnswer::No, false},
      {"shortcut folder added, No", [this](TfmOptions& d) { AddShortcut(d, "C:\\New"); }, true,
       MessageAnswer::No, false},
      {"shortcut folder added, Yes", [this](TfmOptions& d) { AddShortcut(d, "C:\\New"); }, true,
       MessageAnswer::Yes, true},
      {"shortcut mark cleared", [](TfmOptions& d) { d.lvShortcuts.UserCheck(d.lvShortcuts.Item(0), false); },
       true, MessageAnswer::No, false},
      {"shortcut deleted", [](TfmOptions& d) {
         d.lvShortcuts.UserSelect(0);
         d.btnDelete.Click();
       }, true, MessageAnswer::No, false},
      {"ignore key added", [this](TfmOptions& d) { AddIgnoreKey(d, "HKLM\\Software\\X"); }, true,
       MessageAnswer::No, false},
      {"ignore value entry cancelled", [this](TfmOptions& d) {
         AddIgnoreKey(d, "HKLM\\Software\\X");
         d.btnSave.Click();
         d.LoadSettings();
         d.ignoreList.lvIgnoreKeys.UserSelect(0);
         app_.QueueModal([](Form& f) { static_cast<TfmAddItem&>(f).btnCancel.Click(); });
         d.ignoreList.RegValuePopup.Click("Add new value");
       }, true, MessageAnswer::No, false},
  };
  for (const Case& c : cases) {
    ResetStore();
    TfmOptions& dialog = Start();
    c.edit(dialog);
    // Dumped after the edit: edits touch the store only on Save, and the direct Save in the
    // ignore-value case thereby becomes part of the baseline.
    const std::string before = Dump(kSettingsKey);
    // Clears the boxes so that only a question raised by Cancel is counted.
    app_.ClearMessageBoxes();
    // The queued answer goes to the next message box, which is the save question.
    if (c.asked) app_.QueueAnswer(c.answer);
    dialog.btnCancel.Click();
    ASSERT_EQ(app_.MessageBoxes().size(), c.asked ? 1u : 0u) << c.what;
    if (c.asked) {
      EXPECT_EQ(app_.MessageBoxes()[0].text, "Do you want to save your settings?") << c.what;
    }
    // Only the Yes answer changes the store; text boxes and category marks are dropped without any
    // question.
    EXPECT_EQ(Dump(kSettingsKey) != before, c.stored) << c.what;
    EXPECT_NE(dialog.GetModalResult(), ModalResult::None) << c.what << ": closed";
    if (c.stored) continue;
    // Discarded: the controls show the store again, and a later Save keeps it.
    EXPECT_EQ(dialog.edLogFolder.Text(), "C:\\Program Files\\Quorvane\\Log") << c.what;
    EXPECT_EQ(CheckedCaptions(dialog.lvScanItems).size(), RoutineList().size()) << c.what;
    EXPECT_EQ(CheckedCaptions(dialog.lvShortcuts).size(), 2u) << c.what;
    EXPECT_FALSE(dialog.ShortcutListChanged || dialog.IgnoreListChanged()) << c.what;
    // A Save after the discard writes back exactly what was dumped, which proves the dropped edits
    // are gone from the controls as well.
    Save(dialog);
    EXPECT_EQ(Dump(kSettingsKey), before) << c.what;
  }
}

TEST_F(Options, ShortcutFoldersThatDifferOnlyInLetterCaseAreOneFolder) {
  TfmOptions& dialog = Start();
  // Differs from the first imported folder only in letter case, so it counts as the same folder: a
  // warning, no new row, and the flag stays false.
  AddShortcut(dialog, "c:\\users\\public\\DESKTOP");
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  EXPECT_EQ(app_.MessageBoxes()[0].text, "This location existed in the current Shortcut locations list");
  EXPECT_EQ(app_.MessageBoxes()[0].kind, MessageKind::Warning);
  EXPECT_EQ(dialog.lvShortcuts.Count(), 2);
  EXPECT_FALSE(dialog.ShortcutListChanged);

  AddShortcut(dialog, "");  // the chooser was cancelled
  EXPECT_EQ(dialog.lvShortcuts.Count(), 2);
  EXPECT_FALSE(dialog.ShortcutListChanged);

  // A new folder is appended as the last row, checked, and sets ShortcutListChanged.
  AddShortcut(dialog, "C:\\Tools\\Menu");
  EXPECT_EQ(Captions(dialog.lvShortcuts).back(), "C:\\Tools\\Menu");
  EXPECT_TRUE(dialog.lvShortcuts.Item(2).Checked());
  EXPECT_TRUE(dialog.ShortcutListChanged);
  EXPECT_EQ(tree_.Shell().ChooserCaptions().back(), "Select folder");
}

TEST_F(Options, DeletingShortcutRowsSelectsTheLastAndSavesWhatIsLeft) {
  TfmOptions& dialog = Start();
  AddShortcut(dialog, "C:\\Third");
  // Deleting row 0 of three leaves two rows and selects the last of them, index 1.
  dialog.lvShortcuts.UserSelect(0);
  dialog.btnDelete.Click();
  EXPECT_EQ(Captions(dialog.lvShortcuts),
            (Names{"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", "C:\\Third"}));
  EXPECT_EQ(dialog.lvShortcuts.ItemIndex(), 1) << "the last row";
  dialog.lvShortcuts.UserCheck(dialog.lvShortcuts.Item(1), false);
  Save(dialog);
  RegistryAccessor accessor(ReadAccess);
  // Each shortcut folder is a value name under the shortcut key, in list order, and its flag holds
  // the mark; the unchecked C:\Third is read back as false.
  ASSERT_TRUE(accessor.Open(kShortcutKey, false));
  Names stored;
  accessor.ValueNames(stored);
  EXPECT_EQ(stored, (Names{"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", "C:\\Third"}));
  EXPECT_FALSE(accessor.ReadFlag("C:\\Third"));

  dialog.LoadSettings();
  // Deleting until the list is empty leaves no selection, -1, and the Save that follows stores no
  // values at all.
  while (dialog.lvShortcuts.Count() > 0) {
    dialog.lvShortcuts.UserSelect(0);
    dialog.btnDelete.Click();
  }
  EXPECT_EQ(dialog.lvShortcuts.ItemIndex(), -1) << "nothing left to select";
  Save(dialog);
  accessor.ValueNames(stored);
  EXPECT_TRUE(stored.empty());
}

TEST_F(Options, AnExistingAutoStartValueShowsAsEnabledAndSurvivesASave) {
  // runValue sets the Run value before the dialog loads; startup is the .reg text stored as
  // "Startup"; choice is the box index chosen, with -1 leaving it as loaded; shown is the index
  // displayed; runAfter and startupAfter are the Run value and Startup read after Save.
  const struct {
    const char* what;
    bool runValue;     // the Run value before the dialog loads
    const char* startup;  // the stored "Startup"
    int choice;        // -1: leave the box as loaded
    int shown;
    bool runAfter;
    int startupAfter;
  } cases[] = {
      {"off", false, "dword:00000000", -1, 0, false, 0},
      {"written by the scheduler", true, "dword:00000000", -1, 1, true, 1},
      {"switched on", false, "dword:00000000", 1, 0, true, 1},
      {"switched off", true, "dword:00000001", 0, 1, false, 0},
      {"index out of range", false, "dword:00000007", -1, 0, false, 0},
      {"index of the wrong type", false, "\"1\"", -1, 0, false, 0},
  };
  for (const auto& c : cases) {
    ResetStore();
    // The Run value is cleared before the first run and, when wanted, set only after it, so a case
    // can show a Run value that the stored Startup does not reflect.
    SetAutoStart(false);
    PrepareSettings();
    if (c.runValue) SetAutoStart(true);
    // Overrides Startup after the first run. For example, "dword:00000007" lies outside the
    // two-item box and the string "1" has the wrong type, so both cases are shown as index 0,
    // Disabled, and Save stores 0.
    Import(std::string("[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\n\"Startup\"=") + c.startup + "\n");
    TfmOptions& dialog = Open();
    EXPECT_EQ(dialog.cbStartup.ItemIndex(), c.shown) << c.what;
    if (c.choice >= 0) dialog.cbStartup.UserSelect(c.choice);
    Save(dialog);
    EXPECT_EQ(IsAutoStartSet(), c.runAfter) << c.what;
    EXPECT_EQ(General().ReadNumber("Startup"), c.startupAfter) << c.what;
  }
  // The Run value holds the quoted program path inside the program folder, followed by /AutoStart.
  SetAutoStart(true);
  RegistryAccessor run(ReadAccess);
  ASSERT_TRUE(run.Open(kRunKey, false));
  EXPECT_EQ(run.ReadText("Quorvane AutoStart"), "\"C:\\Program Files\\Quorvane\\quorvane.exe\" /AutoStart");
}

TEST_F(Options, TheSchedulersAutoStartAlsoSetsStartup) {
  PrepareSettings();
  // Besides the Run value, the scheduler's switch also stores Startup 1, which the dialog then
  // shows as Enabled.
  EnableAutoStartSetting();
  EXPECT_TRUE(IsAutoStartSet());
  EXPECT_EQ(General().ReadNumber("Startup"), 1);
}

TEST_F(Options, CustomScanRowsKeepTheirOwnMarks) {
  TfmOptions& dialog = Start();
  ListItem* firewall = dialog.lvScanItems.FindCaption("Firewall settings");
  ListItem* com = dialog.lvScanItems.FindCaption("COM/ActiveX");
  ASSERT_TRUE(firewall != nullptr && com != nullptr);
  dialog.lvScanItems.UserCheck(*firewall, false);
  dialog.lvScanItems.UserCheck(*com, false);
  // Category marks set neither change flag, so Cancel would not ask about them.
  EXPECT_FALSE(dialog.ShortcutListChanged || dialog.IgnoreListChanged()) << "no flag for categories";
  Save(dialog);
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open(kCustomScanKey, false));
  // Save writes one flag per category name, false only for the two rows that were unchecked.
  for (const std::string& name : RoutineCategoryNames())
    EXPECT_EQ(accessor.ReadFlag(name), name != "Firewall settings" && name != "COM/ActiveX") << name;
  dialog.LoadSettings();
  EXPECT_EQ(CheckedCaptions(dialog.lvScanItems).size(), RoutineList().size() - 2);
  EXPECT_FALSE(dialog.lvScanItems.FindCaption("Firewall settings")->Checked());
}

// Damaged stores: each value is loaded on its own (a missing or wrongly
// typed one as its default), missing keys are made again, and a section
// that cannot be read is left as it is by the next Save.
TEST_F(Options, DamagedStoresLoseNothingButTheDamage) {
  using Loaded = std::function<void(TfmOptions&)>;
  using Saved = std::function<void()>;
  // damage is .reg text that may delete values ("=-") or whole keys ("[-...]"); a null loaded or
  // saved check is skipped for that case.
  const struct {
    const char* what;
    const char* damage;      // .reg text applied after the first run
    const char* unreadable;  // a section key that refuses every open, or null
    Loaded loaded;           // what the dialog shows
    Saved saved;             // what the store holds after a Save
  } cases[] = {
      {"Create SRP missing",
       "[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\n\"Create SRP\"=-\n"
       "\"Log scanning\"=dword:00000000\n\"Startup\"=dword:00000001\n",
       nullptr,
       [](TfmOptions& d) {
         EXPECT_FALSE(d.chkCreateSRP.Checked());
         EXPECT_FALSE(d.chkLogScanning.Checked()) << "read after the missing value";
         EXPECT_EQ(d.cbStartup.ItemIndex(), 1);
       },
       [this] {
         EXPECT_EQ(General().ReadNumber("Create SRP"), 0) << "written back";
         EXPECT_EQ(General().ReadNumber("Log scanning"), 0);
       }},
      {"Log scanning of the wrong type",
       "[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\n\"Log scanning\"=\"0\"\n\"Create SRP\"=dword:00000001\n",
       nullptr,
       [](TfmOptions& d) {
         EXPECT_TRUE(d.chkLogScanning.Checked()) << "the default";
         EXPECT_TRUE(d.chkCreateSRP.Checked());
       },
       [this] { EXPECT_EQ(General().ReadNumber("Log scanning"), 1); }},
      {"folders missing or of the wrong type",
       "[HKEY_CURRENT_USER\\Software\\Quorvane\\General]\n\"Backup folder\"=-\n\"Log folder\"=dword:00000001\n",
       nullptr, [](TfmOptions& d) { EXPECT_EQ(d.edBackupFolder.Text(), "C:\\Program Files\\Quorvane\\Backup"); },
       [this] {
         EXPECT_EQ(General().ReadText("Backup folder"), "C:\\Program Files\\Quorvane\\Backup") << "written back";
         EXPECT_EQ(General().ReadText("Log folder"), "C:\\Program Files\\Quorvane\\Log");
       }},
      {"General deleted", "[-HKEY_CURRENT_USER\\Software\\Quorvane\\General]\n", nullptr,
       [](TfmOptions& d) {
         EXPECT_TRUE(d.chkLogScanning.Checked());
         EXPECT_EQ(d.lvScanItems.Count(), static_cast<int>(RoutineList().size()));
       },
       [this] { EXPECT_EQ(General().ReadNumber("Log scanning"), 1) << "made again and saved"; }},
      {"Custom Scan deleted", "[-HKEY_CURRENT_USER\\Software\\Quorvane\\Custom Scan]\n", nullptr,
       [](TfmOptions& d) { EXPECT_EQ(CheckedCaptions(d.lvScanItems).size(), RoutineList().size()); },
       [] {
         RegistryAccessor accessor(ReadAccess);
         ASSERT_TRUE(accessor.Open(kCustomScanKey, false));
         Names values;
         accessor.ValueNames(values);
         EXPECT_EQ(values.size(), RoutineList().size());
       }},
      {"a shortcut value of the wrong type",
       "[HKEY_CURRENT_USER\\Software\\Quorvane\\Shortcut]\n\"C:\\\\Users\\\\Public\\\\Desktop\"=\"x\"\n"
       "\"C:\\\\Later\"=dword:00000000\n",
       nullptr,
       [](TfmOptions& d) {
         EXPECT_EQ(Rows(d.lvShortcuts), (Names{"+C:\\Users\\Public\\Desktop",
                                               "+C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
                                               "-C:\\Later"}));
       },
       nullptr},
      {"Ignore List deleted", "[-HKEY_CURRENT_USER\\Software\\Quorvane\\Ignore List]\n", nullptr, nullptr,
       [] {
         // A stored ignore key becomes a subkey name: the added "HKCU\\Software\\Added" is
         // expected as "HKCU.SOFTWARE.ADDED" under the recreated Ignore List key.
         EXPECT_TRUE(KeyExists(RootKey::CurrentUser, std::string(kIgnoreListKey) + "\\HKCU.SOFTWARE.ADDED"));
       }},
      {"General unreadable", "", "\\Software\\Quorvane\\General",
       [](TfmOptions& d) {
         EXPECT_TRUE(d.chkLogScanning.Checked());
         EXPECT_EQ(d.lvScanItems.Count(), static_cast<int>(RoutineList().size())) << "the rest is loaded";
       },
       nullptr},
      {"Custom Scan unreadable", "", "\\Software\\Quorvane\\Custom Scan",
       [](TfmOptions& d) { EXPECT_EQ(d.lvScanItems.Count(), 0); }, nullptr},
      {"Shortcut unreadable", "", "\\Software\\Quorvane\\Shortcut",
       [](TfmOptions& d) { EXPECT_EQ(d.lvShortcuts.Count(), 0); }, nullptr},
      {"Ignore List unreadable", "[HKEY_CURRENT_USER\\Software\\Quorvane\\Ignore List\\HKLM.SOFTWARE]\n@=\"1\"\n",
       "\\Software\\Quorvane\\Ignore List",
       [](TfmOptions& d) { EXPECT_EQ(d.ignoreList.lvIgnoreKeys.Count(), 0); }, nullptr},
  };
  for (const auto& c : cases) {
    // Labels every failure inside this round with the case name.
    SCOPED_TRACE(c.what);
    ResetStore();
    PrepareSettings();
    Import(c.damage);
    std::string before;
    if (c.unreadable != nullptr) {
      // Marked after the first run, as damage found at a later start.
      before = Dump(c.unreadable);
      // An empty dump would make the later comparison with "unchanged" prove nothing.
      ASSERT_FALSE(before.empty());
      Refuse(c.unreadable, KeyRefusal::Unreadable());
    }
    TfmOptions& dialog = Open();
    if (c.loaded) c.loaded(dialog);
    // The user changes what a Save writes (General only where the case does
    // not look at what became of the store's own values).
    if (c.unreadable != nullptr) {
      dialog.chkCreateSRP.Click();
      dialog.edBackupFolder.UserSetText("C:\\Changed");
    }
    // Unchecking every category and adding a shortcut and an ignore key gives every section
    // something to write, so an unreadable section that stays unchanged was really skipped by
    // Save.
    for (ListItem& row : dialog.lvScanItems) dialog.lvScanItems.UserCheck(row, false);
    AddShortcut(dialog, "C:\\Added");
    AddIgnoreKey(dialog, "HKCU\\Software\\Added");
    Save(dialog);
    if (c.unreadable != nullptr) {
      // The refusal is lifted only so the section can be dumped; it must equal the dump taken
      // before the dialog loaded.
      Refuse(c.unreadable, KeyRefusal{});
      EXPECT_EQ(Dump(c.unreadable), before) << "unchanged";
    }
    if (c.saved) c.saved();
  }
}

TEST_F(Options, BrowseFillsTheBoxAndOpenLogFolderExploresIt) {
  TfmOptions& dialog = Start();
  // A chosen folder fills the backup box, while an empty one, a cancelled chooser, leaves the log
  // box as it was; each chooser is captioned "Select folder".
  tree_.Shell().SetChosenFolder("E:\\Backups");
  dialog.btnBackupBrowse.Click();
  EXPECT_EQ(dialog.BackupFolder(), "E:\\Backups");
  tree_.Shell().SetChosenFolder("");
  dialog.btnLogBrowse.Click();
  EXPECT_EQ(dialog.edLogFolder.Text(), "C:\\Program Files\\Quorvane\\Log") << "chooser cancelled";
  EXPECT_EQ(tree_.Shell().ChooserCaptions(), (Names{"Select folder", "Select folder"}));
  EXPECT_FALSE(dialog.ShortcutListChanged || dialog.IgnoreListChanged());

  // The second click happens with an empty box and explores nothing, so only the first folder is
  // recorded.
  dialog.btnOpenLogFolder.Click();
  dialog.edLogFolder.UserSetText("");
  dialog.btnOpenLogFolder.Click();
  EXPECT_EQ(tree_.Shell().ExploredFolders(), Names{"C:\\Program Files\\Quorvane\\Log"});
}

TEST_F(Options, AltKeysActOnTheControlTheirAmpersandMarks) {
  TfmOptions& dialog = Start();
  // A label's key moves the focus to the box it belongs to instead of acting on the label itself.
  EXPECT_TRUE(dialog.DialogChar('b'));
  EXPECT_EQ(dialog.ActiveControl(), &dialog.edBackupFolder) << "a label gives the focus to its box";
  EXPECT_TRUE(dialog.DialogChar('A'));
  EXPECT_EQ(dialog.ActiveControl(), &dialog.cbStartup);

  // "&Log scanning" and "&Log folder": the focus moves between them, nothing toggles.
  EXPECT_TRUE(dialog.DialogChar('L'));
  EXPECT_EQ(dialog.ActiveControl(), &dialog.chkLogScanning);
  EXPECT_TRUE(dialog.DialogChar('L'));
  EXPECT_EQ(dialog.ActiveControl(), &dialog.edLogFolder);
  EXPECT_TRUE(dialog.DialogChar('L'));
  EXPECT_EQ(dialog.ActiveControl(), &dialog.chkLogScanning);
  EXPECT_TRUE(dialog.chkLogScanning.Checked());

  EXPECT_TRUE(dialog.DialogChar('O'));
  EXPECT_EQ(tree_.Shell().ExploredFolders().size(), 1u) << "&Open Log folder clicked";
  EXPECT_FALSE(dialog.DialogChar('D')) << " &Delete lies on a page not shown";

  // A tab's key selects that page and leaves the focus on the tab strip.
  EXPECT_TRUE(dialog.DialogChar('I'));
  EXPECT_EQ(dialog.pgOptions.ActivePage(), &dialog.tabIgnoreList);
  EXPECT_EQ(dialog.ActiveControl(), &dialog.pgOptions) << "the tab strip has the focus";
  // " &Save Settings" and "&Shortcut Settings" share S: no Save by chance,
  // the focus moves to the next of the two after the focused control.
  EXPECT_TRUE(dialog.DialogChar('S'));
  EXPECT_EQ(dialog.ActiveControl(), &dialog.btnSave);
  EXPECT_EQ(dialog.pgOptions.ActivePage(), &dialog.tabIgnoreList);
  // The second S reaches the Shortcut tab; the modal result stays None, so Save was never pressed
  // by these keys.
  EXPECT_TRUE(dialog.DialogChar('S'));
  EXPECT_EQ(dialog.pgOptions.ActivePage(), &dialog.tabShortcut);
  EXPECT_EQ(dialog.GetModalResult(), ModalResult::None);
  tree_.Shell().SetChosenFolder("C:\\ByKey");
  // On the General page A went to the Startup box; with the Shortcut page shown it presses Add,
  // which takes the queued chosen folder.
  EXPECT_TRUE(dialog.DialogChar('A')) << " &Add on the page now shown";
  EXPECT_EQ(Captions(dialog.lvShortcuts).back(), "C:\\ByKey");
}

TEST_F(Options, TheToolbarShowsTheDialogAndTheNextStartShowsWhatWasSaved) {
  PrepareSettings();
  auto window = CreateMainWindow(app_, "");
  ASSERT_NE(window->SettingsDialog(), nullptr);
  EXPECT_EQ(window->SettingsDialog()->OwnerForm(), window.get());
  // Runs once the toolbar opens the dialog modally: it switches to the Custom Scan page, unchecks
  // one category and saves.
  app_.QueueModal([](Form& form) {
    auto& dialog = static_cast<TfmOptions&>(form);
    dialog.pgOptions.UserSelect(1);
    dialog.lvScanItems.UserCheck(*dialog.lvScanItems.FindCaption("Windows Fonts"), false);
    dialog.btnSave.Click();
  });
  window->toolSettings.Click();
  // The dialog is the only modal form shown, and the main window keeps its active page while it is
  // open.
  EXPECT_EQ(app_.ModalForms(), Names{"fmOptions"});
  EXPECT_EQ(window->ActiveToolIndex(), 4);
  EXPECT_EQ(window->MainPage.ActivePage(), &window->tabRegScan) << "the page stays";
  // The open window's scan list keeps its marks; only a window created afterwards reads the saved
  // settings and shows one category fewer checked.
  EXPECT_TRUE(window->scan.lvScanRegItems.FindCaption("Windows Fonts")->Checked()) << "until the next start";

  auto next = CreateMainWindow(app_, "");
  EXPECT_FALSE(next->scan.lvScanRegItems.FindCaption("Windows Fonts")->Checked());
  EXPECT_EQ(CheckedCaptions(next->scan.lvScanRegItems).size(), RoutineList().size() - 1);
}

}  // namespace
}  // namespace qv

// The "&Ignore List" tab headless: its commands with their entry dialog,
// warnings and change flag, what Save makes of the store, and the entry
// dialog itself.
#include "app/options/IgnoreListPage.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/Startup.h"
#include "app/options/AddIgnoreItem.h"
#include "app/options/Options.h"
#include "platform/regfile/RegFile.h"
#include "platform/regfile/RegistryDump.h"
#include "platform/registry/uRegistry.h"
#include "scan/Routines.h"
#include "settings/SettingsKeys.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

// Two stored entries: HKCU\SOFTWARE\B switched off, HKLM\SOFTWARE\A on with
// two listed values. Keys enumerate sorted: B is row 0, A row 1.
constexpr const char* kTwoEntries = R"([HKEY_CURRENT_USER\Software\Quorvane\Ignore List\HKLM.SOFTWARE.A]
@="1"
"a1"=dword:00000001
"a2"=dword:00000000

[HKEY_CURRENT_USER\Software\Quorvane\Ignore List\HKCU.SOFTWARE.B]
@="0"
"b1"=dword:00000001
)";

// Rows as "+text" (checked) or "-text".
Names Rows(const ListView& list) {
  Names rows;
  for (const ListItem& row : list) rows.push_back((row.Checked() ? "+" : "-") + row.Caption());
  return rows;
}

// NoDialog queues no reply, and the case then expects no entry dialog to be shown at all.
enum class Reply { NoDialog, Cancel, Ok };

// Each test starts the program and its folder and prepares the settings; store entries are
// imported before Open, since a newly built settings dialog shows the stored rows at once.
class IgnoreListTab : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeProgram();
    tree_.AddFolder("C:\\Program Files\\Quorvane");
    PrepareSettings();
  }
  void TearDown() override { RegisterRoutines(RoutineTable{}); }

  void Import(const std::string& body) {
    ImportRegText(tree_.Registry(), "Windows Registry Editor Version 5.00\n\n" + body, "fixture.reg");
  }
  // Builds a new settings dialog on each call, replacing the last one, so the tab reloads from the
  // store; every dialog shares entry_, which keeps its text between showings.
  IgnoreListPage& Open() {
    dialog_ = std::make_unique<TfmOptions>(nullptr, entry_);
    return dialog_->ignoreList;
  }
  // The entry dialog's next showing: records its caption and the text its
  // box started with, then types text and presses OK or Cancel.
  void ReplyWith(Reply answer, const std::string& text = "") {
    if (answer == Reply::NoDialog) return;
    app_.QueueModal([this, answer, text](Form& form) {
      auto& entry = static_cast<TfmAddItem&>(form);
      shownCaption_ = entry.Caption();
      shownText_ = entry.edContent.Text();
      // The text is typed only after the caption and starting text are recorded, so shownText_
      // holds what the dialog offered, not the reply.
      entry.edContent.UserSetText(text);
      (answer == Reply::Ok ? entry.btnOK : entry.btnCancel).Click();
    });
  }
  std::string Stored(std::string_view entry) {
    return DumpRegistryTree(tree_.Registry(), RootKey::CurrentUser,
                            std::string(kIgnoreListKey).substr(1) + "\\" + std::string(entry));
  }
  // Subkey names of the ignore list key, or an empty list when that key cannot be opened.
  Names StoredEntries() {
    RegistryAccessor accessor(ReadAccess);
    Names names;
    if (accessor.Open(kIgnoreListKey, false)) accessor.SubkeyNames(names);
    return names;
  }
  // RunGuarded returns false when the click ends in an error shown to the user, as the failing
  // save below shows; here that fails the test.
  void Save() { ASSERT_TRUE(app_.RunGuarded([this] { dialog_->btnSave.Click(); })); }

  test::MappedTree tree_;
  HeadlessApplication app_;
  TfmAddItem entry_;
  std::unique_ptr<TfmOptions> dialog_;
  std::string shownCaption_;
  std::string shownText_;
};

TEST_F(IgnoreListTab, CommandsWithTheirEntryDialogWarningsAndChangeFlag) {
  // Rows as loaded from kTwoEntries: B unchecked first, A checked second, names shown with
  // backslashes and in upper case.
  const Names stored{"-HKCU\\SOFTWARE\\B", "+HKLM\\SOFTWARE\\A"};
  const Names storedA{"+a1", "-a2"};
  // The warning for a key that lacks a root word; a long root name such as HKEY_LOCAL_MACHINE
  // draws it too.
  const std::string noRoot = IgnoreListPage::NoRootWordText();
  const struct {
    const char* what;
    int key;    // the key row selected first (its values shown); -1: none
    int value;  // the value row selected then; -1: none
    const char* command;
    Reply answer;
    const char* typed;
    const char* caption;  // of the entry dialog
    const char* boxShown;  // the text its box showed; null: whatever it held last
    Names keys;
    Names values;
    std::string warning;
    bool changed;
  } cases[] = {
      {"add key, upper-cased", -1, -1, "Add new key", Reply::Ok, "hklm\\software\\foo",
       "Add registry key to ignore list", nullptr, {"-HKCU\\SOFTWARE\\B", "+HKLM\\SOFTWARE\\A", "+HKLM\\SOFTWARE\\FOO"},
       {}, "", true},
      {"add key, trailing backslash", -1, -1, "Add new key", Reply::Ok, "HKLM\\Software\\Foo\\\\",
       "Add registry key to ignore list", nullptr, {"-HKCU\\SOFTWARE\\B", "+HKLM\\SOFTWARE\\A", "+HKLM\\SOFTWARE\\FOO"},
       {}, "", true},
      {"add key cancelled", -1, -1, "Add new key", Reply::Cancel, "HKLM\\X", "Add registry key to ignore list",
       nullptr, stored, {}, "", false},
      {"add key without root word", -1, -1, "Add new key", Reply::Ok, "Software\\Foo",
       "Add registry key to ignore list", nullptr, stored, {}, noRoot, false},
      {"add key with a long root name", -1, -1, "Add new key", Reply::Ok, "HKEY_LOCAL_MACHINE\\Software",
       "Add registry key to ignore list", nullptr, stored, {}, noRoot, false},
      {"add key listed in another case", -1, -1, "Add new key", Reply::Ok, "hklm\\software\\a",
       "Add registry key to ignore list", nullptr, stored, {}, kKeyListedText, false},
      {"edit key, nothing selected", -1, -1, "Edit current key", Reply::NoDialog, "", "", "", stored, {}, "",
       false},
      {"edit key keeps the case typed", 0, -1, "Edit current key", Reply::Ok, "hkcu\\Software\\Bee",
       "Edit current key in the list", "HKCU\\SOFTWARE\\B", {"-hkcu\\Software\\Bee", "+HKLM\\SOFTWARE\\A"},
       {"+b1"}, "", true},
      {"edit key to another row's", 0, -1, "Edit current key", Reply::Ok, "HKLM\\software\\a",
       "Edit current key in the list", "HKCU\\SOFTWARE\\B", stored, {"+b1"}, kKeyListedText, false},
      {"edit key to its own in another case", 1, -1, "Edit current key", Reply::Ok, "hklm\\software\\a",
       "Edit current key in the list", "HKLM\\SOFTWARE\\A", {"-HKCU\\SOFTWARE\\B", "+hklm\\software\\a"},
       storedA, "", true},
      {"delete key, nothing selected", -1, -1, "Delete key", Reply::NoDialog, "", "", "", stored, {}, "", false},
      {"delete key", 0, -1, "Delete key", Reply::NoDialog, "", "", "", {"+HKLM\\SOFTWARE\\A"}, storedA, "",
       true},
      {"add value, no key selected", -1, -1, "Add new value", Reply::NoDialog, "", "", "", stored, {},
       kSelectKeyFirstText, false},
      {"add value cancelled", 1, -1, "Add new value", Reply::Cancel, "x", "Add registry value to ignore list",
       nullptr, stored, storedA, "", true},
      {"add value", 1, -1, "Add new value", Reply::Ok, "Tool", "Add registry value to ignore list", nullptr, stored,
       {"+a1", "-a2", "+Tool"}, "", true},
      {"add value listed in another case", 1, -1, "Add new value", Reply::Ok, "A1",
       "Add registry value to ignore list", nullptr, stored, storedA, kValueListedText, true},
      {"edit value", 1, 0, "Edit current value", Reply::Ok, "b1", "Edit current value in the list", "a1", stored,
       {"+b1", "-a2"}, "", true},
      {"edit value, nothing selected", 1, -1, "Edit current value", Reply::NoDialog, "", "", "", stored, storedA,
       "", false},
      {"delete value", 1, 0, "Delete value", Reply::NoDialog, "", "", "", stored, {"-a2"}, "", true},
  };
  // Imported once: each case opens a new dialog from the store and nothing is saved, so every case
  // starts from the same two entries.
  Import(kTwoEntries);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IgnoreListPage& page = Open();
    // Message boxes and the recorded caption and text are cleared per case, while the modal count
    // is kept as a baseline because the app's record of modal forms grows across cases.
    app_.ClearMessageBoxes();
    shownCaption_ = shownText_ = "";
    const std::size_t modal = app_.ModalForms().size();
    if (c.key >= 0) page.lvIgnoreKeys.UserSelect(c.key);
    if (c.value >= 0) page.lvIgnoreValues.UserSelect(c.value);
    ReplyWith(c.answer, c.typed);
    // Commands whose caption contains "value" sit on the values popup, the rest on the keys popup.
    PopupMenu& menu = std::string(c.command).find("value") != std::string::npos ? page.RegValuePopup : page.RegKeyPopup;
    menu.Click(c.command);
    // Exactly one entry dialog is shown unless the case expects none.
    EXPECT_EQ(app_.ModalForms().size() - modal, c.answer == Reply::NoDialog ? 0u : 1u);
    EXPECT_EQ(shownCaption_, c.caption);
    // Null skips the check, since the box then holds whatever an earlier case left in it.
    if (c.boxShown != nullptr) {
      EXPECT_EQ(shownText_, c.boxShown);
    }
    EXPECT_EQ(Rows(page.lvIgnoreKeys), c.keys);
    EXPECT_EQ(Rows(page.lvIgnoreValues), c.values);
    // An empty warning means no message box at all; otherwise exactly one box, of the warning
    // kind, with that text.
    if (c.warning.empty()) {
      EXPECT_TRUE(app_.MessageBoxes().empty());
    } else {
      ASSERT_EQ(app_.MessageBoxes().size(), 1u);
      EXPECT_EQ(app_.MessageBoxes()[0].text, c.warning);
      EXPECT_EQ(app_.MessageBoxes()[0].kind, MessageKind::Warning);
    }
    // The tab's Changed flag and the dialog's IgnoreListChanged must agree case by case.
    EXPECT_EQ(page.Changed, c.changed);
    EXPECT_EQ(dialog_->IgnoreListChanged(), c.changed);
  }
}

TEST_F(IgnoreListTab, DeletingTheOnlyKeyLeavesNothingSelected) {
  Import("[HKEY_CURRENT_USER\\Software\\Quorvane\\Ignore List\\HKLM.X]\n@=\"1\"\n\"v\"=dword:1\n");
  IgnoreListPage& page = Open();
  page.lvIgnoreKeys.UserSelect(0);
  EXPECT_EQ(Rows(page.lvIgnoreValues), Names{"+v"});
  // Deleting the only row leaves ItemIndex at -1 and empties the values list along with it.
  page.DeleteKey();
  EXPECT_EQ(page.lvIgnoreKeys.Count(), 0);
  EXPECT_EQ(page.lvIgnoreKeys.ItemIndex(), -1);
  EXPECT_EQ(page.lvIgnoreValues.Count(), 0) << "the values went with their key";
  // After saving, the store has no entries left.
  Save();
  EXPECT_TRUE(StoredEntries().empty());
}

TEST_F(IgnoreListTab, SavedEntriesAsTheStoreNamesThem) {
  IgnoreListPage& page = Open();
  // Added keys are upper-cased and stored with backslashes turned into dots: "hkcr\.txt" becomes
  // HKCR..TXT and "HKLM\Software\Off" becomes HKLM.SOFTWARE.OFF.
  for (const char* text : {"hkcr\\.txt", "HKLM\\Software\\Off"}) {
    ReplyWith(Reply::Ok, text);
    page.AddNewKey();
  }
  // Unchecks the second added row, so that entry is saved as switched off.
  page.lvIgnoreKeys.UserCheck(page.lvIgnoreKeys.Item(1), false);
  Save();
  EXPECT_EQ(StoredEntries(), (Names{"HKCR..TXT", "HKLM.SOFTWARE.OFF"}));
  EXPECT_EQ(Stored("HKCR..TXT"), "[]\n  @ 1 31000000\n") << "switched on: the text 1";
  RegistryAccessor off(ReadAccess);
  ASSERT_TRUE(off.Open(std::string(kIgnoreListKey) + "\\HKLM.SOFTWARE.OFF", false));
  // A switched-off entry's default value is not the text "1".
  EXPECT_NE(off.ReadText(""), "1");

  IgnoreListPage& again = Open();  // the next start
  // Reading names back turns every dot into a backslash, so HKCR..TXT returns as HKCR\\TXT.
  EXPECT_EQ(Rows(again.lvIgnoreKeys), (Names{"+HKCR\\\\TXT", "-HKLM\\SOFTWARE\\OFF"}));
}

TEST_F(IgnoreListTab, ValueListsStayWithTheirKeyAndTheOthersSurviveASave) {
  Import(kTwoEntries);
  Import("[HKEY_CURRENT_USER\\Software\\Quorvane\\Ignore List\\HKLM.SOFTWARE.C]\n@=\"1\"\n\"c1\"=dword:1\n");
  // C's entry is imported separately; the rows still come sorted as B, A, C.
  IgnoreListPage& page = Open();  // rows: B, A, C
  page.lvIgnoreKeys.Click();      // no row selected: nothing shown
  EXPECT_EQ(page.lvIgnoreValues.Count(), 0);
  page.lvIgnoreKeys.UserSelect(1);
  EXPECT_EQ(Rows(page.lvIgnoreValues), (Names{"+a1", "-a2"}));
  // Checks a2 while A's values are shown.
  page.lvIgnoreValues.UserCheck(page.lvIgnoreValues.Item(1), true);
  // The keyboard moves to B: the list follows, A keeps its edit.
  page.lvIgnoreKeys.UserSelect(0);
  // Moving to B shows B's values, while the tab keeps the change made to A.
  EXPECT_EQ(Rows(page.lvIgnoreValues), Names{"+b1"});
  // The value x is added to B, the key now selected.
  ReplyWith(Reply::Ok, "x");
  page.AddNewValue();
  page.lvIgnoreKeys.UserSelect(1);
  EXPECT_EQ(Rows(page.lvIgnoreValues), (Names{"+a1", "+a2"})) << "edits kept while another key was shown";
  // Deleting A moves the selection to C, whose values are then shown.
  page.DeleteKey();
  // With A deleted from row 1, C moves into row 1 and stays selected.
  EXPECT_EQ(page.lvIgnoreKeys.ItemIndex(), 1);
  EXPECT_EQ(Rows(page.lvIgnoreValues), Names{"+c1"});
  Save();
  // A is gone from the store, and B and C remain.
  EXPECT_EQ(StoredEntries(), (Names{"HKCU.SOFTWARE.B", "HKLM.SOFTWARE.C"}));
  // B is written with its listed value, the added x and its switched-off default text "0".
  RegistryAccessor b(ReadAccess);
  ASSERT_TRUE(b.Open(std::string(kIgnoreListKey) + "\\HKCU.SOFTWARE.B", false));
  EXPECT_TRUE(b.ReadFlag("b1"));
  EXPECT_TRUE(b.ReadFlag("x"));
  EXPECT_EQ(b.ReadText(""), "0");
  EXPECT_EQ(Stored("HKLM.SOFTWARE.C"), "[]\n  @ 1 31000000\n  \"c1\" 4 01000000\n") << "never edited: as stored";
}

TEST_F(IgnoreListTab, ARenamedKeyTakesItsValuesAlong) {
  Import(kTwoEntries);
  IgnoreListPage& page = Open();
  page.lvIgnoreKeys.UserSelect(1);
  ReplyWith(Reply::Ok, "HKLM\\SOFTWARE\\Renamed");
  page.EditCurrentKey();
  // Selecting B leaves A's values off screen at the save, yet the renamed entry still gets both of
  // them.
  page.lvIgnoreKeys.UserSelect(0);  // B's values were shown last, A's never edited
  Save();
  // The renamed entry keeps the case typed after the root: HKLM.SOFTWARE.Renamed.
  EXPECT_EQ(StoredEntries(), (Names{"HKCU.SOFTWARE.B", "HKLM.SOFTWARE.Renamed"}));
  EXPECT_EQ(Stored("HKLM.SOFTWARE.Renamed"), "[]\n  @ 1 31000000\n  \"a1\" 4 01000000\n  \"a2\" 4 00000000\n");
}

TEST_F(IgnoreListTab, ASaveThatCannotWriteLosesNoEntry) {
  Import(kTwoEntries);
  IgnoreListPage& page = Open();
  page.lvIgnoreKeys.UserSelect(0);
  // B is deleted and HKLM\New added, so this save has to both remove and create an entry.
  page.DeleteKey();
  ReplyWith(Reply::Ok, "HKLM\\New");
  page.AddNewKey();
  // No new subkey can be made under the list.
  ASSERT_TRUE(tree_.Registry().SetRefusal(RootKey::CurrentUser, std::string(kIgnoreListKey).substr(1),
                                          KeyRefusal{.denyWrite = true}));
  // With writing refused, the direct Save throws RegistryError.
  EXPECT_THROW(page.Save(), RegistryError);
  // Neither change reaches the store: B is still there and no entry for HKLM\New appears.
  EXPECT_EQ(StoredEntries(), (Names{"HKCU.SOFTWARE.B", "HKLM.SOFTWARE.A"})) << "the stale entry stays";
  EXPECT_TRUE(page.Changed) << "still unsaved";

  // As the user saves: the error is shown and the dialog stays open.
  app_.ClearMessageBoxes();
  // Through the Save button the error becomes one message box naming the entry upper-cased, and
  // the modal result stays None, so the dialog remains open.
  EXPECT_FALSE(app_.RunGuarded([this] { dialog_->btnSave.Click(); }));
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  EXPECT_EQ(app_.MessageBoxes()[0].text, "Failed to set data for 'HKLM\\NEW'");
  EXPECT_EQ(dialog_->GetModalResult(), ModalResult::None);
}

TEST_F(IgnoreListTab, TheEntryDialogWantsText) {
  // The entry dialog's hint and caption before any showing; each Execute later replaces the
  // caption with the one passed in.
  EXPECT_EQ(entry_.lblHint.Caption(), "Please full Registry Key (eg. HKLM\\Software\\Microsoft):");
  EXPECT_EQ(entry_.Caption(), "Add item to ignore list");
  EXPECT_EQ(entry_.Border(), BorderStyle::ToolWindow);
  EXPECT_EQ(entry_.Position(), FormPosition::OwnerCenter);
  // A value below 255 means the window is drawn partly transparent.
  EXPECT_LT(entry_.AlphaBlend(), 255);
  app_.QueueModal([](Form& form) {
    auto& entry = static_cast<TfmAddItem&>(form);
    EXPECT_FALSE(entry.btnOK.Enabled()) << "an empty box";
    entry.edContent.UserSetText("a");
    EXPECT_TRUE(entry.btnOK.Enabled());
    entry.edContent.UserSetText("");
    EXPECT_FALSE(entry.btnOK.Enabled());
    // Clicking a disabled OK, as Enter would, does not close the dialog.
    entry.btnOK.Click();  // Enter on a disabled OK
    EXPECT_EQ(entry.GetModalResult(), ModalResult::None);
    entry.edContent.UserSetText("kept");
    entry.btnCancel.Click();
  });
  // Execute returns false when the user cancels and takes its argument as the caption.
  EXPECT_FALSE(entry_.Execute("First"));
  EXPECT_EQ(entry_.Caption(), "First");
  app_.QueueModal([](Form& form) {
    auto& entry = static_cast<TfmAddItem&>(form);
    EXPECT_EQ(entry.edContent.Text(), "kept") << "the box keeps its text between showings";
    EXPECT_TRUE(entry.btnOK.Enabled());
    EXPECT_EQ(entry.ActiveControl(), &entry.edContent);
    // Pressing 'o' is handled by the dialog and is this showing's only action, which the Execute
    // below then reports as accepted with the kept text.
    EXPECT_TRUE(entry.DialogChar('o'));
  });
  EXPECT_TRUE(entry_.Execute("Second"));
  EXPECT_EQ(entry_.EnteredText(), "kept");
  // The entry dialog has no owner until a settings dialog is built with it; Open then makes that
  // dialog its owner.
  EXPECT_EQ(entry_.OwnerForm(), nullptr);
  Open();
  EXPECT_EQ(entry_.OwnerForm(), dialog_.get()) << "centred on the settings dialog";
}

}  // namespace
}  // namespace qv

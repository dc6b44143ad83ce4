// "Ignore this key" and "Ignore this value" on the findings list of the real
// main window with the program's routines: the entry the store gets, the rows
// that leave the list, and what the next scan still reports.
#include "app/FindingsIgnoreMenu.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/Startup.h"
#include "app/options/Options.h"
#include "platform/regfile/RegFile.h"
#include "platform/registry/uRegistry.h"
#include "scan/IgnoreList.h"
#include "settings/IgnoreStore.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kClsidA = "HKCR\\CLSID\\{6F1D3A52-0C2B-4E55-9A10-3D7C1B2E000A}\\InprocServer32";
constexpr const char* kClsidB = "HKCR\\CLSID\\{6F1D3A52-0C2B-4E55-9A10-3D7C1B2E000B}\\InprocServer32";
constexpr const char* kRun = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Two broken COM servers and two broken Run values.
constexpr const char* kMachine = R"([HKEY_CLASSES_ROOT\CLSID\{6F1D3A52-0C2B-4E55-9A10-3D7C1B2E000A}\InprocServer32]
@="C:\\Gone\\a.dll"

[HKEY_CLASSES_ROOT\CLSID\{6F1D3A52-0C2B-4E55-9A10-3D7C1B2E000B}\InprocServer32]
@="C:\\Gone\\b.dll"

[HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run]
"OldUpdater"="C:\\Gone\\updater.exe"
"OldTray"="C:\\Gone\\tray.exe"
)";

// Each test starts the program, adds its folder, imports the four broken entries into the mapped
// registry and builds a real main window, whose scan page and findings menu the helpers below
// drive.
class FindingsMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeProgram();
    tree_.AddFolder("C:\\Program Files\\Quorvane");
    // The import text needs the editor's header line before the key sections, so it is prepended
    // to kMachine here.
    ImportRegText(tree_.Registry(), std::string("Windows Registry Editor Version 5.00\n\n") + kMachine, "m.reg");
    PrepareSettings();
    window_ = CreateMainWindow(app_, "");
  }
  // Replaces the registered routines with an empty table after each test, so the next test's
  // registered routines come only from its own InitializeProgram.
  void TearDown() override { RegisterRoutines(RoutineTable{}); }

  ScanPage& Scan() { return window_->scan; }
  // Rows are read in list order, so a position in this vector is the row index that Select hands
  // to UserSelect.
  Names Locations() {
    Names locations;
    for (const ListItem& row : Scan().lvScanResult) locations.push_back(row.SubItem(kLocationSubItem));
    return locations;
  }
  bool Listed(const std::string& location) {
    const Names all = Locations();
    return std::find(all.begin(), all.end(), location) != all.end();
  }
  // Fails the test when the location is not listed; otherwise it selects that row as a user would,
  // and the findings menu then reads that selection.
  void Select(const std::string& location) {
    const Names all = Locations();
    const auto at = std::find(all.begin(), all.end(), location);
    ASSERT_NE(at, all.end()) << location;
    Scan().lvScanResult.UserSelect(static_cast<int>(at - all.begin()));
  }
  ListItem& Category(const std::string& name) { return *Scan().lvScanRegItems.FindCaption(name); }
  // Pops the menu first so its items reflect the current selection; a caption not found among the
  // items counts as disabled.
  bool Enabled(const char* command) {
    PopupMenu& menu = window_->findingsMenu.FindingsPopup;
    menu.Popup();
    for (const MenuItem& item : menu.Items())
      if (item.caption == command) return item.enabled;
    return false;
  }

  test::MappedTree tree_;
  HeadlessApplication app_;
  std::unique_ptr<TMainForm> window_;
};

TEST_F(FindingsMenu, AnIgnoredFindingLeavesTheListAndTheNextScanWhileItsNeighboursStay) {
  Scan().btnStartScanClick();
  ASSERT_TRUE(Listed(kClsidA) && Listed(kClsidB));
  ASSERT_TRUE(Listed(std::string(kRun) + "\\OldUpdater") && Listed(std::string(kRun) + "\\OldTray"));
  // The findings list carries the findings menu as its popup, so the clicks below act on the
  // list's selection.
  EXPECT_EQ(Scan().lvScanResult.Popup(), &window_->findingsMenu.FindingsPopup);
  // Both CLSID findings count under COM/ActiveX, so the errors column starts at 2 and drops to 1
  // once one of them is ignored.
  EXPECT_EQ(Category("COM/ActiveX").SubItem(kErrorsSubItem), "2");

  // Index -1 clears the selection, and with nothing selected the key command is disabled.
  Scan().lvScanResult.UserSelect(-1);
  EXPECT_FALSE(Enabled(kIgnoreThisKey)) << "no finding selected";

  Select(kClsidA);
  EXPECT_TRUE(Enabled(kIgnoreThisKey));
  // A key finding offers only the key command; the value command is checked on the Run value
  // below.
  EXPECT_FALSE(Enabled(kIgnoreThisValue)) << "a finding of a key";
  window_->findingsMenu.FindingsPopup.Click(kIgnoreThisKey);
  EXPECT_FALSE(Listed(kClsidA));
  EXPECT_TRUE(Listed(kClsidB));
  EXPECT_EQ(Category("COM/ActiveX").SubItem(kErrorsSubItem), "1");

  Select(std::string(kRun) + "\\OldUpdater");
  EXPECT_TRUE(Enabled(kIgnoreThisValue));
  window_->findingsMenu.FindingsPopup.Click(kIgnoreThisValue);
  EXPECT_FALSE(Listed(std::string(kRun) + "\\OldUpdater"));
  EXPECT_TRUE(Listed(std::string(kRun) + "\\OldTray"));

  // The store holds both as the editor writes them.
  EXPECT_TRUE(IsIgnoreEntryActive(IgnoreEntryName(kClsidA)));
  // Ignoring one value does not make the whole Run key an active entry: the store keeps that key's
  // entry with only OldUpdater listed and switched on.
  EXPECT_FALSE(IsIgnoreEntryActive(IgnoreEntryName(kRun))) << "only the value";
  EXPECT_EQ(ReadIgnoreValues(IgnoreEntryName(kRun)), (std::vector<IgnoreValue>{{"OldUpdater", true}}));

  // A fresh scan reads the store, so both ignored findings stay out while the sibling CLSID and
  // the other Run value are reported again.
  Scan().btnStartScanClick();
  EXPECT_FALSE(Listed(kClsidA));
  EXPECT_TRUE(Listed(kClsidB)) << "one CLSID ignored, not the category";
  EXPECT_FALSE(Listed(std::string(kRun) + "\\OldUpdater"));
  EXPECT_TRUE(Listed(std::string(kRun) + "\\OldTray"));
  EXPECT_EQ(Category("COM/ActiveX").SubItem(kStatusSubItem), "Done");
  EXPECT_EQ(Category("COM/ActiveX").SubItem(kErrorsSubItem), "1");

  // The editor shows the new entries.
  TfmOptions& dialog = *window_->SettingsDialog();
  // Reloads the settings dialog from the store, so its rows show what the two menu commands wrote.
  dialog.LoadSettings();
  Names keys;
  // Each row becomes "+caption" when checked and "-caption" when not, so the checkbox state is
  // compared together with the text.
  for (const ListItem& row : dialog.ignoreList.lvIgnoreKeys) keys.push_back((row.Checked() ? "+" : "-") + row.Caption());
  EXPECT_EQ(keys.size(), 2u);
  // The Run entry appears unchecked, matching the inactive key entry that only lists a value.
  EXPECT_NE(std::find(keys.begin(), keys.end(), "-" + IgnoreEntryLocation(IgnoreEntryName(kRun))), keys.end());
}

TEST_F(FindingsMenu, IgnoringEveryFindingDisablesRepair) {
  Scan().btnStartScanClick();
  ASSERT_TRUE(Scan().btnRepair.Enabled());
  // Each pass selects the first row and ignores its key; the loop ends only once the list is
  // empty, which needs every click to remove the selected row.
  while (Scan().lvScanResult.Count() > 0) {
    Scan().lvScanResult.UserSelect(0);
    window_->findingsMenu.FindingsPopup.Click(kIgnoreThisKey);
  }
  // With no findings left, the repair button is disabled.
  EXPECT_FALSE(Scan().btnRepair.Enabled());
}

TEST(FindingValues, TheRegistrySaysWhetherAFindingNamesAValue) {
  test::MappedTree tree;
  ImportRegText(tree.Registry(), R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Run]
"Tool"="x"

[HKEY_LOCAL_MACHINE\Software\Run\Both]
[HKEY_CURRENT_USER\Software\MuiCache]
"C:\\old.exe"="Old"
)", "f.reg");
  // "HKLM\Software\Run\Tool" names the value Tool of its parent key because Run holds a value of
  // that name; the MuiCache rows name a value only when their value text is an existing value name
  // of the location itself; a subkey, a missing name and an unknown root word name none.
  const struct {
    const char* location;
    const char* value;
    std::optional<FindingValue> expected;
  } cases[] = {
      {"HKLM\\Software\\Run\\Tool", "C:\\tool.exe", FindingValue{"HKLM\\Software\\Run", "Tool"}},
      {"HKLM\\Software\\Run\\Both", "", std::nullopt},  // a key
      {"HKLM\\Software\\Run\\Gone", "", std::nullopt},  // nothing there any more
      {"HKCU\\Software\\MuiCache", "C:\\old.exe", FindingValue{"HKCU\\Software\\MuiCache", "C:\\old.exe"}},
      {"HKCU\\Software\\MuiCache", "C:\\other.exe", std::nullopt},
      {"NOROOT\\Software", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<FindingValue> found = ValueOfFinding(c.location, c.value);
    // Presence is compared first and stops the test on a mismatch, so the fields below are read
    // only when both sides hold a value.
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.location;
    if (found) {
      EXPECT_EQ(found->keyLocation, c.expected->keyLocation);
      EXPECT_EQ(found->valueName, c.expected->valueName);
    }
  }
}

}  // namespace
}  // namespace qv

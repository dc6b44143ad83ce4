// The program's start on a mapped machine: the switches, the splash, the
// first run, and what the main window shows afterwards.
#include "app/Startup.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "platform/registry/uRegistry.h"
#include "scan/ScanText.h"
#include "tests/support/MappedTree.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

// Records which forms are shown.
class RecordingApplication : public HeadlessApplication {
 public:
  // Records the name before handing the form to the headless base, so the list keeps the order in
  // which forms were shown and each form is still shown.
  void ShowForm(Form& form) override {
    shown.push_back(form.Name());
    HeadlessApplication::ShowForm(form);
  }
  Names shown;
};

class StartupTest : public ::testing::Test {
 protected:
  // Each test starts from a freshly initialised program.
  void SetUp() override { InitializeProgram(); }
  // Registering an empty table clears the routines that InitializeProgram registered, so the next
  // test's RoutineList starts empty.
  void TearDown() override { RegisterRoutines(RoutineTable{}); }

  // Declared before app_, so the mapped machine is built before the application and destroyed
  // after it.
  test::MappedTree tree_;
  RecordingApplication app_;
};

// Only an exact, case-sensitive first parameter counts. "/Schedule" suppresses the splash.
// "/AutoStart" keeps the splash but leaves the main window unshown, and a later "/Schedule"
// changes nothing. Lower-case switches, or switches in second place, start the program as if no
// switch were given.
TEST_F(StartupTest, OnlyTheExactFirstParameterCounts) {
  struct Case {
    Names parameters;
    bool splash;
    bool mainShown;
  } cases[] = {
      {{}, true, true},
      {{"/Schedule"}, false, true},
      {{"/schedule"}, true, true},
      {{"/AutoStart", "/Schedule"}, true, false},
      {{"/autostart"}, true, true},
      {{"other", "/AutoStart"}, true, true},
  };
  for (const Case& c : cases) {
    // The recorder is shared by every case, so it is emptied before each run.
    app_.shown.clear();
    std::vector<std::chrono::milliseconds> waits;
    // The callback stands in for the real pause: it only records each requested duration, so the
    // test does not sleep.
    RunProgram(app_, c.parameters, [&](std::chrono::milliseconds ms) { waits.push_back(ms); });
    const std::string label = c.parameters.empty() ? "(none)" : c.parameters.front();
    EXPECT_EQ(std::count(app_.shown.begin(), app_.shown.end(), "fmSplashScreen"), c.splash ? 1 : 0)
        << label;
    EXPECT_EQ(std::count(app_.shown.begin(), app_.shown.end(), "MainForm"), c.mainShown ? 1 : 0)
        << label;
    // Whatever the switch, exactly one pause of 1000 ms is requested.
    EXPECT_EQ(waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)})
        << label << ": the wait happens with every switch";
  }
}

TEST_F(StartupTest, FirstRunWritesTheDefaultsBeforeTheWindowReadsThem) {
  // No settings key exists yet, so PrepareSettings takes the first-run path.
  EXPECT_FALSE(KeyExists(RootKey::CurrentUser, "\\Software\\Quorvane"));
  tree_.AddFolder("C:\\Program Files\\Quorvane");  // installed where the user may write
  PrepareSettings();
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open("\\Software\\Quorvane\\General", false));
  // The default backup folder is the install folder with "\Backup" appended.
  EXPECT_EQ(accessor.ReadText("Backup folder"), "C:\\Program Files\\Quorvane\\Backup");
  ASSERT_TRUE(accessor.Open("\\Software\\Quorvane\\Custom Scan", false));
  Names values;
  accessor.ValueNames(values);
  Names registered;
  for (TRoutine* routine : RoutineList()) registered.push_back(routine->CategoryName());
  // Custom Scan holds one value per registered routine, named by its category and listed in
  // RoutineList order.
  EXPECT_EQ(values, registered);
}

TEST_F(StartupTest, MainWindowAfterANormalStart) {
  PrepareSettings();
  auto window = CreateMainWindow(app_, "");
  EXPECT_EQ(app_.Title(), "Quorvane");
  EXPECT_EQ(window->Caption(), "Quorvane");
  EXPECT_EQ(window->ClientWidth(), 640);
  EXPECT_EQ(window->ClientHeight(), 417);
  EXPECT_EQ(window->trayIcon.Hint(), "Quorvane");
  EXPECT_TRUE(window->trayIcon.Visible());
  // Tabs are hidden, so pages change only through the toolbar.
  EXPECT_FALSE(window->MainPage.TabsVisible());
  EXPECT_EQ(window->MainPage.ActivePage(), &window->tabRegScan);
  EXPECT_EQ(window->ActiveToolIndex(), 0);
  Names captions;
  for (ToolButton* button : window->MainToolbar.Buttons()) {
    captions.push_back(button->Caption());
    // Only the active button (index 0) is drawn raised; every other button is flat.
    EXPECT_EQ(button->Flat(), button->Index() != 0) << button->Caption();
  }
  EXPECT_EQ(captions, (Names{"&Scan Registry", "Backup Registry", "&Restore Registry",
                             "&Optimize Performance      ", "User &Settings", "&Schedule Task", "About"}))
      << "the Optimize caption follows the stored flag, with its blanks";
  ScanPage& scan = window->scan;
  // One list row per registered routine.
  ASSERT_EQ(scan.lvScanRegItems.Count(), static_cast<int>(RoutineList().size()));
  for (ListItem& row : scan.lvScanRegItems) {
    EXPECT_TRUE(row.Checked()) << row.Caption();
    EXPECT_EQ(row.SubItem(kScanningSubItem), row.DataAs<TRoutine>()->Description());
    EXPECT_EQ(row.SubItem(kErrorsSubItem), "0");
    EXPECT_EQ(row.SubItem(kStatusSubItem), "");
  }
  EXPECT_TRUE(scan.btnStartScan.Enabled());
  EXPECT_FALSE(scan.btnStopScan.Enabled());
  EXPECT_FALSE(scan.btnRepair.Enabled());
  EXPECT_EQ(scan.btnCheckAll.Caption(), "UnCheck &All");
  // The test expects StopRequested to be set while no scan is running.
  EXPECT_TRUE(window->StopRequested);
  EXPECT_EQ(window->about.lblProductNameValue.Caption(), "Quorvane");
  EXPECT_EQ(window->about.lblBuildNumberValue.Caption(), "1.0");
  EXPECT_EQ(window->about.lnkSupport.Caption(), "Click Here For Support");
  // The mapped shell records the address instead of opening a browser.
  window->about.lnkWebsite.Click();
  EXPECT_EQ(tree_.Shell().OpenedAddresses(), std::vector<std::string>{"https://www.quorvane.example/"})
      << "a link label opens its target in the browser";
}

TEST_F(StartupTest, AutoStartRunsInTheTrayUntilTheIconIsClicked) {
  PrepareSettings();
  auto window = CreateMainWindow(app_, "/AutoStart");
  // With "/AutoStart", Run leaves the window hidden.
  app_.Run(*window);
  EXPECT_FALSE(window->Visible()) << "only the tray icon is in view";
  EXPECT_TRUE(window->trayIcon.Visible());
  window->trayIcon.Click();
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->MainPage.ActivePage(), &window->tabRegScan);
  // UserMinimize returns true when the window was sent to the tray rather than minimised.
  EXPECT_TRUE(window->UserMinimize()) << "minimising goes to the tray";
  EXPECT_FALSE(window->Visible());
  EXPECT_TRUE(window->trayIcon.Visible()) << "the icon stays while the program runs";
  window->trayIcon.Click();
  EXPECT_TRUE(window->Visible());
}

TEST_F(StartupTest, ToolbarButtonsSwitchPagesOrOnlyTheMark) {
  PrepareSettings();
  auto window = CreateMainWindow(app_, "");
  window->toolAboutClick();
  EXPECT_EQ(window->MainPage.ActivePage(), &window->tabAbout);
  // The Settings button moves only the active-button mark: the page stays on About, the mark goes
  // to index 4, and the flat states swap.
  window->toolSettingsClick();
  EXPECT_EQ(window->MainPage.ActivePage(), &window->tabAbout) << "the page stays";
  EXPECT_EQ(window->ActiveToolIndex(), 4);
  EXPECT_FALSE(window->toolSettings.Flat());
  EXPECT_TRUE(window->toolAbout.Flat());

  // The marker shows whether a later click rebuilds the list, because a rebuild would reset the
  // status column.
  window->scan.lvScanRegItems.Item(0).SetSubItem(kStatusSubItem, "marker");
  window->toolRegScanClick();
  EXPECT_EQ(window->MainPage.ActivePage(), &window->tabRegScan);
  EXPECT_EQ(window->scan.lvScanRegItems.Item(0).SubItem(kStatusSubItem), "marker")
      << "a second click does not rebuild the list";
}

}  // namespace
}  // namespace qv

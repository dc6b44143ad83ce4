// The offer to restart as administrator: shown only for a failure for want
// of rights while the program runs without elevation; accepting it asks for
// the restart on the page and ends this instance. The main window opens on
// the page a restart names.
#include "app/AdministratorRestart.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/Startup.h"
#include "checks/RoutineTable.h"
#include "platform/Platform.h"
#include "tests/support/MappedTree.h"
#include "tests/support/RecordingElevation.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Texts = std::vector<std::string>;

// Each case drives ShowFailureOfferingElevation with one combination, then checks the single
// message box, the recorded restart parameters and whether the instance ended.
TEST(AdministratorRestart, OfferedOnlyForMissingRightsWithoutElevation) {
  // The offer follows the failure text after two carriage returns.
  const std::string offer = std::string("\r\r") + kRestartAsAdministrator;
  struct Case {
    const char* name;
    bool rightsMissing;
    bool elevated;
    bool serviceInstalled;
    bool restartSucceeds;
    MessageAnswer answer;
    // Expected:
    bool offered;
    Texts restarts;
    bool ended;
  } cases[] = {
      {"rights missing, accepted", true, false, true, true, MessageAnswer::Yes, true, {"/Page=Backup"}, true},
      {"rights missing, declined", true, false, true, true, MessageAnswer::No, true, {}, false},
      {"consent refused: this instance goes on", true, false, true, false, MessageAnswer::Yes, true,
       {"/Page=Backup"}, false},
      {"already elevated", true, true, true, true, MessageAnswer::Yes, false, {}, false},
      {"another failure", false, false, true, true, MessageAnswer::Yes, false, {}, false},
      {"no elevation on this system", true, false, false, true, MessageAnswer::Yes, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessApplication app;
    app.SetTitle("Quorvane");
    test::RecordingElevation elevation;
    elevation.elevated = c.elevated;
    elevation.restartSucceeds = c.restartSucceeds;
    PlatformServices services = Platform::Services();
    // With no elevation service installed, no offer is made even for missing rights (the last
    // case).
    services.elevation = c.serviceInstalled ? &elevation : nullptr;
    ScopedPlatform platform(services);
    app.SetDefaultYesNo(c.answer);

    // The page "Backup" becomes the restart parameter "/Page=Backup".
    const bool restarted = ShowFailureOfferingElevation("It failed.", MessageKind::Warning, c.rightsMissing, "Backup");

    ASSERT_EQ(app.MessageBoxes().size(), 1u);
    const MessageBoxRecord& box = app.MessageBoxes()[0];
    EXPECT_EQ(box.text, c.offered ? "It failed." + offer : "It failed.");
    EXPECT_EQ(box.buttons, c.offered ? MessageButtons::YesNo : MessageButtons::Ok);
    EXPECT_EQ(box.kind, MessageKind::Warning);
    EXPECT_EQ(elevation.restarts, c.restarts);
    // A restart that is requested but refused still records its parameter, yet returns false and
    // leaves the instance running.
    EXPECT_EQ(restarted, c.ended);
    EXPECT_EQ(app.Terminated(), c.ended);
  }
}

// Only a Failed outcome on a row naming a machine-wide root counts. HKEY_CLASSES_ROOT counts as
// the machine's, while Stopped, unreached (nullopt) and the unchecked lowercase row do not.
TEST(AdministratorRestart, RunsCountOnlyFailuresOnMachineWideRows) {
  const std::vector<RunItem> items = {
      {"HKEY_CLASSES_ROOT", true}, {"HKEY_CURRENT_USER", true}, {"HKEY_LOCAL_MACHINE", true},
      {"hkey_local_machine", false}};
  struct Case {
    const char* name;
    std::vector<std::optional<EditorOutcome>> outcomes;
    bool machine;
  } cases[] = {
      {"all done", {EditorOutcome::Done, EditorOutcome::Done, EditorOutcome::Done, std::nullopt}, false},
      {"the user's root failed", {EditorOutcome::Done, EditorOutcome::Failed, EditorOutcome::Done, std::nullopt},
       false},
      {"the machine's root failed", {EditorOutcome::Done, EditorOutcome::Done, EditorOutcome::Failed, std::nullopt},
       true},
      {"the classes failed (they are the machine's)",
       {EditorOutcome::Failed, EditorOutcome::Done, EditorOutcome::Done, std::nullopt}, true},
      {"the machine's root stopped, not failed",
       {EditorOutcome::Done, EditorOutcome::Done, EditorOutcome::Stopped, std::nullopt}, false},
      {"the machine's root never reached", {EditorOutcome::Done, EditorOutcome::Done, std::nullopt, std::nullopt},
       false},
  };
  for (const Case& c : cases) {
    // The record holds one outcome slot per item, matched by position.
    RunRecord record(items.size());
    record.outcomes = c.outcomes;
    EXPECT_EQ(FailedOnMachineKey(items, record), c.machine) << c.name;
  }
  // Root names are matched ignoring letter case, as "Hkey_Classes_Root" shows.
  EXPECT_TRUE(NamesMachineKey("HKEY_LOCAL_MACHINE"));
  EXPECT_TRUE(NamesMachineKey("Hkey_Classes_Root"));
  EXPECT_FALSE(NamesMachineKey("HKEY_USERS"));
  EXPECT_FALSE(NamesMachineKey("Repair"));
}

class AdministratorRestartTest : public ::testing::Test {
 protected:
  AdministratorRestartTest() { app_.SetTitle("Quorvane"); }

  test::MappedTree tree_;
  test::RecordingElevation elevation_;
  // The lambda runs in the member initializer after elevation_ is constructed, because elevation_
  // is declared above; ScopedPlatform can then hold its address.
  ScopedPlatform platform_{[this] {
    PlatformServices services = Platform::Services();
    services.elevation = &elevation_;
    return services;
  }()};
  HeadlessApplication app_;
};

class MainWindowPageTest : public AdministratorRestartTest {
 protected:
  void SetUp() override {
    InitializeProgram();
    PrepareSettings();
  }
  // Registering an empty table drops the routines that InitializeProgram registered, so the next
  // test does not see them.
  void TearDown() override { RegisterRoutines(RoutineTable{}); }
};

TEST_F(MainWindowPageTest, OpensOnThePageARestartNames) {
  // Matching is case-sensitive: "/page=Backup" and an unknown page both open on Scan.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Scan"},          {"/Page=Backup", "Backup"},   {"/Page=Restore", "Restore"},
      {"/Page=About", "About"}, {"/Page=Nowhere", "Scan"}, {"/page=Backup", "Scan"},
  };
  for (const auto& [parameter, page] : cases) {
    auto window = CreateMainWindow(app_, parameter);
    EXPECT_EQ(window->ActivePageName(), page) << parameter;
  }
}

TEST_F(MainWindowPageTest, TheTweaksOfferARestartOnTheShownPage) {
  tree_.LoadReg(R"([HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control]
)");
  // A read-only Explorer key makes the tweak's write fail for want of rights.
  tree_.Registry().SetRefusal(RootKey::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer",
                              KeyRefusal::ReadOnly());
  auto window = CreateMainWindow(app_, "/Page=Restore");
  // Removes any boxes from window creation, so only the tweak's box is counted.
  app_.ClearMessageBoxes();
  // Yes accepts the offer to restart.
  app_.QueueAnswer(MessageAnswer::Yes);
  window->toolOptimizeClick();
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  EXPECT_NE(app_.MessageBoxes()[0].text.find(kRestartAsAdministrator), std::string::npos);
  // The restart names the page that was shown, not the one the tweaks belong to.
  EXPECT_EQ(elevation_.restarts, Texts{"/Page=Restore"});
  EXPECT_TRUE(app_.Terminated());
}

TEST_F(MainWindowPageTest, AMissingTweakKeyOffersNothing) {
  // Nothing of the tweaks' keys exists: the chain stops at the first, for no want of rights.
  auto window = CreateMainWindow(app_, "");
  app_.ClearMessageBoxes();
  window->toolOptimizeClick();
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  // Without the offer text the box has only Ok, and no restart is requested.
  EXPECT_EQ(app_.MessageBoxes()[0].text.find(kRestartAsAdministrator), std::string::npos);
  EXPECT_EQ(app_.MessageBoxes()[0].buttons, MessageButtons::Ok);
  EXPECT_TRUE(elevation_.restarts.empty());
}

}  // namespace
}  // namespace qv

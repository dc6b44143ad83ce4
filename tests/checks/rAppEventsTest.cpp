// Sound and AppEvents on a small sound-scheme tree and a mapped drive C:.
#include "checks/rAppEvents.h"

#include <gtest/gtest.h>

#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr RootKey HKCU = RootKey::CurrentUser;
const std::string kApps = "\\AppEvents\\Schemes\\Apps";
const std::string kLoc = "HKCU" + kApps + "\\";

Row Invalid(const std::string& location, const std::string& value) {
  return {"Sound and AppEvents", location, value, "Invalid path", "Low"};
}

// Event keys of application app, each with a .Current sound that is missing.
std::string MissingSounds(const std::string& app, std::initializer_list<const char*> events) {
  std::string reg;
  for (const char* event : events)
    reg += "[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\" + app + "\\" + event +
           "\\.Current]\n@=\"C:\\\\gone.wav\"\n\n";
  return reg;
}

class AppEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { bench_.Tree().AddFile("C:\\Windows\\Media\\present.wav"); }
  test::CheckFixture bench_;
  TRoutineAppEvents routine_;
};

TEST_F(AppEventsTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Sound and AppEvents");
  EXPECT_EQ(routine_.Description(), "Checks if everything is OK in your Windows Sound configurations");
}

// Only .Current and .Default are examined, in that order; empty and present
// sounds and bare names pass; environment references are expanded for the
// test and shown as read.
TEST_F(AppEventsTest, ReportsCurrentAndDefaultSchemeKeysWhoseSoundIsMissing) {
  bench_.LoadReg(R"([HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\EnvMissing\.Current]
@=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,5c,\
  00,6c,00,6f,00,73,00,74,00,2e,00,77,00,61,00,76,00,00,00

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemAsterisk\.Current]
@="C:\\Windows\\Media\\gone.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemAsterisk\.Default]
@="C:\\Windows\\Media\\gone.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemAsterisk\.None]
@="C:\\Windows\\Media\\gone.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemAsterisk\MyScheme]
@="C:\\Windows\\Media\\gone.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemExclamation\.Current]
@=""

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemExclamation\.Default]
@="%SystemRoot%\\Media\\present.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\EmptyApp]

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\Explorer\Navigating\.Current]
@="bare.wav"
)");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Invalid(kLoc + ".Default\\EnvMissing\\.Current", "%SystemRoot%\\lost.wav"),
                  Invalid(kLoc + ".Default\\SystemAsterisk\\.Current", "C:\\Windows\\Media\\gone.wav"),
                  Invalid(kLoc + ".Default\\SystemAsterisk\\.Default", "C:\\Windows\\Media\\gone.wav")}));
  EXPECT_EQ(bench_.Errors(), "3");
  EXPECT_EQ(bench_.Status(), "Done");
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc + "Explorer\\Navigating\\.Default");
}

// An entry below the Apps key does not skip the walk: it leaves out the
// findings below it, and the other events are still reported.
TEST_F(AppEventsTest, AnEntryForOneEventLeavesOutThatEventOnly) {
  bench_.LoadReg(MissingSounds("App", {"Event", "Other"}));
  bench_.Ignore("hkcu\\appevents\\schemes\\apps\\app\\event");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid(kLoc + "App\\Other\\.Current", "C:\\gone.wav")}));
  EXPECT_EQ(bench_.Status(), "Done");
}

// The stop flag is tested once per application: the events of the current
// application are all examined first.
TEST_F(AppEventsTest, StopEndsTheWalkAfterTheCurrentApplication) {
  bench_.LoadReg(MissingSounds("App1", {"E1", "E2", "E3"}) + MissingSounds("App2", {"E1"}));
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid(kLoc + "App1\\E1\\.Current", "C:\\gone.wav"),
                                           Invalid(kLoc + "App1\\E2\\.Current", "C:\\gone.wav"),
                                           Invalid(kLoc + "App1\\E3\\.Current", "C:\\gone.wav")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// Pumps per application: .Current reported (1), after the event (2), after
// the application (3). An application without events still tests the flag;
// one that cannot be opened does not.
TEST(AppEventsStop, ApplicationsWithoutEventsTestTheStopFlagUnreadableOnesDoNot) {
  const struct {
    const char* between;
    bool refused;
    std::size_t findings;
  } cases[] = {{"A-NoEvents", false, 1}, {"A-Locked", true, 2}};
  for (const auto& c : cases) {
    test::CheckFixture bench;
    bench.LoadReg(MissingSounds("1-First", {"E"}) + "[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\" +
                  c.between + "]\n\n" + MissingSounds("B-Last", {"E"}));
    if (c.refused) {
      ASSERT_TRUE(bench.Registry().SetRefusal(HKCU, kApps + "\\" + c.between, KeyRefusal::Unreadable()));
    }
    bench.StopAtPump(3);
    TRoutineAppEvents routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.Findings().size(), c.findings) << c.between;
    EXPECT_EQ(bench.Status(), "Ignored") << c.between;
  }
}

TEST_F(AppEventsTest, FixDeletesTheSchemeKeyOnly) {
  bench_.LoadReg(R"([HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemAsterisk\.Current]
@="C:\\gone.wav"

[HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\SystemAsterisk\.Default]
@="C:\\Windows\\Media\\present.wav"
)");
  bench_.Scan(routine_);
  ASSERT_EQ(bench_.Findings().size(), 1u);
  bench_.Fix(0);
  EXPECT_FALSE(bench_.KeyExists(HKCU, kApps + "\\.Default\\SystemAsterisk\\.Current"));
  EXPECT_TRUE(bench_.KeyExists(HKCU, kApps + "\\.Default\\SystemAsterisk\\.Default"));
}

TEST_F(AppEventsTest, ASoundOfAnotherTypeEndsTheScanLongTextsAreJudged) {
  const std::string longPath = "C:\\" + std::string(40000, 's') + ".wav";
  bench_.LoadReg("[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\A\\E\\.Current]\n@=\"C:\\\\" +
                 std::string(40000, 's') + ".wav\"\n\n"
                 "[HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\B\\E\\.Current]\n@=dword:00000001\n\n" +
                 MissingSounds("C", {"E"}));
  EXPECT_EQ(bench_.ScanError(routine_), "Invalid data type for ''");
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Invalid(kLoc + "A\\E\\.Current", longPath)}));
  EXPECT_EQ(bench_.CurrentlyScanning(), kLoc + "B\\E\\.Current");
}

}  // namespace
}  // namespace qv

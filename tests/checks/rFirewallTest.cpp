/*
 * Tests the check that reads one text value per firewall rule and reports every App= program that
 * is missing from the mapped file tree. Three rules keys are walked: CurrentControlSet,
 * ControlSet001 and ControlSet002. Each test loads .reg text into a CheckFixture, runs a scan, and
 * compares the finding rows, the error counter, the status and the item shown last. Repair tests
 * scan first and then delete findings by their index, so they depend on the enumeration order
 * shown in the Firewall fixture. Stop tests show that each key judges its first rule before it
 * looks at the stop flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rFirewall.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The three rules keys, in the order their findings appear: the current control set first, then
// 001, then 002.
constexpr const char* kRules = "\\System\\CurrentControlSet\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules";
constexpr const char* kRules001 = "\\System\\ControlSet001\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules";
constexpr const char* kRules002 = "\\System\\ControlSet002\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules";

// The location column is "HKLM", then the key path, then a backslash, then the rule's value name.
// With an empty rule it gives the key prefix that the ignore test matches with starts_with.
std::string RuleLocation(const char* keyPath, const std::string& rule) {
  return std::string("HKLM") + keyPath + "\\" + rule;
}
// The program column holds the App text as it was read. For {ExpandGone} it is the unexpanded
// %ProgramFiles% form.
std::vector<std::string> Bad(const char* keyPath, const std::string& rule, const std::string& program) {
  return {"Firewall settings", RuleLocation(keyPath, rule), program, "Invalid path", "High"};
}

// This is the only program on the mapped drive, so any other App path counts as missing.
void AddPrograms(test::CheckFixture& bench) { bench.Tree().AddFile("C:\\Program Files\\App\\app.exe"); }

TEST(FirewallCases, TestsEveryAppFieldOfEveryRule) {
  test::CheckFixture bench;
  AddPrograms(bench);
  // The rule has 500 RA4 fields (about 6,500 characters) before its App field. This shows the App
  // field is still found after a long run of other fields.
  std::string manyFields = "v2.10";
  for (int i = 0; i < 500; ++i) manyFields += "|RA4=10.0.0." + std::to_string(i % 250);
  manyFields += "|App=C:\\Old\\many.exe|Name=Many|";
  // Traced outcomes: {Present} and {Expand} exist after expansion. {NoApp}, {Word} (a bare name),
  // {Empty} (an empty App=) and {Blank} (empty data) pass. In {Case}, only a field that begins
  // exactly with "App=" is judged, so none is. {Two} reports each of its missing fields, and its
  // existing middle field passes.
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"{Present}"="v2.10|Action=Allow|Active=TRUE|Dir=In|Protocol=6|App=C:\\Program Files\\App\\app.exe|Name=App|"
"{Gone}"="v2.10|Action=Allow|Dir=In|App=C:\\Old\\gone.exe|Name=Gone|"
"{NoApp}"="v2.10|Action=Block|Dir=Out|Name=No program|"
"{Case}"="v2.10|app=C:\\Old\\lower.exe|APP=C:\\Old\\upper.exe| App=C:\\Old\\blank.exe|Application=x|"
"{Two}"="v2.10|App=C:\\Old\\one.exe|App=C:\\Program Files\\App\\app.exe|App=C:\\Old\\two.exe|"
"{Expand}"="v2.10|App=%ProgramFiles%\\App\\app.exe|"
"{ExpandGone}"="v2.10|App=%ProgramFiles%\\Gone\\x.exe|"
"{Word}"="v2.10|App=System|"
"{Empty}"="v2.10||||App=|Name=Empty App field|"
"{Blank}"=""
"{Many}"="MANY"
)");
  // This replaces the "MANY" placeholder of the .reg text with the long rule, written straight
  // into the existing rules key.
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  ASSERT_TRUE(accessor.Open(kRules, false));
  accessor.WriteText("{Many}", manyFields);
  TRoutineFirewall routine;
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(),
            (Rows{Bad(kRules, "{Gone}", "C:\\Old\\gone.exe"), Bad(kRules, "{Two}", "C:\\Old\\one.exe"),
                  Bad(kRules, "{Two}", "C:\\Old\\two.exe"), Bad(kRules, "{ExpandGone}", "%ProgramFiles%\\Gone\\x.exe"),
                  Bad(kRules, "{Many}", "C:\\Old\\many.exe")}));
  // Every finding points back at the routine object that produced it, which is how a repair is
  // routed to it.
  for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  EXPECT_EQ(bench.Errors(), "5");
  EXPECT_EQ(bench.Status(), "Done");
  // The item shown last is the final rule enumerated, {Many}, not the last rule that was reported.
  EXPECT_EQ(bench.CurrentlyScanning(), RuleLocation(kRules, "{Many}"));
}

TEST(FirewallCases, RulesThatAreNotTextEndTheScan) {
  struct KindCase {
    const char* data;
    const char* error;
  };
  // Dword, binary and multi-string data each end the scan with an error that names the offending
  // value.
  const KindCase cases[] = {
      {"dword:00000001", "Invalid data type for '{Odd}'"},
      {"hex:41,00,70,00", "Invalid data type for '{Odd}'"},
      {"hex(7):41,00,00,00,00,00", "Invalid data type for '{Odd}'"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.data);
    test::CheckFixture bench;
    bench.LoadReg(std::string(R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"{A}"="v2.10|App=C:\\Old\\a.exe|"
"{Odd}"=)") + c.data + R"(
"{Z}"="v2.10|App=C:\\Old\\z.exe|"
)");
    TRoutineFirewall routine;
    EXPECT_EQ(bench.ScanError(routine), c.error);
    // {A}, judged before {Odd}, keeps its finding, and {Z} after it is never judged. The ASSERT
    // guards the [0] index below.
    ASSERT_EQ(bench.Findings().size(), 1u);
    EXPECT_EQ(bench.Findings()[0].location, RuleLocation(kRules, "{A}"));
  }
}

// A full scan gives eight findings, with these indexes: CurrentControlSet {A},{B},{C} at 0–2, then
// 001 {A} 3, {D} 4, Rule\With\Backslashes 5, then 002 {F} 6, {G} 7. {Ok} in 001 exists and is not
// reported.
class Firewall : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrograms(bench);
    bench.LoadReg(R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"{A}"="v2.10|App=C:\\Old\\a.exe|"
"{B}"="v2.10|App=C:\\Old\\b.exe|"
"{C}"="v2.10|App=C:\\Old\\c.exe|"
[HKEY_LOCAL_MACHINE\System\ControlSet001\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"{A}"="v2.10|App=C:\\Old\\a.exe|"
"{D}"="v2.10|App=C:\\Old\\d.exe|"
"Rule\\With\\Backslashes"="v2.10|App=C:\\Old\\e.exe|"
"{Ok}"="v2.10|App=C:\\Program Files\\App\\app.exe|"
[HKEY_LOCAL_MACHINE\System\ControlSet002\services\SharedAccess\Parameters\FirewallPolicy\FirewallRules]
"{F}"="v2.10|App=C:\\Old\\f.exe|"
"{G}"="v2.10|App=C:\\Old\\g.exe|"
)");
  }
  // This returns only the location column, in report order.
  std::vector<std::string> Reported() {
    std::vector<std::string> locations;
    for (const Finding& finding : bench.Findings()) locations.push_back(finding.location);
    return locations;
  }
  test::CheckFixture bench;
  TRoutineFirewall routine;
};

// A stop set during the first pump is seen after {B}, ending that key's walk. 001 and 002 are
// still opened, and each reports its first rule before the flag ends it.
TEST_F(Firewall, AStopEndsItsKeyButEachLaterKeyStillTestsItsFirstRule) {
  bench.StopAtPump(1);
  bench.Scan(routine);
  EXPECT_EQ(Reported(), (std::vector<std::string>{RuleLocation(kRules, "{A}"), RuleLocation(kRules, "{B}"),
                                                  RuleLocation(kRules001, "{A}"), RuleLocation(kRules002, "{F}")}));
  EXPECT_EQ(bench.Status(), "Ignored");
}

// With the flag set from the start, only the first rule of each of the three keys is judged.
TEST_F(Firewall, AStopBeforeTheScanStillTestsTheFirstRuleOfEachKey) {
  bench.StopBeforeScan();
  bench.Scan(routine);
  EXPECT_EQ(Reported(), (std::vector<std::string>{RuleLocation(kRules, "{A}"), RuleLocation(kRules001, "{A}"),
                                                  RuleLocation(kRules002, "{F}")}));
  EXPECT_EQ(bench.Status(), "Ignored");
}

// The rules keys are walked whatever the list says; an entry leaves out the
// findings at or below it.
TEST_F(Firewall, TheStartKeysAreNotAskedAboutEntriesLeaveOutTheirFindingsOnly) {
  // Unlike an App Paths start key, this entry does not skip the walk or set "Ignored". It only
  // drops the three CurrentControlSet findings, leaving the five from 001 and 002.
  bench.Ignore("HKLM\\System\\CurrentControlSet\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules");
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 5u) << "those of the other control sets";
  for (const Finding& finding : bench.Findings())
    EXPECT_FALSE(finding.location.starts_with(RuleLocation(kRules, ""))) << finding.location;
  EXPECT_EQ(bench.Errors(), "5");
  EXPECT_EQ(bench.Status(), "Done");
}

// Index 3 is ControlSet001's {A}. Deleting it leaves the same-named rule in CurrentControlSet and
// its sibling rules in place.
TEST_F(Firewall, RepairDeletesTheRuleFromItsOwnControlSetOnly) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings()[3].location, RuleLocation(kRules001, "{A}"));
  bench.Fix(3);
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kRules001, "{A}"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRules, "{A}"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRules001, "{D}"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRules001, "{Ok}"));
}

// The backslashed name is deleted as the one value it is. No subkey "Rule" is looked up or
// created.
TEST_F(Firewall, RepairFindsARuleNameThatHoldsBackslashes) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings()[5].location, RuleLocation(kRules001, "Rule\\With\\Backslashes"));
  bench.Fix(5);
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kRules001, "Rule\\With\\Backslashes"));
  EXPECT_FALSE(bench.KeyExists(RootKey::LocalMachine, std::string(kRules001) + "\\Rule"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRules001, "{D}"));
}

// Rewriting {G} with two missing programs gives nine findings, with 7 and 8 both pointing at {G}.
// The second repair finds the value gone and must not raise an error.
TEST_F(Firewall, RepairOfARuleWithTwoMissingProgramsDeletesItOnce) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  ASSERT_TRUE(accessor.Open(kRules002, false));
  accessor.WriteText("{G}", "v2.10|App=C:\\Old\\g1.exe|App=C:\\Old\\g2.exe|");
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 9u);
  bench.Fix(7);
  bench.Fix(8);  // the rule is gone already: no error
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kRules002, "{G}"));
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kRules002, "{F}"));
}

// The finding added by hand uses this routine's category and the next error count, but its
// location is under ControlSet003, which the routine never walks. The repair must leave that value
// alone.
TEST_F(Firewall, RepairLeavesALocationOutsideTheRulesKeysAlone) {
  bench.Scan(routine);
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  ASSERT_TRUE(accessor.Open("\\System\\ControlSet003\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules", true));
  accessor.WriteText("{X}", "v2.10|App=C:\\Old\\x.exe|");
  // A finding of this routine whose location is not one of its keys.
  std::int32_t count = routine.ErrorCount;
  bench.Form().AddFinding(routine.CategoryName(),
                          "HKLM\\System\\ControlSet003\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules\\{X}",
                          "C:\\Old\\x.exe", "Invalid path", "High", count, bench.ScanRow());
  bench.Fix(static_cast<int>(bench.Findings().size()) - 1);
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine,
                                "\\System\\ControlSet003\\services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
                                "{X}"));
}

// A rules key that is refused on open yields no findings. The keys before and after it are still
// walked in full.
TEST_F(Firewall, ARulesKeyThatCannotBeOpenedIsSkipped) {
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, kRules001,
                                          KeyRefusal::Unreadable()));
  bench.Scan(routine);
  EXPECT_EQ(Reported(), (std::vector<std::string>{RuleLocation(kRules, "{A}"), RuleLocation(kRules, "{B}"),
                                                  RuleLocation(kRules, "{C}"), RuleLocation(kRules002, "{F}"),
                                                  RuleLocation(kRules002, "{G}")}));
}

}  // namespace
}  // namespace qv

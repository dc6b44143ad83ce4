/*
 * Tests the TRoutineSoftware check through test::CheckFixture, which loads registry text, runs a
 * scan and exposes the finding rows, the Errors, Status and CurrentlyScanning columns and the
 * repair of one chosen finding. The check reports each top-level key under HKLM\Software and
 * HKCU\Software whose whole tree holds no data, and each child of their Wow6432Node keys treated
 * the same way. An empty default string or an empty binary value counts as no data, while a zero
 * dword counts as data. A key that cannot be read anywhere in the tree keeps its candidate off the
 * list, as does a key the repair guard would refuse to delete.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rSoftware.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds the expected row for one finding: the routine name, the location, an empty value column,
// the "Empty key" reason and "High" severity.
std::vector<std::string> Empty(const std::string& location) {
  return {"Obsolete Software", location, "", "Empty key", "High"};
}

// HKEY_CLASSES_ROOT is HKLM\Software\Classes: a candidate like any other.
constexpr const char* kSoftwareTrees = R"(
[HKEY_CLASSES_ROOT\.txt]
@="txtfile"
[HKEY_LOCAL_MACHINE\Software\Data Vendor\Product\1.0\Deep\Empty]
[HKEY_LOCAL_MACHINE\Software\Data Vendor\Product\1.0]
"Path"="C:\\Program Files\\Product"
[HKEY_LOCAL_MACHINE\Software\Default Only]
@=""
[HKEY_LOCAL_MACHINE\Software\Dword Zero]
@=dword:00000000
[HKEY_LOCAL_MACHINE\Software\Empty Binary\Sub]
@=hex:
[HKEY_LOCAL_MACHINE\Software\Empty Vendor\Product\1.0\Settings]
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Old32\Sub]
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Used32]
"Version"=dword:00000001
[HKEY_CURRENT_USER\Software\Vendor\Empty]
[HKEY_CURRENT_USER\Software\Wow6432Node\Empty32]
)";

// Each test gets a fresh fixture with kSoftwareTrees loaded, so the scan yields HKLM Default Only,
// Empty Binary, Empty Vendor and Wow6432Node\Old32, then HKCU Vendor and Wow6432Node\Empty32; the
// repair tests index into that list.
class Software : public ::testing::Test {
 protected:
  void SetUp() override { bench.LoadReg(kSoftwareTrees); }
  test::CheckFixture bench;
  TRoutineSoftware routine;
};

// Data Vendor stays off because its 1.0 key holds Path, Dword Zero because a zero dword is data,
// Used32 because of its Version value, and HKLM\Software\Classes because .txt has a default value.
TEST_F(Software, ReportsTopLevelKeysWhoseWholeTreeHoldsNoData) {
  bench.Scan(routine);
  // An empty user Wow6432Node is a candidate of the user's \Software, but a
  // walked key whose deletion the repair refuses: not listed.
  EXPECT_EQ(bench.FindingColumns(),
            (Rows{Empty("HKLM\\Software\\Default Only"), Empty("HKLM\\Software\\Empty Binary"),
                  Empty("HKLM\\Software\\Empty Vendor"), Empty("HKLM\\Software\\Wow6432Node\\Old32"),
                  Empty("HKCU\\Software\\Vendor"), Empty("HKCU\\Software\\Wow6432Node\\Empty32")}));
  // Each finding must point back to the routine instance that produced it.
  for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  EXPECT_EQ(bench.Errors(), "6");
  EXPECT_EQ(bench.Status(), "Done");
  // CurrentlyScanning is left on the last candidate walked, the HKCU Wow6432Node child.
  EXPECT_EQ(bench.CurrentlyScanning(), "HKCU\\Software\\Wow6432Node\\Empty32");
}

// The start keys are walked whatever the list says; an entry leaves out
// the findings at or below it.
TEST_F(Software, NeitherStopNorMessagePumpTakesPartAndEntriesLeaveOutTheirFindingsOnly) {
  // The entry is written in upper case yet still covers HKLM\Software, so it matches whatever the
  // letter case. Both stops are armed to show that the check ignores them.
  bench.Ignore("HKLM\\SOFTWARE");
  bench.StopBeforeScan();
  bench.StopAtPump(1);
  const int pumpsBefore = bench.App().ProcessMessagesCount();
  bench.Scan(routine);
  // Those under HKCU are left; the ignore entry itself holds data, so
  // HKCU\Software\Quorvane is not empty.
  ASSERT_EQ(bench.Findings().size(), 2u);
  for (const Finding& finding : bench.Findings()) EXPECT_TRUE(finding.location.starts_with("HKCU\\")) << finding.location;
  EXPECT_EQ(bench.Status(), "Done");
  // An unchanged pump count shows that the scan never pumped messages, so StopAtPump(1) had no
  // pump to act on.
  EXPECT_EQ(bench.App().ProcessMessagesCount(), pumpsBefore);
}

TEST_F(Software, AKeyOfTheTreeThatCannotBeReadKeepsItsCandidateOffTheList) {
  // Refusing a key deep in Empty Vendor hides Empty Vendor, and refusing the candidate
  // HKCU\Software\Vendor itself hides it too; the other four rows are unchanged.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, "\\Software\\Empty Vendor\\Product\\1.0",
                                          KeyRefusal::Unreadable()));
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::CurrentUser, "\\Software\\Vendor",
                                          KeyRefusal::Unreadable()));
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(finding.location);
  EXPECT_EQ(reported, (std::vector<std::string>{"HKLM\\Software\\Default Only", "HKLM\\Software\\Empty Binary",
                                                "HKLM\\Software\\Wow6432Node\\Old32",
                                                "HKCU\\Software\\Wow6432Node\\Empty32"}));
}

// Empty top-level keys whose deletion the repair guard refuses (the classes
// of a registry without any, a key the checks walk or one above it) are not
// listed; an empty vendor key beside them still is.
TEST(SoftwareGuard, KeysTheRepairWouldBeRefusedAreNotListed) {
  // Each case runs in its own fixture on a registry holding only its one key, so no case sees
  // another's tree.
  const struct {
    const char* name;
    const char* reg;
    Rows findings;
  } cases[] = {
      {"a registry without classes", "[HKEY_LOCAL_MACHINE\\Software\\Classes]\n", {}},
      {"the user's 32-bit software key", "[HKEY_CURRENT_USER\\Software\\Wow6432Node]\n", {}},
      {"a key above walked keys",
       "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts]\n", {}},
      {"an empty vendor", "[HKEY_LOCAL_MACHINE\\Software\\Gone Vendor\\Product]\n",
       {Empty("HKLM\\Software\\Gone Vendor")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CheckFixture bench;
    bench.LoadReg(c.reg);
    TRoutineSoftware routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.FindingColumns(), c.findings);
    // Errors must equal the row count: "0" for the three guarded keys, "1" for Gone Vendor.
    EXPECT_EQ(bench.Errors(), std::to_string(c.findings.size()));
  }
}

TEST_F(Software, DeepAndWideTrees) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  std::string deepEmpty = "\\Software\\Deep Empty";
  std::string deepData = "\\Software\\Deep Data";
  // Builds two 300-level chains, one holding a text value at its bottom, plus 2000 empty siblings
  // under Wide. Deep Empty and Wide must be reported and Deep Data must not.
  for (int level = 0; level < 300; ++level) {
    deepEmpty += "\\L" + std::to_string(level);
    deepData += "\\L" + std::to_string(level);
  }
  // Passing true lets Open create the missing path. WriteText then writes into the key Open
  // reached last, the bottom of Deep Data.
  ASSERT_TRUE(accessor.Open(deepEmpty, true));
  ASSERT_TRUE(accessor.Open(deepData, true));
  accessor.WriteText("Bottom", "data");
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(accessor.Open("\\Software\\Wide\\K" + std::to_string(i), true));
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings())
    if (finding.location.starts_with("HKCU")) reported.push_back(finding.location);
  EXPECT_EQ(reported, (std::vector<std::string>{"HKCU\\Software\\Deep Empty", "HKCU\\Software\\Vendor",
                                                "HKCU\\Software\\Wide",
                                                "HKCU\\Software\\Wow6432Node\\Empty32"}));
}

TEST_F(Software, RepairRemovesTheWholeTopLevelKey) {
  bench.Scan(routine);
  // The assert pins index 2 to Empty Vendor before Fix deletes anything.
  ASSERT_EQ(bench.Findings()[2].location, "HKLM\\Software\\Empty Vendor");
  bench.Fix(2);
  EXPECT_FALSE(bench.KeyExists(RootKey::LocalMachine, "\\Software\\Empty Vendor"));
  // Only the chosen finding is repaired: an empty key deep under Data Vendor and the separately
  // reported Default Only both survive.
  EXPECT_TRUE(bench.KeyExists(RootKey::LocalMachine, "\\Software\\Data Vendor\\Product\\1.0\\Deep\\Empty"));
  EXPECT_TRUE(bench.KeyExists(RootKey::LocalMachine, "\\Software\\Default Only"));
}

TEST_F(Software, RepairLeavesAKeyThatIsNoLongerEmpty) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings()[2].location, "HKLM\\Software\\Empty Vendor");
  ASSERT_EQ(bench.Findings()[4].location, "HKCU\\Software\\Vendor");
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  // The value lands in Settings, the deepest key of Empty Vendor, after the scan, so the repair
  // has to check the tree again rather than rely on the scan.
  ASSERT_TRUE(accessor.Open("\\Software\\Empty Vendor\\Product\\1.0\\Settings", false));
  accessor.WriteText("Written since", "after the scan");
  bench.Fix(2);
  EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, "\\Software\\Empty Vendor\\Product\\1.0\\Settings",
                                "Written since"));
  // Unreadable by now: left alone as well.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::CurrentUser, "\\Software\\Vendor\\Empty",
                                          KeyRefusal::Unreadable()));
  // Vendor's subkey Empty is now unreadable, so the repair keeps Vendor.
  bench.Fix(4);
  EXPECT_TRUE(bench.KeyExists(RootKey::CurrentUser, "\\Software\\Vendor"));
}

TEST_F(Software, RepairOfAKeyGoneSinceTheScanDeletesNothing) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings()[4].location, "HKCU\\Software\\Vendor");
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::CurrentUser);
  ASSERT_TRUE(accessor.Open("\\Software", false));
  ASSERT_TRUE(accessor.RemoveKey("Vendor"));
  // A value of the same name is no key finding; the base repair would take it.
  accessor.WriteText("Vendor", "a value of \\Software");
  // Fix(4) must find no key named Vendor and delete nothing, leaving the new value in place.
  bench.Fix(4);
  EXPECT_TRUE(bench.ValueExists(RootKey::CurrentUser, "\\Software", "Vendor"));
}

}  // namespace
}  // namespace qv

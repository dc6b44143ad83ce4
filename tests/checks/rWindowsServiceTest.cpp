/*
 * Tests TRoutineWindowsService, which walks the Services key of CurrentControlSet, ControlSet001
 * and ControlSet002 and reads each service's Type and ImagePath. Only own-process and
 * shared-process services have their ImagePath tested against the fixture's files, and each
 * service whose program is missing is reported once per control set. Repairing a finding deletes
 * that service key in that control set. Type or ImagePath data of the wrong kind ends the scan
 * with an error. Ignore entries leave findings out, but stop requests and the message pump play no
 * part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rWindowsService.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Prefixes end in a backslash so a service name can be appended directly to form a finding's
// location.
constexpr const char* kCurrent = "HKLM\\System\\CurrentControlSet\\Services\\";
constexpr const char* kSet001 = "HKLM\\System\\ControlSet001\\Services\\";

// Expected row: the location is the service key itself, with no value name, and the value is
// ImagePath as read, "" when it is absent.
std::vector<std::string> Bad(const std::string& location, const std::string& imagePath) {
  return {"Windows Services", location, imagePath, "Invalid path", "High"};
}

// Files that the healthy ImagePaths name; nothing under C:\Old exists, so those services are
// reported.
void AddSystemFiles(test::CheckFixture& bench) {
  bench.Tree().AddFile("C:\\Windows\\System32\\svchost.exe");
  bench.Tree().AddFile("C:\\Program Files\\App\\service.exe");
}

struct ServiceCase {
  const char* name;
  const char* reg;
  Rows findings;
};

// Only Type 0x10 (own process) and exactly 0x20 (shared) are tested, so 0x110 and 0x50 are skipped
// even though they contain those bits. Type is read only from the service key, not from a subkey
// like Parameters. The same service is reported once per set with no merging. ControlSet003 is
// never walked, so its Gone yields nothing.
TEST(WindowsServiceCases, TestsTheImagePathOfOwnAndSharedProcessServicesOnly) {
  const ServiceCase cases[] = {
      {"own process with a missing program",
       R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\OldSvc]
"Type"=dword:00000010
"ImagePath"="\"C:\\Program Files\\Old\\oldsvc.exe\" -service"
)",
       {Bad(std::string(kCurrent) + "OldSvc", "\"C:\\Program Files\\Old\\oldsvc.exe\" -service")}},
      {"command lines around existing programs",
       R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Shared]
"Type"=dword:00000020
"ImagePath"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,5c,00,53,00,\
  79,00,73,00,74,00,65,00,6d,00,33,00,32,00,5c,00,73,00,76,00,63,00,68,00,6f,00,73,00,74,00,2e,00,65,\
  00,78,00,65,00,20,00,2d,00,6b,00,20,00,6e,00,65,00,74,00,73,00,76,00,63,00,73,00,00,00
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\App]
"Type"=dword:00000010
"ImagePath"="\"C:\\Program Files\\App\\service.exe\" /run"
)",
       {}},
      {"shared process without an ImagePath: tested as empty text",
       R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\NoImage]
"Type"=dword:00000020
"Start"=dword:00000003
)",
       {Bad(std::string(kCurrent) + "NoImage", "")}},
      {"drivers, combined and other types are not tested",
       R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Kernel]
"Type"=dword:00000001
"ImagePath"="C:\\Old\\kernel.sys"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Fs]
"Type"=dword:00000002
"ImagePath"="C:\\Old\\fs.sys"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Interactive]
"Type"=dword:00000110
"ImagePath"="C:\\Old\\interactive.exe"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\UserSvc]
"Type"=dword:00000050
"ImagePath"="C:\\Old\\user.exe"
)",
       {}},
      {"a service key without Type is skipped",
       R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\NoType]
"ImagePath"="C:\\Old\\notype.exe"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\NoType\Parameters]
"Type"=dword:00000010
)",
       {}},
      {"one finding per control set holding the service, in control set order",
       R"([HKEY_LOCAL_MACHINE\System\ControlSet002\Services\Gone]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\gone2.exe"
[HKEY_LOCAL_MACHINE\System\ControlSet001\Services\Gone]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\gone.exe"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Gone]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\gone.exe"
[HKEY_LOCAL_MACHINE\System\ControlSet003\Services\Gone]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\gone3.exe"
)",
       {Bad(std::string(kCurrent) + "Gone", "C:\\Old\\gone.exe"), Bad(std::string(kSet001) + "Gone", "C:\\Old\\gone.exe"),
        Bad("HKLM\\System\\ControlSet002\\Services\\Gone", "C:\\Old\\gone2.exe")}},
  };
  for (const ServiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::CheckFixture bench;
    AddSystemFiles(bench);
    bench.LoadReg(c.reg);
    TRoutineWindowsService routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.FindingColumns(), c.findings);
    // Each finding must refer back to this routine instance.
    for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  }
}

// A Type of another kind reports "Invalid data type", while data too long to read as a number
// reports "Failed to get data". In each case service A before Odd is reported and Z after it is
// not, so the error ends the walk. ImagePath is read before Type is judged, so a bad ImagePath on
// a driver still raises.
TEST(WindowsServiceCases, TypeAndImagePathOfTheWrongKindEndTheScan) {
  struct KindCase {
    const char* values;
    const char* error;
  };
  const KindCase cases[] = {
      {"\"Type\"=\"1\"\n\"ImagePath\"=\"C:\\\\Old\\\\x.exe\"", "Invalid data type for 'Type'"},
      {"\"Type\"=hex:10,00,00,00", "Invalid data type for 'Type'"},
      // Data longer than a number fails the read itself, whatever its kind.
      {"\"Type\"=\"16\"", "Failed to get data for 'Type'"},
      {"\"Type\"=hex(b):10,00,00,00,00,00,00,00", "Failed to get data for 'Type'"},
      {"\"Type\"=hex(4):10,00,00,00,00,00,00,00", "Failed to get data for 'Type'"},
      // Read before the type is looked at, so a driver raises as well.
      {"\"Type\"=dword:00000001\n\"ImagePath\"=hex:43,00", "Invalid data type for 'ImagePath'"},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.values);
    test::CheckFixture bench;
    bench.LoadReg(std::string(R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\A]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\a.exe"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Odd]
)") + c.values + R"(
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Z]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\z.exe"
)");
    TRoutineWindowsService routine;
    EXPECT_EQ(bench.ScanError(routine), c.error);
    ASSERT_EQ(bench.Findings().size(), 1u);
    EXPECT_EQ(bench.Findings()[0].location, std::string(kCurrent) + "A");
  }
}

// Setup: Gone in CurrentControlSet and ControlSet001, shared-process Other in ControlSet001,
// healthy Last in ControlSet002, and Zz without Type. Gone's Parameters subkey carries a
// ServiceDll that is never checked.
class WindowsService : public ::testing::Test {
 protected:
  void SetUp() override {
    AddSystemFiles(bench);
    bench.LoadReg(R"([HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Gone]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\gone.exe"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Gone\Parameters]
"ServiceDll"="C:\\Old\\gone.dll"
[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\Zz]
"Start"=dword:00000003
[HKEY_LOCAL_MACHINE\System\ControlSet001\Services\Gone]
"Type"=dword:00000010
"ImagePath"="C:\\Old\\gone.exe"
[HKEY_LOCAL_MACHINE\System\ControlSet001\Services\Other]
"Type"=dword:00000020
"ImagePath"="C:\\Old\\other.exe"
[HKEY_LOCAL_MACHINE\System\ControlSet002\Services\Last]
"Type"=dword:00000010
"ImagePath"="C:\\Program Files\\App\\service.exe"
)");
  }
  test::CheckFixture bench;
  TRoutineWindowsService routine;
};

// Three errors come from Gone twice and Other. The scan row shows the last service walked,
// ControlSet002's Last, which has no finding.
TEST_F(WindowsService, ScanRowCountsOverTheControlSetsAndShowsTheLastService) {
  bench.Scan(routine);
  EXPECT_EQ(bench.Errors(), "3");
  EXPECT_EQ(bench.Status(), "Done");
  EXPECT_EQ(bench.CurrentlyScanning(), "HKLM\\System\\ControlSet002\\Services\\Last");
}

// The start keys are walked whatever the list says; an entry leaves out
// the findings at or below it.
TEST_F(WindowsService, NeitherStopNorMessagePumpTakesPartAndEntriesLeaveOutTheirFindingsOnly) {
  // Ignoring CurrentControlSet's Services drops its Gone finding, and both stop requests are
  // ignored. The status stays "Done", unlike the uninstall routine's "Ignored", and no message
  // pump occurs.
  bench.Ignore("HKLM\\SYSTEM\\CURRENTCONTROLSET\\SERVICES");
  bench.StopBeforeScan();
  bench.StopAtPump(1);
  const int pumpsBefore = bench.App().ProcessMessagesCount();
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 2u) << "the other control set's";
  for (const Finding& finding : bench.Findings())
    EXPECT_TRUE(finding.location.starts_with(kSet001)) << finding.location;
  EXPECT_EQ(bench.Status(), "Done");
  EXPECT_EQ(bench.App().ProcessMessagesCount(), pumpsBefore);
}

// Findings are CurrentControlSet Gone, ControlSet001 Gone, ControlSet001 Other. Fix(1) removes
// only ControlSet001's Gone and leaves its sibling and the other set's copy. Fix(0) then deletes
// CurrentControlSet's Gone together with its Parameters subkey.
TEST_F(WindowsService, RepairDeletesTheServiceKeyOfItsOwnControlSetOnly) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 3u);
  ASSERT_EQ(bench.Findings()[1].location, std::string(kSet001) + "Gone");
  bench.Fix(1);
  EXPECT_FALSE(bench.KeyExists(RootKey::LocalMachine, "\\System\\ControlSet001\\Services\\Gone"));
  EXPECT_TRUE(bench.KeyExists(RootKey::LocalMachine, "\\System\\ControlSet001\\Services\\Other"));
  EXPECT_TRUE(bench.KeyExists(RootKey::LocalMachine, "\\System\\CurrentControlSet\\Services\\Gone\\Parameters"));
  bench.Fix(0);
  EXPECT_FALSE(bench.KeyExists(RootKey::LocalMachine, "\\System\\CurrentControlSet\\Services\\Gone"));
  EXPECT_TRUE(bench.KeyExists(RootKey::LocalMachine, "\\System\\CurrentControlSet\\Services\\Zz"));
}

// Of the 1000 added services, even ones are own-process with an existing svchost path and odd ones
// are drivers, so none are reported. The long-named service adds a fourth finding after the
// fixture's three. It comes last because ControlSet002 is walked last, and its value length is 7 +
// 40000 + 4 = 40011.
TEST_F(WindowsService, ManyAndHugeServicesAreWalkedToTheEnd) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  const std::string longName(255, 's');  // the longest key name Windows takes
  ASSERT_TRUE(accessor.Open("\\System\\ControlSet002\\Services\\" + longName, true));
  accessor.WriteNumber("Type", 16);
  accessor.WriteText("ImagePath", "C:\\Old\\" + std::string(40000, 'x') + ".exe");
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(accessor.Open("\\System\\ControlSet002\\Services\\Svc" + std::to_string(i), true));
    accessor.WriteNumber("Type", i % 2 == 0 ? 16 : 1);
    accessor.WriteText("ImagePath", "%SystemRoot%\\System32\\svchost.exe -k group" + std::to_string(i));
  }
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  ASSERT_EQ(findings.size(), 4u);
  EXPECT_TRUE(findings.back().location == "HKLM\\System\\ControlSet002\\Services\\" + longName);
  EXPECT_EQ(findings.back().value.size(), 40011u);
}

// An unreadable service key and an unreadable ControlSet002 Services key are skipped without
// error, leaving ControlSet001's two findings.
TEST_F(WindowsService, ServiceKeysAndControlSetsThatCannotBeOpenedAreSkipped) {
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, "\\System\\CurrentControlSet\\Services\\Gone",
                                          KeyRefusal::Unreadable()));
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, "\\System\\ControlSet002\\Services",
                                          KeyRefusal::Unreadable()));
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(), (Rows{Bad(std::string(kSet001) + "Gone", "C:\\Old\\gone.exe"),
                                          Bad(std::string(kSet001) + "Other", "C:\\Old\\other.exe")}));
}

}  // namespace
}  // namespace qv

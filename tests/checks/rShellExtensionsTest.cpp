/*
 * The shell-extension check walks the value names of the native HKLM Approved key and looks each
 * one up as a class under HKEY_CLASSES_ROOT\CLSID. It then judges the default value of that
 * class's InprocServer32 key as a server path. The path counts as present when its stored text,
 * its expanded text, its quoted first part or a completed bare name points at an existing file or
 * folder; otherwise the approval is reported with the stored text as its Value. Unregistered
 * approvals cost no pump, a server value that is not text ends the scan with the registry's error,
 * and the repair deletes only the approval value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/rShellExtensions.h"
#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// This is a path under HKLM. The Wow6432Node copy of this key is not walked, as {Gone32} in the
// first test shows.
constexpr const char* kApproved = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
const std::string kApprovedLocation = std::string("HKLM") + kApproved;

// Expected row: the location is the approval's name under the key, and Value is the server text as
// stored.
std::vector<std::string> Bad(const std::string& classId, const std::string& serverPath) {
  return {"Shell Extensions", kApprovedLocation + "\\" + classId, serverPath, "Invalid key", "High"};
}

// A folder counts as a present server, as {Folder} and %ProgramFiles%\ExtFolder show.
void AddServers(test::CheckFixture& bench) {
  bench.Tree().AddFile("C:\\Windows\\System32\\shell32.dll");
  bench.Tree().AddFile("C:\\Program Files\\Ext\\ext.dll");
  bench.Tree().AddFolder("C:\\Program Files\\ExtFolder");
}

TEST(ShellExtensionsCases, ReportsApprovalsWhoseServerFileIsMissing) {
  test::CheckFixture bench;
  AddServers(bench);
  // Only {Gone} names a server that does not exist. {NoClass} has no class key, {NoServer} no
  // InprocServer32 key and {EmptyPath} an empty path, and none of these is reported.
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{Present}"="Extension that is there"
"{Gone}"="Extension whose file was deleted"
"{NoClass}"="No class registration"
"{NoServer}"="Class without InprocServer32"
"{EmptyPath}"=""
"{Expand}"=""
"{Quoted}"=""
"{Folder}"=""
"{Relative}"=""
[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{Gone32}"=""
[HKEY_CLASSES_ROOT\CLSID\{Present}\InprocServer32]
@="C:\\Program Files\\Ext\\ext.dll"
"ThreadingModel"="Apartment"
[HKEY_CLASSES_ROOT\CLSID\{Gone}\InprocServer32]
@="C:\\Program Files\\Old\\old.dll"
[HKEY_CLASSES_ROOT\CLSID\{NoServer}]
@="No server"
[HKEY_CLASSES_ROOT\CLSID\{EmptyPath}\InprocServer32]
@=""
[HKEY_CLASSES_ROOT\CLSID\{Expand}\InprocServer32]
@=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,5c,00,\
  73,00,79,00,73,00,74,00,65,00,6d,00,33,00,32,00,5c,00,73,00,68,00,65,00,6c,00,6c,00,33,\
  00,32,00,2e,00,64,00,6c,00,6c,00,00,00
[HKEY_CLASSES_ROOT\CLSID\{Quoted}\InprocServer32]
@="\"C:\\Program Files\\Ext\\ext.dll\" /embedding"
[HKEY_CLASSES_ROOT\CLSID\{Folder}\InprocServer32]
@="C:\\Program Files\\ExtFolder"
[HKEY_CLASSES_ROOT\CLSID\{Relative}\InprocServer32]
@="shell32.dll"
[HKEY_CLASSES_ROOT\CLSID\{Gone32}\InprocServer32]
@="C:\\Old\\old32.dll"
)");
  TRoutineShellExtensions routine;
  bench.Scan(routine);
  // An environment reference is expanded: the expanded text names a file.
  // A bare name is completed from the Windows folders by the conversion.
  EXPECT_EQ(bench.FindingColumns(), (Rows{Bad("{Gone}", "C:\\Program Files\\Old\\old.dll")}));
  for (const Finding& finding : bench.Findings()) EXPECT_EQ(finding.routine, &routine);
  EXPECT_EQ(bench.Errors(), "1");
  EXPECT_EQ(bench.Status(), "Done");
  // The walk still reaches the last approval in the key, {Relative}, after {Gone} has been
  // reported.
  EXPECT_EQ(bench.CurrentlyScanning(), kApprovedLocation + "\\{Relative}");
}

// A server written with environment references counts as present when the
// expanded text names it; reported, it keeps its stored text in the Value
// column. Such an approval of a working extension was once deleted.
TEST(ShellExtensionsCases, AServerPathIsAlsoTestedExpanded) {
  // reported tells whether the one approval {E} should come out. An unknown variable stays
  // unexpanded, so its path names nothing.
  const struct {
    const char* serverPath;
    bool reported;
  } cases[] = {
      {"%SystemRoot%\\System32\\shell32.dll", false},
      {"\"%ProgramFiles%\\Ext\\ext.dll\" /embedding", false},
      {"%ProgramFiles%\\ExtFolder", false},
      {"%SystemRoot%\\System32\\gone.dll", true},
      {"%NoSuchName%\\shell32.dll", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serverPath);
    test::CheckFixture bench;
    AddServers(bench);
    bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{E}"=""
[HKEY_CLASSES_ROOT\CLSID\{E}]
)");
    // The class key {E} comes from the .reg text; its InprocServer32 key and its text default
    // value are written here.
    RegistryAccessor server(FullAccess);
    server.SetRoot(RootKey::ClassesRoot);
    ASSERT_TRUE(server.Open("\\CLSID\\{E}\\InprocServer32", true));
    server.WriteText("", c.serverPath);
    TRoutineShellExtensions routine;
    bench.Scan(routine);
    // A reported server keeps its unexpanded text, e.g. "%SystemRoot%\System32\gone.dll".
    EXPECT_EQ(bench.FindingColumns(), c.reported ? Rows{Bad("{E}", c.serverPath)} : Rows{});
  }
}

class ShellExtensions : public ::testing::Test {
 protected:
  void SetUp() override {
    AddServers(bench);
    // {A}, {B} and {C} name missing servers and are reported in that order, while {Unregistered1}
    // and {Unregistered2} have no class key. {B}'s ProgID subkey shows that the repair leaves the
    // class alone.
    bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{A}"=""
"{Unregistered1}"=""
"{B}"=""
"{Unregistered2}"=""
"{C}"=""
[HKEY_CLASSES_ROOT\CLSID\{A}\InprocServer32]
@="C:\\Old\\a.dll"
[HKEY_CLASSES_ROOT\CLSID\{B}\InprocServer32]
@="C:\\Old\\b.dll"
[HKEY_CLASSES_ROOT\CLSID\{B}\ProgID]
@="B.Object"
[HKEY_CLASSES_ROOT\CLSID\{C}\InprocServer32]
@="C:\\Old\\c.dll"
)");
  }
  test::CheckFixture bench;
  TRoutineShellExtensions routine;
};

TEST_F(ShellExtensions, OnlyRegisteredClassesVisitTheStopTestAndThePump) {
  const int pumpsBefore = bench.App().ProcessMessagesCount();
  bench.Scan(routine);
  // There is one pump per registered class, so three here; the two unregistered approvals add
  // none.
  EXPECT_EQ(bench.App().ProcessMessagesCount() - pumpsBefore, 3);
  // The stop lands during {A}'s pump; {B} is still reported and {C} is not reached.
  bench.StopAtPump(1);
  bench.Scan(routine);
  std::vector<std::string> reported;
  for (const Finding& finding : bench.Findings()) reported.push_back(LastKeyComponent(finding.location));
  EXPECT_EQ(reported, (std::vector<std::string>{"{A}", "{B}"}));
  EXPECT_EQ(bench.Status(), "Ignored");
}

TEST_F(ShellExtensions, AnIgnoredApprovalKeyIsNotRead) {
  // A number as the server path would raise if it were read.
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::ClassesRoot);
  ASSERT_TRUE(accessor.Open("\\CLSID\\{A}\\InprocServer32", false));
  accessor.WriteNumber("", 1);
  bench.Ignore("HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\SHELL EXTENSIONS\\APPROVED");
  EXPECT_EQ(bench.ScanError(routine), "");
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
  EXPECT_EQ(bench.CurrentlyScanning(), "");
}

TEST(ShellExtensionsCases, AStopRequestedBeforeTheScanMarksTheRowIgnored) {
  test::CheckFixture bench;
  bench.LoadReg(R"([HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved]
"{A}"=""
[HKEY_CLASSES_ROOT\CLSID\{A}\InprocServer32]
@=dword:00000001
)");
  TRoutineShellExtensions routine;
  // The dword server would end the scan with an error if it were read; with the stop set first,
  // the error text stays empty.
  bench.StopBeforeScan();
  EXPECT_EQ(bench.ScanError(routine), "");
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Ignored");
}

TEST_F(ShellExtensions, AServerPathThatIsNotTextEndsTheScan) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::ClassesRoot);
  ASSERT_TRUE(accessor.Open("\\CLSID\\{B}\\InprocServer32", false));
  accessor.WriteNumber("", 1);
  // The empty value name is the default value, which holds the server path.
  EXPECT_EQ(bench.ScanError(routine), "Invalid data type for ''");
  ASSERT_EQ(bench.Findings().size(), 1u);
  // {A}'s finding, made before {B} was read, stays, and {C} is never reached.
  EXPECT_EQ(bench.Findings()[0].location, kApprovedLocation + "\\{A}");
}

TEST_F(ShellExtensions, HugeNamesAndServerPaths) {
  RegistryAccessor accessor(FullAccess);
  accessor.SetRoot(RootKey::LocalMachine);
  ASSERT_TRUE(accessor.Open(kApproved, false));
  // A 16383-character name with no class key is passed over without a finding.
  accessor.WriteText(std::string(16383, '{'), "");
  // 1 + 253 + 1 = 255 characters, the longest key name the registry takes.
  const std::string longId = "{" + std::string(253, 'L') + "}";
  accessor.WriteText(longId, "");
  accessor.SetRoot(RootKey::ClassesRoot);
  ASSERT_TRUE(accessor.Open("\\CLSID\\" + longId + "\\InprocServer32", true));
  // The Value column keeps the whole stored text, quotes and arguments included: 4 + 40000 + 8 +
  // 20000 = 60012 characters.
  accessor.WriteText("", "\"C:\\" + std::string(40000, 'p') + "\\x.dll\" " + std::string(20000, 'a'));
  bench.Scan(routine);
  const std::vector<Finding> findings = bench.Findings();
  ASSERT_EQ(findings.size(), 4u);
  EXPECT_EQ(findings[3].location, kApprovedLocation + "\\" + longId);
  EXPECT_EQ(findings[3].value.size(), 60012u);
}

TEST_F(ShellExtensions, RepairDeletesTheApprovalValueOnly) {
  bench.Scan(routine);
  ASSERT_EQ(bench.Findings().size(), 3u);
  // Index 1 is {B}, because the findings follow the key's order {A}, {B}, {C}.
  bench.Fix(1);
  EXPECT_FALSE(bench.ValueExists(RootKey::LocalMachine, kApproved, "{B}"));
  for (const char* kept : {"{A}", "{Unregistered1}", "{C}"})
    EXPECT_TRUE(bench.ValueExists(RootKey::LocalMachine, kApproved, kept)) << kept;
  EXPECT_TRUE(bench.ValueExists(RootKey::ClassesRoot, "\\CLSID\\{B}\\InprocServer32", ""));
  EXPECT_TRUE(bench.KeyExists(RootKey::ClassesRoot, "\\CLSID\\{B}\\ProgID"));
}

TEST_F(ShellExtensions, AServerKeyThatCannotBeOpenedIsPassedOverWithoutAPump) {
  // {B}'s server key is refused, so {B} is passed over and only {A} and {C} reach the pump.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::ClassesRoot, "\\CLSID\\{B}\\InprocServer32",
                                          KeyRefusal::Unreadable()));
  const int pumpsBefore = bench.App().ProcessMessagesCount();
  bench.Scan(routine);
  EXPECT_EQ(bench.FindingColumns(), (Rows{Bad("{A}", "C:\\Old\\a.dll"), Bad("{C}", "C:\\Old\\c.dll")}));
  EXPECT_EQ(bench.App().ProcessMessagesCount() - pumpsBefore, 2);
}

TEST_F(ShellExtensions, AnApprovalKeyThatCannotBeOpenedYieldsNothing) {
  // An unreadable Approved key gives no findings and, unlike an ignored one, leaves Status at
  // Done.
  ASSERT_TRUE(bench.Registry().SetRefusal(RootKey::LocalMachine, kApproved,
                                          KeyRefusal::Unreadable()));
  bench.Scan(routine);
  EXPECT_TRUE(bench.Findings().empty());
  EXPECT_EQ(bench.Status(), "Done");
}

}  // namespace
}  // namespace qv

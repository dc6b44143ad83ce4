// COM/ActiveX on a small HKEY_CLASSES_ROOT and a mapped drive C:.
#include "checks/rActiveX.h"

#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"
#include "tests/support/CountingRegistry.h"
#include "ui/ListView.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr RootKey HKCR = RootKey::ClassesRoot;

// Builds one expected list row in column order: category, location, value, cause, and the severity
// High that each finding in these tests carries.
Row Finding(const std::string& location, const std::string& value, const std::string& cause) {
  return {"COM/ActiveX", location, value, cause, "High"};
}

// Program identifiers: registered classes in each of the four places, one
// registered nowhere, icons and commands with and without a drive.
constexpr const char* kProgIds = R"([HKEY_CLASSES_ROOT\A.Registered\CLSID]
@="{11111111-0000-0000-0000-000000000001}"

[HKEY_CLASSES_ROOT\B.Unregistered]
@="B document"

[HKEY_CLASSES_ROOT\B.Unregistered\CLSID]
@="{99999999-0000-0000-0000-000000000009}"

[HKEY_CLASSES_ROOT\B.Unregistered\DefaultIcon]
@="C:\\gone.ico"

[HKEY_CLASSES_ROOT\C.UserWow64\CLSID]
@="{44444444-0000-0000-0000-000000000004}"

[HKEY_CLASSES_ROOT\D.UnregisteredWithShell\CLSID]
@="{99999999-0000-0000-0000-000000000009}"

[HKEY_CLASSES_ROOT\D.UnregisteredWithShell\DefaultIcon]
@="C:\\Icons\\gone.ico,2"

[HKEY_CLASSES_ROOT\D.UnregisteredWithShell\shell\open\command]
@="\"C:\\Apps\\gone.exe\" \"%1\""

[HKEY_CLASSES_ROOT\E.NoClsid\DefaultIcon]
@=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,\
  00,5c,00,67,00,6f,00,6e,00,65,00,2e,00,64,00,6c,00,6c,00,2c,00,33,00,00,00

[HKEY_CLASSES_ROOT\E.NoClsid\Shell\Open\Command]
@="notepad.exe %1"

[HKEY_CLASSES_ROOT\F.Healthy\DefaultIcon]
@="%SystemRoot%\\present.dll,-5"

[HKEY_CLASSES_ROOT\F.Healthy\Shell\Open\Command]
@="\"C:\\Apps\\present.exe\" /open \"%1\""

[HKEY_CLASSES_ROOT\G.EmptyClsid\CLSID]
@=""

[HKEY_CLASSES_ROOT\CLSID\{11111111-0000-0000-0000-000000000001}]

[HKEY_CURRENT_USER\Software\Classes\Wow6432Node\CLSID\{44444444-0000-0000-0000-000000000004}]
)";

// Class identifiers: servers in table order, what is not judged, and the
// 32-bit key.
constexpr const char* kClassIds = R"([HKEY_CLASSES_ROOT\CLSID\{11111111-0000-0000-0000-000000000001}\InprocServer32]
@="C:\\Libs\\present.dll"

[HKEY_CLASSES_ROOT\CLSID\{22222222-0000-0000-0000-000000000002}\InprocServer32]
@="C:\\Libs\\gone.dll"
"ThreadingModel"="Both"

[HKEY_CLASSES_ROOT\CLSID\{22222222-0000-0000-0000-000000000002}\LocalServer32]
@="\"C:\\Apps\\gone.exe\" /automation"

[HKEY_CLASSES_ROOT\CLSID\{22222222-0000-0000-0000-000000000002}\PersistentHandler]
@="{33333333-0000-0000-0000-000000000003}"

[HKEY_CLASSES_ROOT\CLSID\{22222222-0000-0000-0000-000000000002}\InprocHandler32]
@="ole32.dll"

[HKEY_CLASSES_ROOT\CLSID\{22222222-0000-0000-0000-000000000002}\InprocServer]
@=""

[HKEY_CLASSES_ROOT\CLSID\{22222222-0000-0000-0000-000000000002}\ProgID]
@="C:\\not-a-server.dll"

[HKEY_CLASSES_ROOT\CLSID\NotAGuid\InprocServer32]
@="C:\\Libs\\gone.dll"

[HKEY_CLASSES_ROOT\Wow6432Node\CLSID\{55555555-0000-0000-0000-000000000005}\InprocServer32]
@="C:\\Libs32\\gone.dll"
)";

// Each test starts with three files on C: that the healthy entries point to; any other file the
// fixtures name is absent, so it counts as missing.
class ActiveXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.Tree().AddFile("C:\\Windows\\present.dll");
    bench_.Tree().AddFile("C:\\Apps\\present.exe");
    bench_.Tree().AddFile("C:\\Libs\\present.dll");
  }
  test::CheckFixture bench_;
  TRoutineActiveX routine_;
};

TEST_F(ActiveXTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "COM/ActiveX");
  EXPECT_EQ(routine_.Description(), "Checks validity of ActiveX and COM registry entries");
}

// B and D name a class identifier held in no registration place. A's identifier sits under
// HKCR\CLSID and C's only under the user's 32-bit classes, so neither is reported, and G's empty
// value is not reported either. B is reported once, with cause Missing TypeLib, and its missing
// icon is not added. D is not reported for its identifier, only for its icon and its open command.
// F's present files and E's command without a drive are passed over.
TEST_F(ActiveXTest, TopLevelWalkReportsUnregisteredClassesIconsAndCommands) {
  bench_.LoadReg(kProgIds);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding("HKCR\\B.Unregistered", "{99999999-0000-0000-0000-000000000009}",
                          "Missing TypeLib"),
                  Finding("HKCR\\D.UnregisteredWithShell\\DefaultIcon", "C:\\Icons\\gone.ico,2",
                          "Missing icon"),
                  Finding("HKCR\\D.UnregisteredWithShell\\Shell\\Open\\Command",
                          "\"C:\\Apps\\gone.exe\" \"%1\"", "Missing app"),
                  Finding("HKCR\\E.NoClsid\\DefaultIcon", "%SystemRoot%\\gone.dll,3",
                          "Missing icon")}));
  // The error counter holds the number of findings, as text.
  EXPECT_EQ(bench_.Errors(), "4");
  EXPECT_EQ(bench_.Status(), "Done");
}

// Only servers whose file is missing are reported. The LocalServer32 value keeps its arguments but
// is judged by its program, and for one class it is reported before InprocServer32.
// PersistentHandler, InprocHandler32, the empty InprocServer, ProgID and the key NotAGuid produce
// no finding.
TEST_F(ActiveXTest, ClassIdWalksReportServersWhoseFileIsMissing) {
  bench_.LoadReg(kClassIds);
  bench_.Scan(routine_);
  const std::string g2 = "HKCR\\CLSID\\{22222222-0000-0000-0000-000000000002}";
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding(g2 + "\\LocalServer32", "\"C:\\Apps\\gone.exe\" /automation", "Invalid path"),
                  Finding(g2 + "\\InprocServer32", "C:\\Libs\\gone.dll", "Invalid path"),
                  Finding("HKCR\\Wow6432Node\\CLSID\\{55555555-0000-0000-0000-000000000005}\\InprocServer32",
                          "C:\\Libs32\\gone.dll", "Invalid path")}));
  // The last key examined is the 32-bit server, so the Wow6432Node walk runs after HKCR\CLSID.
  EXPECT_EQ(bench_.CurrentlyScanning(),
            "HKCR\\Wow6432Node\\CLSID\\{55555555-0000-0000-0000-000000000005}\\InprocServer32");
}

// The exclusion compares the key path exactly, letter case included.
TEST(ActiveXExclusions, OnlyTheExactNamesAreNeverExamined) {
  // Both names and their .1 forms are skipped even though their identifier is unregistered. A
  // lowercase spelling or another version suffix is judged like any other key and reported once.
  const struct {
    const char* name;
    std::size_t findings;
  } cases[] = {
      {"Search.CustomWordbreaker", 0},
      {"Search.CustomWordbreaker.1", 0},
      {"ehGLID.GLIDPlugInUDCR", 0},
      {"ehGLID.GLIDPlugInUDCR.1", 0},
      {"search.customwordbreaker", 1},
      {"Search.CustomWordbreaker.2", 1},
  };
  for (const auto& c : cases) {
    test::CheckFixture bench;
    bench.LoadReg(std::string("[HKEY_CLASSES_ROOT\\") + c.name +
                  "\\CLSID]\n@=\"{99999999-0000-0000-0000-000000000009}\"\n");
    TRoutineActiveX routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.Findings().size(), c.findings) << c.name;
  }
}

// An entry for one class leaves out that class's findings only: the walks
// of HKCR and HKCR\CLSID go on for every other key.
TEST_F(ActiveXTest, AnIgnoreEntryForOneClassLeavesOutThatClassOnly) {
  // Both fixtures together, with the {2222...} class ignored. Its two server findings disappear,
  // while the 32-bit class of the same layout and all four program identifier findings remain.
  bench_.LoadReg(std::string(kProgIds) + "\n" + kClassIds);
  bench_.Ignore("HKCR\\CLSID\\{22222222-0000-0000-0000-000000000002}");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding("HKCR\\B.Unregistered", "{99999999-0000-0000-0000-000000000009}", "Missing TypeLib"),
                  Finding("HKCR\\D.UnregisteredWithShell\\DefaultIcon", "C:\\Icons\\gone.ico,2", "Missing icon"),
                  Finding("HKCR\\D.UnregisteredWithShell\\Shell\\Open\\Command", "\"C:\\Apps\\gone.exe\" \"%1\"",
                          "Missing app"),
                  Finding("HKCR\\E.NoClsid\\DefaultIcon", "%SystemRoot%\\gone.dll,3", "Missing icon"),
                  Finding("HKCR\\Wow6432Node\\CLSID\\{55555555-0000-0000-0000-000000000005}\\InprocServer32",
                          "C:\\Libs32\\gone.dll", "Invalid path")}));
  EXPECT_EQ(bench_.Status(), "Done");
}

// A stop seen after an item marks the row at once; the later walks see it in
// their guard.
TEST_F(ActiveXTest, StopEndsTheWalkAfterTheCurrentKeyAndMarksTheRow) {
  bench_.LoadReg(R"([HKEY_CLASSES_ROOT\A\CLSID]
@="{99999999-0000-0000-0000-000000000009}"

[HKEY_CLASSES_ROOT\B\CLSID]
@="{99999999-0000-0000-0000-000000000009}"

[HKEY_CLASSES_ROOT\C\CLSID]
@="{99999999-0000-0000-0000-000000000009}"
)");
  // The stop takes effect after B: A and B are reported and C is never examined.
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding("HKCR\\A", "{99999999-0000-0000-0000-000000000009}", "Missing TypeLib"),
                  Finding("HKCR\\B", "{99999999-0000-0000-0000-000000000009}", "Missing TypeLib")}));
  // A stopped scan leaves the row at Ignored instead of Done.
  EXPECT_EQ(bench_.Status(), "Ignored");
  EXPECT_EQ(bench_.CurrentlyScanning(), "HKCR\\B");
}

// Each cause deletes its own key; an unknown cause deletes nothing.
TEST_F(ActiveXTest, FixDeletesTheKeyTheCauseNames) {
  // Adds an edit verb under D whose target exists, to show that fixing D's open command removes
  // only the open verb.
  bench_.LoadReg(std::string(kProgIds) + "\n" + kClassIds + R"(
[HKEY_CLASSES_ROOT\D.UnregisteredWithShell\shell\edit\command]
@="C:\\Apps\\present.exe"
)");
  bench_.Scan(routine_);
  // Seven findings: the four from the program identifiers, then the three servers.
  ASSERT_EQ(bench_.Findings().size(), 7u);
  // Row 3, counted from zero, is E's icon. Its cause is rewritten with a different letter case
  // that Fix does not recognise, so that key survives.
  bench_.Form().findings.Item(3).SetSubItem(kCauseSubItem, "Missing Icon");  // not a cause of ours
  for (int i = 0; i < 7; ++i) bench_.Fix(i);
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\B.Unregistered"));
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\D.UnregisteredWithShell\\DefaultIcon"));
  // Missing app deletes the whole open verb key, not just its command subkey, while the sibling
  // edit verb stays.
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\D.UnregisteredWithShell\\shell\\open"));
  EXPECT_TRUE(bench_.KeyExists(HKCR, "\\D.UnregisteredWithShell\\shell\\edit\\command"));
  // D itself was never reported, so its CLSID subkey stays.
  EXPECT_TRUE(bench_.KeyExists(HKCR, "\\D.UnregisteredWithShell\\CLSID"));
  EXPECT_TRUE(bench_.KeyExists(HKCR, "\\E.NoClsid\\DefaultIcon")) << "its cause was changed";
  const std::string g2 = "\\CLSID\\{22222222-0000-0000-0000-000000000002}";
  EXPECT_FALSE(bench_.KeyExists(HKCR, g2 + "\\InprocServer32"));
  EXPECT_FALSE(bench_.KeyExists(HKCR, g2 + "\\LocalServer32"));
  // Invalid path deletes only the server subkey; the class key and its other subkeys stay.
  EXPECT_TRUE(bench_.KeyExists(HKCR, g2 + "\\PersistentHandler"));
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\Wow6432Node\\CLSID\\{55555555-0000-0000-0000-000000000005}\\InprocServer32"));
  EXPECT_TRUE(bench_.KeyExists(HKCR, "\\Wow6432Node\\CLSID\\{55555555-0000-0000-0000-000000000005}"));
}

// A class identifier stored as a DWORD stops the whole scan with an error quoting the empty name
// of the default value. A's finding, made before B, stays; C is never reached, and B is the last
// key shown.
TEST_F(ActiveXTest, AClassIdentifierOfAnotherTypeEndsTheScan) {
  bench_.LoadReg(R"([HKEY_CLASSES_ROOT\A\CLSID]
@="{99999999-0000-0000-0000-000000000009}"

[HKEY_CLASSES_ROOT\B\CLSID]
@=dword:00000001

[HKEY_CLASSES_ROOT\C\CLSID]
@="{99999999-0000-0000-0000-000000000009}"
)");
  EXPECT_EQ(bench_.ScanError(routine_), "Invalid data type for ''");
  EXPECT_EQ(bench_.Findings().size(), 1u);
  EXPECT_EQ(bench_.CurrentlyScanning(), "HKCR\\B");
}

// Thousands of class identifiers, unreadable keys and long texts: every
// server is judged once, keys that do not open are passed over.
TEST_F(ActiveXTest, ManyClassesUnreadableKeysAndLongTexts) {
  std::string reg;
  const int kClasses = 3000;
  // 3000 servers, every third of which (i % 3 == 0) names the missing gone.dll, give 1000 broken
  // servers.
  for (int i = 0; i < kClasses; ++i) {
    char guid[64];
    // %08d pads the index to eight digits, so indices 0 to 2999 give distinct GUID-shaped names.
    std::snprintf(guid, sizeof guid, "{%08d-0000-0000-0000-000000000000}", i);
    reg += std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + guid + "\\InprocServer32]\n@=\"C:\\\\Libs\\\\" +
           (i % 3 == 0 ? "gone" : "present") + ".dll\"\n\n";
  }
  // The expected value uses single backslashes; the .reg text below doubles them for its own
  // escaping.
  const std::string longIcon = "C:\\" + std::string(40000, 'i') + ".ico";
  reg += "[HKEY_CLASSES_ROOT\\LongIcon\\DefaultIcon]\n@=\"C:\\\\" + std::string(40000, 'i') + ".ico\"\n\n";
  reg += "[HKEY_CLASSES_ROOT\\Locked\\CLSID]\n@=\"{99999999-0000-0000-0000-000000000009}\"\n\n";
  bench_.LoadReg(reg);
  // Locked's identifier is unregistered, but its key cannot be read, so it adds no finding.
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKCR, "\\Locked", KeyRefusal::Unreadable()));
  // The first broken server, index 0, cannot be read and is passed over, leaving 999 broken
  // servers. With the long icon that makes 1 + 3000/3 - 1 = 1000 findings.
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKCR, "\\CLSID\\{00000000-0000-0000-0000-000000000000}\\InprocServer32",
                                           KeyRefusal::Unreadable()));
  bench_.Scan(routine_);
  const std::vector<qv::Finding> findings = bench_.Findings();
  ASSERT_EQ(findings.size(), 1u + kClasses / 3 - 1);
  EXPECT_EQ(findings[0].location, "HKCR\\LongIcon\\DefaultIcon");
  EXPECT_EQ(findings[0].value, longIcon);
  // The HKCR walk runs before the CLSID walk, so the long icon comes first and the first reported
  // server is index 3.
  EXPECT_EQ(findings[1].location, "HKCR\\CLSID\\{00000003-0000-0000-0000-000000000000}\\InprocServer32");
  EXPECT_EQ(bench_.Errors(), std::to_string(findings.size()));
}

// HKEY_CLASSES_ROOT is walked whole: each key is opened a fixed number of
// times and each list is enumerated once, whatever the number of keys.
TEST_F(ActiveXTest, WorkPerKeyDoesNotGrowWithTheNumberOfKeys) {
  // 400 program identifiers, each naming its own registered class whose server exists, so nothing
  // is reported. CountingRegistry counts the opens and enumerations the scan makes through the
  // bench's registry.
  const std::size_t n = 400;
  std::string reg;
  for (std::size_t i = 0; i < n; ++i) {
    char guid[64];
    std::snprintf(guid, sizeof guid, "{%08zu-0000-0000-0000-000000000000}", i);
    reg += "[HKEY_CLASSES_ROOT\\P" + std::to_string(i) + "\\CLSID]\n@=\"" + guid + "\"\n\n";
    reg += std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + guid +
           "\\InprocServer32]\n@=\"C:\\\\Libs\\\\present.dll\"\n\n";
  }
  bench_.LoadReg(reg);
  test::CountingRegistry counting(bench_.Registry());
  bench_.Scan(routine_);
  EXPECT_TRUE(bench_.Findings().empty());
  // Per identifier: itself, CLSID and one registration place; per class:
  // itself and its one server. The subkeys that are not there are not
  // opened: each key's few subkeys are listed instead (one name each, beyond
  // the two walks' lists).
  EXPECT_LE(counting.OpenCount(), 3 * n + 2 * n + 40);
  // About two subkey listings per identifier and two per class, plus a small constant; with n =
  // 400 the bound is 1610.
  EXPECT_LE(counting.EnumKeyCount(), 2 * n + 2 * n + 10);
  // Value enumeration stays at ten or fewer however many keys there are.
  EXPECT_LE(counting.EnumValueCount(), 10u);
}

}  // namespace
}  // namespace qv

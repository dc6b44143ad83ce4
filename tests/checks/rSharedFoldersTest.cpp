// Shared Folder on small share keys and a mapped drive C:.
#include "checks/rSharedFolders.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/text/TextEncoding.h"
#include "tests/support/CheckFixture.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr RootKey HKLM = RootKey::LocalMachine;
// The Shares keys of the current, first and second control sets, walked in that order when the
// platform id is 2.
const std::string kCurrent = "\\SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares";
const std::string kSet1 = "\\SYSTEM\\ControlSet001\\Services\\lanmanserver\\Shares";
const std::string kSet2 = "\\SYSTEM\\ControlSet002\\Services\\lanmanserver\\Shares";
// The only key walked when the platform id is 1.
const std::string kLanMan = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan";

// Expected row for a drive share. The Value column repeats the share name, e.g. "Q:", because that
// name is the path being judged.
Row Missing(const std::string& key, const std::string& name) {
  return {"Shared Folder", "HKLM" + key + "\\" + name, name, "Folder not existed", "High"};
}
// Expected row for a share judged by its text list. It always sits under kCurrent, and the Value
// column holds the folder from the share's Path= entry.
Row MissingFolder(const std::string& name, const std::string& folder) {
  return {"Shared Folder", "HKLM" + kCurrent + "\\" + name, folder, "Folder not existed", "High"};
}

// A share's text list (REG_MULTI_SZ) as .reg data.
std::string TextList(const std::vector<std::string>& entries) {
  // Each entry becomes UTF-16 code units, low byte first, followed by one zero unit, and a final
  // zero unit ends the list. For example, {"A"} gives "hex(7):41,00,00,00,00,00" once pop_back
  // drops the last comma.
  std::string data = "hex(7):";
  const auto unit = [&](char16_t c) {
    char bytes[8];
    std::snprintf(bytes, sizeof bytes, "%02x,%02x,", c & 0xFF, c >> 8);
    data += bytes;
  };
  for (const std::string& entry : entries) {
    for (char16_t c : Utf8ToUtf16(entry)) unit(c);
    unit(0);
  }
  unit(0);
  data.pop_back();
  return data;
}

// The same failing share in each of the four keys.
constexpr const char* kFourKeys = R"([HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\Shares]
"Q:"=hex(7):50,00,61,00,74,00,68,00,3d,00,51,00,3a,00,5c,00,00,00,00,00

[HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\Services\lanmanserver\Shares]
"Q:"=hex(7):00,00

[HKEY_LOCAL_MACHINE\SYSTEM\ControlSet002\Services\lanmanserver\Shares]
"Q:"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Network\LanMan]
"Q:"=""
)";

class SharedFoldersTest : public ::testing::Test {
 protected:
  // Xy exists here but not where any share's Path= entry points, so a share named Xy is reported
  // only through its data.
  void SetUp() override { bench_.Tree().AddFolder("C:\\Program Files\\Quorvane\\Xy"); }
  test::CheckFixture bench_;
  TRoutineSharedFolders routine_;
};

TEST_F(SharedFoldersTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "Shared Folder");
  EXPECT_EQ(routine_.Description(), "Checks if all the files are in the correct place in the Shared Folder");
}

// A drive's share (a letter and a colon) is judged by its name as a path;
// every other share by the "Path=" entry of its text list, and not at all
// when that entry is missing or its data is no text list. A two-letter share
// was once judged by a folder of its name in the program's current folder
// (where Xy exists and IT does not).
TEST(SharedFolderShares, ADriveByItsNameAnyOtherShareByTheFolderItsDataNames) {
  // These shares are not reported: one whose Path= folder exists (C:\IT, C:\Users), a list without
  // Path=, data that is no text list (dword, plain text), and an empty Path=. A lower-case "path="
  // still counts, and a name such as "Q:x" is not treated as a drive.
  const struct {
    const char* name;
    std::string data;
    Rows findings;
  } cases[] = {
      {"IT", TextList({"CSCFlags=0", "Path=C:\\IT", "Remark="}), {}},
      {"IT", TextList({"Path=C:\\Gone\\IT"}), {MissingFolder("IT", "C:\\Gone\\IT")}},
      {"Xy", TextList({"Path=C:\\Gone\\Xy"}), {MissingFolder("Xy", "C:\\Gone\\Xy")}},
      {"Xy", TextList({"Remark=no folder entry"}), {}},
      {"Äö", "hex(7):00,00", {}},
      {"AB", "dword:00000001", {}},
      {"AB", "\"Path=C:\\\\Gone\"", {}},
      {"AB", TextList({"Path="}), {}},
      {"Users", TextList({"Path=C:\\Users"}), {}},
      {"Old Share", TextList({"path=C:\\Old"}), {MissingFolder("Old Share", "C:\\Old")}},
      {"Q:x", "hex(7):00,00", {}},
      {"C:", "hex(7):00,00", {}},
      {"Q:", TextList({"Path=C:\\IT"}), {Missing(kCurrent, "Q:")}},
  };
  // Each case gets a fresh fixture holding C:\IT, C:\Users and Xy, with its single share in
  // kCurrent; the status line always ends at that share, whether it is judged or not.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.data);
    test::CheckFixture bench;
    bench.Tree().AddFolder("C:\\IT");
    bench.Tree().AddFolder("C:\\Users");
    bench.Tree().AddFolder("C:\\Program Files\\Quorvane\\Xy");
    bench.LoadReg("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares]\n\"" +
                  std::string(c.name) + "\"=" + c.data + "\n");
    TRoutineSharedFolders routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.FindingColumns(), c.findings);
    EXPECT_EQ(bench.CurrentlyScanning(), "HKLM" + kCurrent + "\\" + c.name);
  }
}

// The first VersionRecord field is platformId and the second is major. Since majors 10 and 5 give
// the same three keys, the platform id alone chooses the keys.
TEST(SharedFoldersVersions, TheWindowsFamilyChoosesTheKeys) {
  const struct {
    VersionRecord version;
    Rows findings;
  } cases[] = {
      {{2, 10, 0}, {Missing(kCurrent, "Q:"), Missing(kSet1, "Q:"), Missing(kSet2, "Q:")}},
      {{2, 5, 1}, {Missing(kCurrent, "Q:"), Missing(kSet1, "Q:"), Missing(kSet2, "Q:")}},
      {{1, 4, 10}, {Missing(kLanMan, "Q:")}},
  };
  // Every key holds "Q:" with different data (a list naming Q:\, an empty list, a dword, an empty
  // string), and each walked key reports it, because a drive share is judged by its name alone.
  for (const auto& c : cases) {
    test::CheckFixture bench;
    bench.LoadReg(kFourKeys);
    bench.Tree().Files().SetVersion(c.version);
    TRoutineSharedFolders routine;
    bench.Scan(routine);
    EXPECT_EQ(bench.FindingColumns(), c.findings) << c.version.platformId << "." << c.version.major;
    EXPECT_EQ(bench.Errors(), std::to_string(c.findings.size()));
  }
}

TEST_F(SharedFoldersTest, AnIgnoredControlSetDoesNotCoverTheOthers) {
  bench_.LoadReg(kFourKeys);
  // The control sets are separate keys here: ignoring the current one still leaves ControlSet001
  // and ControlSet002 walked, while the LanMan key yields nothing.
  bench_.Ignore("HKLM\\SYSTEM\\CURRENTCONTROLSET\\SERVICES\\LANMANSERVER\\SHARES");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missing(kSet1, "Q:"), Missing(kSet2, "Q:")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// The flag is also tested before each value, so a stop pressed while a value's
// messages run ends the walk before the next one.
TEST_F(SharedFoldersTest, StopEndsTheWalkBeforeTheNextValue) {
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\Shares]
"Q:"=hex(7):00,00
"R:"=hex(7):00,00

[HKEY_LOCAL_MACHINE\SYSTEM\ControlSet001\Services\lanmanserver\Shares]
"S:"=hex(7):00,00
)");
  // The stop lands during Q:'s pump, so R: and the ControlSet001 key are never reached.
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missing(kCurrent, "Q:")}));
  EXPECT_EQ(bench_.CurrentlyScanning(), "HKLM" + kCurrent + "\\Q:");
  EXPECT_EQ(bench_.Status(), "Ignored");
}

TEST_F(SharedFoldersTest, FixDeletesOnlyTheShareValue) {
  // Users has an empty list with no Path= entry, so only Q: is reported.
  bench_.LoadReg(R"([HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\Shares]
"Q:"=hex(7):00,00
"Users"=hex(7):00,00
)");
  bench_.Scan(routine_);
  ASSERT_EQ(bench_.Findings().size(), 1u);
  bench_.Fix(0);
  EXPECT_FALSE(bench_.ValueExists(HKLM, kCurrent, "Q:"));
  EXPECT_TRUE(bench_.ValueExists(HKLM, kCurrent, "Users"));
}

TEST_F(SharedFoldersTest, UnreadableKeysAndLongNamesArePassedOver) {
  // The appended section adds a 16000-character share name to ControlSet002. It is no drive name
  // and its empty list has no Path=, so with kSet1 unreadable only the Q: values of kCurrent and
  // kSet2 remain.
  bench_.LoadReg(std::string(kFourKeys) + "\n[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002\\Services\\lanmanserver\\Shares]\n\"" +
                 std::string(16000, 'L') + "\"=hex(7):00,00\n");
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKLM, kSet1, KeyRefusal::Unreadable()));
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Missing(kCurrent, "Q:"), Missing(kSet2, "Q:")}));
  // An unreadable key is passed over without marking the status Ignored.
  EXPECT_EQ(bench_.Status(), "Done");
}

}  // namespace
}  // namespace qv

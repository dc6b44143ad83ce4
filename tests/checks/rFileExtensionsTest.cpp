// File Extensions on small Explorer file-extension keys and HKEY_CLASSES_ROOT.
#include "checks/rFileExtensions.h"

#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "tests/support/CheckFixture.h"
#include "tests/support/CountingRegistry.h"
#include "ui/ListView.h"

namespace qv {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr RootKey HKCU = RootKey::CurrentUser;
constexpr RootKey HKCR = RootKey::ClassesRoot;
const std::string kExts = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
const std::string kExts32 = "\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
const std::string kLoc = "HKCU" + kExts + "\\";
const std::string kLoc32 = "HKCU" + kExts32 + "\\";

Row Finding(const std::string& location, const std::string& value, const std::string& cause) {
  return {"File Extensions", location, value, cause, "High"};
}

// One extension per case of the open-with tests, in the order the registry
// enumerates them; classes B.Registered and Present.Class are registered.
constexpr const char* kFileExts = R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.a-emptylist\OpenWithList]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.b-userchoice\UserChoice]
"Progid"="Nothing.Registered"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.c-ownvalue]
"x"="y"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.c-ownvalue\OpenWithList]
@=""

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.d-classes\OpenWithProgids]
"A.Unregistered"=hex(0):
"B.Registered"=hex(0):
"C.Unregistered"=hex(0):

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.e-choice\OpenWithProgids]
"X.Unregistered"=hex(0):
"Y.Unregistered"=hex(0):

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.e-choice\UserChoice]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.f-unregistered\OpenWithProgids]
"X.Unregistered"=hex(0):

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.g-unnamed\OpenWithProgids]
"Z.Unregistered"=hex(0):
@=""

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.h-noclasslist]
"x"="y"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.i-usedlist\OpenWithList]
"a"="present.exe"

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.i-usedlist\OpenWithProgids]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\nodot]

[HKEY_CURRENT_USER\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.j-empty]

[HKEY_CLASSES_ROOT\B.Registered]
@="B"

[HKEY_CLASSES_ROOT\Present.Class]
@="Present"
)";

// Top-level keys of HKEY_CLASSES_ROOT.
constexpr const char* kClassesRoot = R"([HKEY_CLASSES_ROOT\.abc]
@="Missing.Class"

[HKEY_CLASSES_ROOT\.abd]
@="Missing.Class"
"Content Type"="text/plain"

[HKEY_CLASSES_ROOT\.abe]
@="Missing.Class"

[HKEY_CLASSES_ROOT\.abe\ShellNew]
"NullFile"=""

[HKEY_CLASSES_ROOT\.abf]
@="Present.Class"

[HKEY_CLASSES_ROOT\.abg]
"Content Type"="text/plain"

[HKEY_CLASSES_ROOT\EmptyDefault]
@=""

[HKEY_CLASSES_ROOT\EmptyKey]

[HKEY_CLASSES_ROOT\EmptyWithChild\Child]
@="x"

[HKEY_CLASSES_ROOT\NotAnExtension]
@="Missing.Class"

[HKEY_CLASSES_ROOT\Present.Class]
@="Present"
)";

class FileExtensionsTest : public ::testing::Test {
 protected:
  test::CheckFixture bench_;
  TRoutineFileExtensions routine_;
};

TEST_F(FileExtensionsTest, NamesAndDescription) {
  EXPECT_EQ(routine_.CategoryName(), "File Extensions");
  EXPECT_EQ(routine_.Description(), "Checks for valid file extensions and related applications");
}

TEST_F(FileExtensionsTest, FileExtsWalksReportUnusedExtensionsListsAndClasses) {
  bench_.LoadReg(kFileExts);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding(kLoc + ".a-emptylist", ".a-emptylist", "Unused extension"),
                  Finding(kLoc + ".c-ownvalue\\OpenWithList", "OpenWithList", "Unused key"),
                  Finding(kLoc + ".d-classes\\OpenWithProgids\\A.Unregistered", "A.Unregistered",
                          "Invalid class"),
                  Finding(kLoc + ".e-choice\\OpenWithProgids", "OpenWithProgids", "Unused key"),
                  Finding(kLoc + ".f-unregistered", ".f-unregistered", "Unused extension"),
                  Finding(kLoc + ".g-unnamed\\OpenWithProgids\\Z.Unregistered", "Z.Unregistered",
                          "Invalid class"),
                  Finding(kLoc + ".i-usedlist\\OpenWithProgids", "OpenWithProgids", "Unused key"),
                  Finding(kLoc32 + ".j-empty", ".j-empty", "Unused extension")}));
  EXPECT_EQ(bench_.Status(), "Done");
}

TEST_F(FileExtensionsTest, ClassesRootWalkReportsEmptyKeysAndExtensionsOfUnregisteredClasses) {
  bench_.LoadReg(kClassesRoot);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding("HKCR\\.abc", "Missing.Class", "Invalid application"),
                  Finding("HKCR\\EmptyDefault", "", "Empty key"),
                  Finding("HKCR\\EmptyKey", "", "Empty key")}));
  EXPECT_EQ(bench_.CurrentlyScanning(), "HKCR\\Present.Class");
}

// An entry at a start key skips that walk; one below HKEY_CLASSES_ROOT only
// leaves out the findings below it, in any letter case.
TEST_F(FileExtensionsTest, IgnoreEntriesSkipTheirWalksOnly) {
  bench_.LoadReg(std::string(kFileExts) + "\n" + kClassesRoot);
  bench_.Ignore("HKCR\\.ABC");
  bench_.Ignore("HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\FILEEXTS");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Finding(kLoc32 + ".j-empty", ".j-empty", "Unused extension"),
                                           Finding("HKCR\\EmptyDefault", "", "Empty key"),
                                           Finding("HKCR\\EmptyKey", "", "Empty key")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

// Both walks let messages run before they look at the stop flag, so a stop
// pressed during the first extension's pump ends the walk at once.
TEST_F(FileExtensionsTest, StopIsSeenRightAfterThePumpOfTheItem) {
  bench_.LoadReg(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.a]

[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.b]

[HKEY_CLASSES_ROOT\EmptyKey]
)");
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Finding(kLoc + ".a", ".a", "Unused extension")}));
  EXPECT_EQ(bench_.Status(), "Ignored");

  bench_.LoadReg("[-HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts]\n"
                 "[HKEY_CLASSES_ROOT\\EmptyKey2]\n");
  bench_.StopAtPump(1);
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Finding("HKCR\\EmptyKey", "", "Empty key")}));
  EXPECT_EQ(bench_.Status(), "Ignored");
}

TEST_F(FileExtensionsTest, FixDeletesByCause) {
  bench_.LoadReg(std::string(kFileExts) + "\n" + kClassesRoot);
  bench_.Scan(routine_);
  const std::vector<qv::Finding> findings = bench_.Findings();
  ASSERT_EQ(findings.size(), 11u);
  // Not a cause of ours: left alone.
  bench_.Form().findings.Item(7).SetSubItem(kCauseSubItem, "Unused Extension");
  for (int i = 0; i < 11; ++i) bench_.Fix(i);
  EXPECT_FALSE(bench_.KeyExists(HKCU, kExts + "\\.a-emptylist"));
  EXPECT_FALSE(bench_.KeyExists(HKCU, kExts + "\\.c-ownvalue\\OpenWithList"));
  EXPECT_TRUE(bench_.ValueExists(HKCU, kExts + "\\.c-ownvalue", "x"));
  const std::string classes = kExts + "\\.d-classes\\OpenWithProgids";
  EXPECT_FALSE(bench_.ValueExists(HKCU, classes, "A.Unregistered"));
  EXPECT_TRUE(bench_.ValueExists(HKCU, classes, "B.Registered"));
  EXPECT_TRUE(bench_.ValueExists(HKCU, classes, "C.Unregistered"));
  EXPECT_FALSE(bench_.KeyExists(HKCU, kExts + "\\.e-choice\\OpenWithProgids"));
  EXPECT_TRUE(bench_.KeyExists(HKCU, kExts + "\\.e-choice\\UserChoice"));
  EXPECT_FALSE(bench_.KeyExists(HKCU, kExts + "\\.f-unregistered"));
  EXPECT_TRUE(bench_.KeyExists(HKCU, kExts32 + "\\.j-empty")) << "its cause was changed";
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\.abc"));
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\EmptyDefault"));
  EXPECT_FALSE(bench_.KeyExists(HKCR, "\\EmptyKey"));
  EXPECT_TRUE(bench_.KeyExists(HKCR, "\\.abd"));
  // With its one invalid class gone, the list of .g-unnamed holds only an
  // empty unnamed value: the extension is unused now.
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding(kLoc + ".g-unnamed", ".g-unnamed", "Unused extension"),
                  Finding(kLoc32 + ".j-empty", ".j-empty", "Unused extension")}));
}

// A class name holding backslashes is deleted as the one value it is; no key
// is made from its parts.
TEST_F(FileExtensionsTest, FixDeletesAClassValueWhoseNameHoldsBackslashes) {
  bench_.LoadReg(R"([HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\.x\OpenWithProgids]
"Bad\\Class"=hex(0):
"Present.Class"=hex(0):

[HKEY_CLASSES_ROOT\Present.Class]
@="Present"
)");
  bench_.Scan(routine_);
  ASSERT_EQ(bench_.FindingColumns(),
            (Rows{Finding(kLoc + ".x\\OpenWithProgids\\Bad\\Class", "Bad\\Class", "Invalid class")}));
  bench_.Fix(0);
  const std::string classes = kExts + "\\.x\\OpenWithProgids";
  EXPECT_FALSE(bench_.ValueExists(HKCU, classes, "Bad\\Class"));
  EXPECT_TRUE(bench_.ValueExists(HKCU, classes, "Present.Class"));
  EXPECT_FALSE(bench_.KeyExists(HKCU, classes + "\\Bad"));
}

// The unnamed value is read as text wherever the walks or the emptiness test
// read it; data of another type ends the scan there.
TEST(FileExtensionsBadInput, AnUnnamedValueOfAnotherTypeEndsTheScan) {
  const char* const fixtures[] = {
      "[HKEY_CLASSES_ROOT\\Numbered]\n@=dword:00000001\n",
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.x]\n"
      "@=hex:01,02\n",
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.x\\OpenWithList]\n"
      "@=dword:00000001\n",
  };
  for (const char* fixture : fixtures) {
    test::CheckFixture bench;
    bench.LoadReg(fixture);
    TRoutineFileExtensions routine;
    EXPECT_EQ(bench.ScanError(routine), "Invalid data type for ''") << fixture;
    EXPECT_TRUE(bench.Findings().empty()) << fixture;
  }
}

// Keys that cannot be read are no reason for a finding; long names and texts
// are judged like short ones.
TEST_F(FileExtensionsTest, UnreadableKeysAndLongNames) {
  const std::string longClass(16000, 'c');
  const std::string longText(40000, 't');
  bench_.LoadReg(
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.locked\\OpenWithProgids]\n"
      "\"Present.Class\"=hex(0):\n\n"
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.long\\OpenWithProgids]\n"
      "\"" + longClass + "\"=hex(0):\n\"Present.Class\"=hex(0):\n\n"
      "[HKEY_CLASSES_ROOT\\.long]\n@=\"" + longText + "\"\n\n"
      "[HKEY_CLASSES_ROOT\\LockedEmpty]\n\n"
      "[HKEY_CLASSES_ROOT\\Present.Class]\n@=\"Present\"\n");
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKCU, kExts + "\\.locked\\OpenWithProgids",
                                           KeyRefusal::Unreadable()));
  ASSERT_TRUE(bench_.Registry().SetRefusal(HKCR, "\\LockedEmpty", KeyRefusal::Unreadable()));
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(),
            (Rows{Finding(kLoc + ".long\\OpenWithProgids\\" + longClass, longClass, "Invalid class"),
                  Finding("HKCR\\.long", longText, "Invalid application")}));
}

// An extension whose key, or one of whose open-with keys, cannot be read
// counts as holding data: such an extension was once called unused and its
// whole key deleted. Readable keys are judged as ever.
TEST(FileExtensionsUnreadable, AKeyThatCannotBeReadIsNeverTheReasonForADeletion) {
  const struct {
    const char* name;
    std::string reg;         // below the extension ".x"
    const char* unreadable;  // below ".x"; "" for the extension itself
    Rows findings;
  } cases[] = {
      {"an unreadable class list", "\\OpenWithProgids]\n\"Present.Class\"=hex(0):\n", "\\OpenWithProgids", {}},
      {"an unreadable program list", "\\OpenWithList]\n\"a\"=\"app.exe\"\n", "\\OpenWithList", {}},
      {"an unreadable user choice", "\\UserChoice]\n\"Progid\"=\"Present.Class\"\n", "\\UserChoice", {}},
      {"an unreadable extension", "\\OpenWithList]\n", "", {}},
      {"a readable empty class list", "\\OpenWithProgids]\n", nullptr,
       {Finding(kLoc + ".x", ".x", "Unused extension")}},
      {"a readable list of unregistered classes",
       "\\OpenWithProgids]\n\"Gone.Class\"=hex(0):\n[HKEY_CURRENT_USER" + kExts +
           "\\.x\\OpenWithList]\n\"a\"=\"app.exe\"\n",
       nullptr, {Finding(kLoc + ".x\\OpenWithProgids", "OpenWithProgids", "Unused key")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CheckFixture bench;
    bench.LoadReg("[HKEY_CURRENT_USER" + kExts + "\\.x" + c.reg +
                  "[HKEY_CLASSES_ROOT\\Present.Class]\n@=\"Present\"\n");
    if (c.unreadable != nullptr) {
      ASSERT_TRUE(bench.Registry().SetRefusal(HKCU, kExts + "\\.x" + c.unreadable, KeyRefusal::Unreadable()));
    }
    TRoutineFileExtensions routine;
    bench.Scan(routine);
    Rows fileExts;
    for (const Row& row : bench.FindingColumns())
      if (row[1].starts_with("HKCU")) fileExts.push_back(row);
    EXPECT_EQ(fileExts, c.findings);
  }
}

// The top-level keys the repair guard keeps (a walked key such as an empty
// CLSID) are not listed; another empty key is.
TEST_F(FileExtensionsTest, EmptyClassesRootKeysTheRepairWouldBeRefusedAreNotListed) {
  bench_.LoadReg("[HKEY_CLASSES_ROOT\\CLSID]\n\n[HKEY_CLASSES_ROOT\\EmptyKey]\n");
  bench_.Scan(routine_);
  EXPECT_EQ(bench_.FindingColumns(), (Rows{Finding("HKCR\\EmptyKey", "", "Empty key")}));
}

// Each extension and each top-level key costs a fixed number of opens and
// enumeration steps, whatever the number of keys: at most what the walks
// ask for (12 opens per extension with a used class list, two per top-level
// key with one value).
TEST_F(FileExtensionsTest, WorkPerKeyDoesNotGrowWithTheNumberOfKeys) {
  const std::size_t n = 400;
  std::string reg = "[HKEY_CLASSES_ROOT\\Registered.Class]\n@=\"x\"\n\n";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string ext = ".e" + std::to_string(i);
    reg += "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" +
           ext + "\\OpenWithProgids]\n\"Registered.Class\"=hex(0):\n\n";
    reg += "[HKEY_CLASSES_ROOT\\" + ext + "]\n@=\"Registered.Class\"\n\n";
  }
  bench_.LoadReg(reg);
  test::CountingRegistry counting(bench_.Registry());
  bench_.Scan(routine_);
  EXPECT_TRUE(bench_.Findings().empty());
  EXPECT_LE(counting.OpenCount(), 12 * n + 2 * n + 40);
  EXPECT_LE(counting.EnumKeyCount(), 2 * n + 10);
  EXPECT_LE(counting.EnumValueCount(), 3 * n + n + 20);
}

}  // namespace
}  // namespace qv

// The in-process registry editor, driven by the command lines the backup and
// restore build: a blank, /e, the quoted file, the quoted key; a blank, /s,
// /i, the quoted file and ".reg" glued after the closing quote.
#include <gtest/gtest.h>

#include "platform/registry/uRegistry.h"
#include "platform/uUtils.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

using test::MappedTree;

// Each test starts from Path stored under HKCU\Software\Demo\Sub and an existing output folder, so
// exports have a place to write and a known value to restore.
class RegistryEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistryAccessor accessor(FullAccess);
    // The second argument lets Open create the key chain, so SetUp works whether or not an earlier
    // test removed Demo.
    ASSERT_TRUE(accessor.Open("\\Software\\Demo\\Sub", true));
    accessor.WriteText("Path", "C:\\Apps\\x.exe");
    tree_.AddFolder("C:\\B\\05-17-2011  14.03.09");
  }
  // The result is only whether the process started; how the editor itself ended is read afterwards
  // through LastExitCode.
  bool Regedit(const std::string& commandLine) {
    return CreateProcessAndWait(WindowsDirectory() + "regedit.exe", commandLine, ShowState::Hide);
  }
  // Takes the newest entry in the mapped tree's program history; a missing exit code reads as 99,
  // which matches neither the 0 nor the 1 the tests expect.
  std::uint32_t LastExitCode() { return tree_.Programs().History().back().exitCode.value_or(99); }
  static std::string DemoValue() {
    RegistryAccessor accessor(ReadAccess);
    // Opening without create means a removed key yields "<no key>" rather than being recreated
    // empty.
    return accessor.Open("\\Software\\Demo\\Sub", false) ? accessor.ReadText("Path") : "<no key>";
  }

  MappedTree tree_;
  // Kept without extension so each test can put ".reg" inside or outside the quotes.
  const std::string file_ = "C:\\B\\05-17-2011  14.03.09\\HKEY_CURRENT_USER";
};

TEST_F(RegistryEditorTest, ExportsAKeyAndImportsItBack) {
  ASSERT_TRUE(Regedit(" /e \"" + file_ + ".reg\" \"HKEY_CURRENT_USER\""));
  EXPECT_EQ(LastExitCode(), 0u);
  const std::string bytes = tree_.ReadFile(file_ + ".reg");
  // Checking the size first keeps substr from comparing a file shorter than the two marker bytes.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "version 5: UTF-16LE with BOM";

  // Removing the parent Demo takes Sub with it, so Path can only come back through the import.
  RegistryAccessor(FullAccess).RemoveKey("\\Software\\Demo");
  ASSERT_EQ(DemoValue(), "<no key>");
  // The restore hands over the branch file with its extension; ".reg" follows the quote.
  ASSERT_TRUE(Regedit(" /s /i \"" + file_ + ".reg\".reg"));
  EXPECT_EQ(LastExitCode(), 0u);
  EXPECT_EQ(DemoValue(), "C:\\Apps\\x.exe");
}

TEST_F(RegistryEditorTest, ImportTriesTheGluedExtensionWhenTheQuotedNameIsMissing) {
  ASSERT_TRUE(Regedit(" /e \"" + file_ + ".reg\" \"HKEY_CURRENT_USER\\Software\\Demo\""));
  RegistryAccessor(FullAccess).RemoveKey("\\Software\\Demo");
  // Only the name with ".reg" after the quote exists here, so the import must try that name once
  // the quoted one is not found.
  ASSERT_TRUE(Regedit(" /s /i \"" + file_ + "\".reg"));
  EXPECT_EQ(LastExitCode(), 0u);
  EXPECT_EQ(DemoValue(), "C:\\Apps\\x.exe");
}

TEST_F(RegistryEditorTest, AnsiExportWritesRegedit4) {
  // This line begins with the program name and uses /A; rfind at position 0 checks that the file
  // starts with REGEDIT4.
  ASSERT_TRUE(Regedit("regedit.exe /A \"C:\\B\\demo.reg\" \"HKEY_CURRENT_USER\\Software\\Demo\""));
  EXPECT_EQ(tree_.ReadFile("C:\\B\\demo.reg").rfind("REGEDIT4", 0), 0u);
}

TEST_F(RegistryEditorTest, FailuresEndWithExitCodeOneAndChangeNothing) {
  struct Case {
    const char* what;
    std::string commandLine;
  } cases[] = {
      {"missing key", " /e \"C:\\B\\x.reg\" \"HKEY_CURRENT_USER\\Software\\Nothing\""},
      {"unknown root", " /e \"C:\\B\\x.reg\" \"HKEY_DYN_DATA\""},
      {"missing folder", " /e \"C:\\Nowhere\\x.reg\" \"HKEY_CURRENT_USER\""},
      {"no file", " /e"},
      {"missing file", " /s /i \"C:\\B\\missing.reg\".reg"},
      {"not a .reg file", " /s /i \"C:\\B\\notes.txt\""},
  };
  // The file would change Path if it were imported, so the final DemoValue check catches an import
  // that reads it anyway.
  tree_.AddFile("C:\\B\\notes.txt", "[HKEY_CURRENT_USER\\Software\\Demo]\r\n\"Path\"=\"changed\"\r\n");
  for (const Case& c : cases) {
    // Every failing case must still start the process; failure shows only as exit code 1, no
    // output file and an unchanged Path.
    EXPECT_TRUE(Regedit(c.commandLine)) << c.what << ": it starts";
    EXPECT_EQ(LastExitCode(), 1u) << c.what;
    EXPECT_FALSE(tree_.Exists("C:\\B\\x.reg")) << c.what;
    EXPECT_FALSE(tree_.Exists("C:\\Nowhere\\x.reg")) << c.what;
    EXPECT_EQ(DemoValue(), "C:\\Apps\\x.exe") << c.what;
  }
}

// As Windows' regedit: the line it cannot read is left out, the rest imported.
TEST_F(RegistryEditorTest, AnImportPassesOverABadLineAndEndsWithExitCodeOne) {
  // dword:123456789 has nine hex digits, one more than a 32-bit value holds, so that line cannot
  // be read while the Path line after it still imports.
  tree_.AddFile("C:\\B\\bad.reg",
                "Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_CURRENT_USER\\Software\\Demo\\Sub]\r\n"
                "\"Count\"=dword:123456789\r\n"
                "\"Path\"=\"changed\"\r\n");
  ASSERT_TRUE(Regedit(" /s \"C:\\B\\bad.reg\""));
  EXPECT_EQ(LastExitCode(), 1u);
  EXPECT_EQ(DemoValue(), "changed");
  RegistryAccessor accessor(ReadAccess);
  ASSERT_TRUE(accessor.Open("\\Software\\Demo\\Sub", false));
  EXPECT_FALSE(accessor.HasValue("Count"));
}

TEST_F(RegistryEditorTest, LivesInTheWindowsFolderOnly) {
  // The same file name in any other folder does not start.
  EXPECT_FALSE(CreateProcessAndWait("C:\\Tools\\regedit.exe", " /e \"C:\\B\\x.reg\"", ShowState::Hide));
  tree_.Files().SetEnvironment("SystemRoot", "D:\\WINNT");
  tree_.RegisterRegistryEditor();
  // After SystemRoot moves to D:\WINNT and the editor is registered again, the lookup matches a
  // path written in different letter case.
  EXPECT_TRUE(CreateProcessAndWait("d:\\winnt\\REGEDIT.EXE", "", ShowState::Hide));
}

}  // namespace
}  // namespace qv

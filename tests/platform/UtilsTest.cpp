// Path conversion and file tests on a small mapped machine:
//   C:\Windows\notepad.exe, C:\Windows\System32\{rundll32.exe, shell32.dll}
//   C:\Program Files\App\app.exe, C:\Program Files\My.Executables\app.exe
//   C:\Program Files\Quorvane\tool.exe (the current folder)
//   C:\A B\x.exe, C:\A\x.exe, C:\Apps\Tool.EXE, C:\Données\Été.exe
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Platform.h"
#include "platform/uUtils.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

using test::MappedTree;

// Each test starts from the same mapped tree, built afresh in SetUp; tests that need more files
// add them to tree_ themselves.
class UtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file :
         {"C:\\Windows\\notepad.exe", "C:\\Windows\\System32\\rundll32.exe",
          "C:\\Windows\\System32\\shell32.dll", "C:\\Program Files\\App\\app.exe",
          "C:\\Program Files\\My.Executables\\app.exe", "C:\\Program Files\\Quorvane\\tool.exe",
          "C:\\A B\\x.exe", "C:\\A\\x.exe", "C:\\Apps\\Tool.EXE",
          "C:\\Donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.exe"})
      tree_.AddFile(file);
  }
  MappedTree tree_;
};

// The quoted path is cut at its closing quote and lower-cased; an unquoted one is cut after the
// ".exe" or ".dll" it holds, or at a comma; a leading '@' goes; bare names found on the mapped
// machine come back as the full path found; "x$" becomes drive "x:\"; a UNC path comes back
// unchanged, arguments and all.
TEST_F(UtilsTest, CommandLineToFilePathFollowsItsSteps) {
  struct Case {
    std::string text;
    std::string path;
  } cases[] = {
      {"\"C:\\Program Files\\App\\app.exe\" /background", "c:\\program files\\app\\app.exe"},
      {"\"C:\\A B\\x.exe\" -y", "c:\\a b\\x.exe"},
      {"C:\\A\\x.exe.bak", "c:\\a\\x.exe"},
      {"C:\\Windows\\System32\\shell32.dll,-21", "c:\\windows\\system32\\shell32.dll"},
      {"@%SystemRoot%\\system32\\shell32.dll,-21", "%systemroot%\\system32\\shell32.dll"},
      {"rundll32.exe shell32.dll,Control_RunDLL", "C:\\Windows\\system32\\rundll32.exe"},
      {"RunDll32 printui.dll,PrintUIEntry", "C:\\Windows\\system32\\rundll32.exe"},
      {"notepad.exe", "C:\\Windows\\notepad.exe"},
      {"NOTEPAD.EXE /p x.txt", "C:\\Windows\\notepad.exe"},
      {"shell32.dll", "C:\\Windows\\system32\\shell32.dll"},
      {"notepad", "notepad"},
      {"tool -x", "tool.exe"},
      {"C:\\Apps\\Tool", "c:\\apps\\tool.exe"},
      {"C:\\Apps\\Tool -silent", "c:\\apps\\tool.exe"},
      {"C:\\Program Files\\My.Executables\\app.exe -x", "c:\\program files\\my.executables\\app.exe"},
      {"C:\\Lib\\x.dllcache\\y.dll,1", "c:\\lib\\x.dllcache\\y.dll"},
      {"\\\\server\\share\\file.exe /x", "\\\\server\\share\\file.exe /x"},
      {"d$", "d:\\"},
      {"D$", "d:\\"},
      {"\"c$\"", "c:\\"},
      {"c:\\app\\app.exe   \t", "c:\\app\\app.exe"},
      {"\"C:\\Donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.exe\" /q", "c:\\donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.exe"},
      // Bad registry text: each gives what the steps define.
      {"", ""},
      {"/x", ""},
      {"\"", ""},
      {"\"\"", ""},
      {"@", ""},
      {"$", ":\\"},
      {",", ""},
      {"\"C:\\A B\\x.exe", "c:\\a b\\x.exe"},
      {"%windir\\notepad.exe", "%windir\\notepad.exe"},
  };
  // The bad-text cases pin down what each step gives on odd input, for example "$" keeps an empty
  // drive letter and becomes ":\", and a quote left open still gives the path.
  for (const Case& c : cases) EXPECT_EQ(CommandLineToFilePath(c.text), c.path) << c.text;
}

// 50000 characters must pass through without being cut to a fixed buffer size.
TEST_F(UtilsTest, CommandLineToFilePathCopesWithVeryLongText) {
  const std::string name(50000, 'a');
  EXPECT_EQ(CommandLineToFilePath(name), name);
  EXPECT_EQ(CommandLineToFilePath("\"C:\\" + name + "\\x.exe\" /y"), "c:\\" + name + "\\x.exe");
  // 40000 quotes: only the outer pair is taken off as quoting, so 39998 remain.
  EXPECT_EQ(CommandLineToFilePath(std::string(40000, '"')), std::string(39998, '"'));
}

// Strict off lets text that cannot be resolved pass as existing: bare names not found, relative
// paths, unexpanded variables, UNC paths and 40000 percent signs. Strict on needs the file to be
// found. Text that resolves to a missing path fails both ways.
TEST_F(UtilsTest, PathExistsTestsRegistryData) {
  struct Case {
    std::string text;
    bool exists;        // Strict off
    bool strictExists;  // Strict on
  } cases[] = {
      {"C:\\Windows\\notepad.exe", true, true},
      {"\"%WINDIR%\\notepad.exe\"", true, true},
      {"%windir%\\NOTEPAD.EXE /p", true, true},
      {"\"C:\\Program Files\\App\\app.exe\" /background", true, true},
      {"\"C:\\Program Files\\Missing\\app.exe\" /background", false, false},
      {"C:\\Apps", true, true},
      {"C:\\Apps\\", true, true},
      {"@%SystemRoot%\\system32\\shell32.dll,-21", true, true},
      {"@%SystemRoot%\\system32\\gone.dll,-21", false, false},
      {"rundll32.exe shell32.dll,Control_RunDLL", true, true},
      {"notepad.exe", true, true},
      {"nosuchprogram.exe", true, false},
      {"relative\\path.exe", true, false},
      {"%nosuch%\\x.exe", true, false},
      {"\\\\server\\share\\file.exe", true, false},
      {"c$", true, true},
      {"d$", false, false},
      {"\"C:\\Windows\\notepad.exe", true, true},
      {"\"C:\\Donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.exe\" /q", true, true},
      // Bad registry text.
      {"", false, false},
      {"\"", false, false},
      {"\"\"", false, false},
      {"/x", false, false},
      {"@", false, false},
      {"$", false, false},
      {"%", false, false},
      {"C:\\" + std::string(40000, 'a'), false, false},
      {std::string(40000, '%'), true, false},
  };
  for (const Case& c : cases) {
    // Only the first 80 characters are printed, so the 40000-character cases keep the failure
    // message readable.
    EXPECT_EQ(PathExists(c.text, false), c.exists) << c.text.substr(0, 80);
    EXPECT_EQ(PathExists(c.text, true), c.strictExists) << "Strict: " << c.text.substr(0, 80);
  }
}

// Only a drive letter followed by a backslash at the start counts, checked after quotes are
// removed and variables expanded: "c:x" is drive-relative, and "x C:\y" has its drive too late.
TEST_F(UtilsTest, IsAbsolutePathLooksForADriveAfterUnquotingAndExpanding) {
  struct Case {
    const char* text;
    bool absolute;
  } cases[] = {
      {"C:\\x", true},           {"\"C:\\x y\" /z", true},  {"%windir%\\x", true},
      {"%HOMEPATH%\\x", false},  {"x\\y", false},           {"\\\\server\\x", false},
      {"c:x", false},            {"\"\"", false},           {"\"", false},
      {"", false},               {"x C:\\y", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.text), c.absolute) << c.text;
}

// With IsWow64 answering Yes, System32 and SysWOW64 paths also count when found in Sysnative, and
// Program Files (x86) ones when found in Program Files. With No or NotAvailable, only the path as
// given counts, so both give the same results.
TEST_F(UtilsTest, FileExistsRedirectedTriesTheNativeFoldersUnderWow64) {
  tree_.AddFile("C:\\Windows\\Sysnative\\x.dll");  // what a 32-bit process sees as native
  tree_.AddFile("C:\\Program Files\\Native\\n.exe");
  struct Case {
    const char* path;
    bool under64;  // IsWow64 true
    bool native;   // IsWow64 false
  } cases[] = {
      {"C:\\Windows\\System32\\x.dll", true, false},
      {"C:\\WINDOWS\\SYSTEM32\\X.DLL", true, false},
      {"C:\\Windows\\SysWOW64\\x.dll", true, false},
      {"C:\\Program Files (x86)\\Native\\n.exe", true, false},
      {"C:\\PROGRAM FILES (X86)\\Native", true, false},
      {"C:\\Windows\\System32\\rundll32.exe", true, true},
      {"C:\\Windows\\System32", true, true},
      {"C:\\Windows\\System32\\gone.dll", false, false},
  };
  for (const Case& c : cases) {
    // The answer is set again before each call, so a value kept from an earlier case cannot decide
    // the result.
    tree_.Files().SetWow64(Wow64Answer::Yes);
    EXPECT_EQ(FileExistsRedirected(c.path), c.under64) << c.path;
    tree_.Files().SetWow64(Wow64Answer::No);
    EXPECT_EQ(FileExistsRedirected(c.path), c.native) << c.path;
    tree_.Files().SetWow64(Wow64Answer::NotAvailable);
    EXPECT_EQ(FileExistsRedirected(c.path), c.native) << c.path;
  }
  tree_.Files().SetWow64(Wow64Answer::Yes);
  // PathExists goes through the same redirection once it has unquoted the text and dropped the
  // arguments.
  EXPECT_TRUE(PathExists("\"C:\\Windows\\SysWOW64\\x.dll\" /s", true));
}

// The 64-bit program on 64-bit Windows judges what 32-bit programs registered
// as they see it: their "system32" is SysWOW64, their "%ProgramFiles%" is
// "Program Files (x86)".
TEST_F(UtilsTest, FileExistsRedirectedFindsThe32BitFilesOnA64BitWindows) {
  // On 64-bit Windows, system32 is also looked for in SysWOW64 and Program Files in Program Files
  // (x86), in any letter case. Only whole folder names match: "system32x", "Program Filesx" and a
  // doubled "(x86)" find nothing.
  tree_.AddFile("C:\\Windows\\SysWOW64\\foo32.dll");
  tree_.AddFile("C:\\Program Files (x86)\\Old\\old32.exe");
  struct Case {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\Windows\\system32\\foo32.dll", true},
      {"c:\\WINDOWS\\SYSTEM32\\FOO32.DLL", true},
      {"C:\\Windows\\SysWOW64\\foo32.dll", true},
      {"C:\\Windows\\SysWOW64\\shell32.dll", false},
      {"C:\\Windows\\system32x\\foo32.dll", false},
      {"C:\\Program Files\\Old\\old32.exe", true},
      {"C:\\Program Files\\Old", true},
      {"C:\\Program Files (x86)\\App\\app.exe", true},
      {"C:\\Program Filesx\\Old\\old32.exe", false},
      {"C:\\Program Files (x86) (x86)\\Old\\old32.exe", false},
      {"C:\\Program Files\\Gone\\gone.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExistsRedirected(c.path), c.exists) << c.path;
  // The redirection also works after expansion, with the quotes, the ",-1" resource part and the
  // arguments removed.
  EXPECT_TRUE(PathExists("\"%SystemRoot%\\System32\\foo32.dll\",-1", true));
  EXPECT_TRUE(PathExists("%ProgramFiles%\\Old\\old32.exe /s", true));

  // With SysWOW64 gone, the 32-bit view is no longer tried, so the file under Program Files (x86)
  // is no longer found through Program Files.
  ASSERT_TRUE(tree_.Files().RemoveTree("C:\\Windows\\SysWOW64"));
  EXPECT_FALSE(FileExistsRedirected("C:\\Program Files\\Old\\old32.exe"))
      << "a 32-bit Windows has no second view";
}

// A failed IsWow64 query raises Wow64Error with its message, and the file checks do not catch it.
TEST_F(UtilsTest, FailedWow64QueryRaisesThroughTheFileTests) {
  tree_.Files().SetWow64(Wow64Answer::CallFailed);
  try {
    IsWow64();
    FAIL() << "no error raised";
  } catch (const Wow64Error& error) {
    EXPECT_STREQ(error.what(), "IsWow64: bad process handle");
  }
  // The error is raised even though notepad.exe exists, so the WOW64 question is asked before the
  // file is looked up.
  EXPECT_THROW(FileExistsRedirected("C:\\Windows\\notepad.exe"), Wow64Error)
      << "asked even when the file exists";
  EXPECT_THROW(PathExists("notepad.exe", false), Wow64Error);
}

// SystemDirectory is SystemRoot with "\system32\" appended, so "D:\WINNT" gives
// "D:\WINNT\system32\".
TEST_F(UtilsTest, SystemAndWindowsDirectoriesEndInABackslash) {
  struct Case {
    const char* systemRoot;
    const char* systemDirectory;
    const char* windowsDirectory;
  } cases[] = {
      {"C:\\Windows", "C:\\Windows\\system32\\", "C:\\Windows\\"},
      {"D:\\WINNT", "D:\\WINNT\\system32\\", "D:\\WINNT\\"},
      {"C:\\OS\\Windows", "C:\\OS\\Windows\\system32\\", "C:\\OS\\"},
  };
  for (const Case& c : cases) {
    tree_.Files().SetEnvironment("SystemRoot", c.systemRoot);
    EXPECT_EQ(SystemDirectory(), c.systemDirectory) << c.systemRoot;
    EXPECT_EQ(WindowsDirectory(), c.windowsDirectory) << c.systemRoot;
  }
}

// Codes: platform 1 gives 1, 2 or 3 for 4.0, 4.10 and 4.90. Platform 2 gives 4 for 3.51 or 4.x,
// and 5, 6 or 7 for 5.0, 5.1 or 5.2. Any other platform or version gives 0.
TEST_F(UtilsTest, WindowsVersionCodeReadsTheRecord) {
  struct Case {
    std::uint32_t platformId, major, minor;
    int code;
  } cases[] = {
      {1, 4, 0, 1},  {1, 4, 10, 2}, {1, 4, 90, 3}, {1, 4, 3, 0},  {1, 5, 0, 0},  {2, 5, 2, 7},
      {2, 5, 1, 6},  {2, 5, 0, 5},  {2, 4, 0, 4},  {2, 3, 51, 4}, {2, 5, 3, 0},  {2, 6, 1, 0},
      {2, 10, 0, 0}, {0, 4, 0, 0},  {3, 5, 1, 0},
  };
  for (const Case& c : cases) {
    tree_.Files().SetVersion(VersionRecord{c.platformId, c.major, c.minor});
    // RefreshVersionInfo must be called after each SetVersion; WindowsVersionCode reads the record
    // it stores.
    EXPECT_TRUE(RefreshVersionInfo());
    EXPECT_EQ(WindowsVersionCode(), c.code) << c.platformId << " " << c.major << "." << c.minor;
  }
  // With no record, the refresh fails, the stored info is marked invalid and the code falls back
  // to 0.
  tree_.Files().SetVersion(std::nullopt);
  EXPECT_FALSE(RefreshVersionInfo());
  EXPECT_FALSE(CurrentVersionInfo().valid);
  EXPECT_EQ(WindowsVersionCode(), 0) << "after a failed query";
}

// "||" gives {"", ""}: three pieces, of which only the empty tail is dropped.
TEST(SplitString, SplitsAtEveryDelimiterAndDropsOnlyAnEmptyTail) {
  using List = std::vector<std::string>;
  struct Case {
    const char* text;
    List list;
  } cases[] = {
      {"a|b", {"a", "b"}}, {"a||b", {"a", "", "b"}}, {"|a", {"", "a"}}, {"a|", {"a"}},
      {"", {}},           {"|", {""}},              {"abc", {"abc"}}, {"||", {"", ""}},
  };
  for (const Case& c : cases) {
    // The list starts non-empty, so each case also checks that SplitString empties it before
    // filling it.
    List list{"left over"};
    SplitString(c.text, '|', list);
    EXPECT_EQ(list, c.list) << c.text;
  }
}

// The launcher passes the argument text unchanged, leading space included, as the command line,
// and reports false for a program it cannot start.
TEST_F(UtilsTest, ProgramsStartThroughTheInstalledLauncher) {
  std::string commandLine;
  tree_.Programs().Register("C:\\Windows\\regedit.exe", [&](const ProgramRun& run) {
    commandLine = run.CommandLine();
    return 0u;
  });
  EXPECT_TRUE(CreateProcessAndWait(WindowsDirectory() + "regedit.exe", " /s /i \"f\".reg",
                                   ShowState::Hide));
  EXPECT_EQ(commandLine, " /s /i \"f\".reg");
  EXPECT_FALSE(CreateProcessAndWait("C:\\Windows\\nothing.exe", "", ShowState::Hide));

  int pumps = 0;
  PlatformServices services = Platform::Services();
  services.processMessages = [&] { ++pumps; };
  // ScopedPlatform puts these services in place for the rest of the test, so the wait below calls
  // the counting pump.
  ScopedPlatform withPump(services);
  tree_.Programs().Register("MakeSystemRestore.exe", [](const ProgramRun&) { return 0u; });
  // ShellRunAndWait returns nothing, so the pump count and the launcher's history are what the
  // test can check.
  ShellRunAndWait(nullptr, "C:\\Program Files\\Quorvane\\MakeSystemRestore.exe");
  EXPECT_GE(pumps, 1) << "the application's pump runs while it waits";
  ShellRunAndWait(nullptr, "C:\\Program Files\\Quorvane\\Missing.exe");
  // The missing program is still recorded in the history, marked as not started.
  EXPECT_EQ(tree_.Programs().History().back().started, false);
}

}  // namespace
}  // namespace qv

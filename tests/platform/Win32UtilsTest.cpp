// The path, file and process operations on the real Win32 services (Wine's
// when run on Linux).
#include "platform/Win32Api.h"
#include "platform/ServicesWin32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Platform.h"
#include "platform/uUtils.h"

namespace qv {
namespace {

// Compares the end of text with tail, ignoring ASCII letter case; the size check comes first
// because substr would throw if tail were longer than text.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && SameTextAsciiCase(text.substr(text.size() - tail.size()), tail);
}

// Each test gets the real Win32 services, installed through ScopedPlatform; platform_ is declared
// after the four services, so they are built before it and outlive it when the fixture is
// destroyed.
class Win32Utils : public ::testing::Test {
 protected:
  Win32FileSystem files_;
  Win32Processes processes_;
  Win32Shell shell_;
  Win32Locale locale_;
  ScopedPlatform platform_{PlatformServices{
      .files = &files_, .processes = &processes_, .shell = &shell_, .locale = &locale_}};
};

TEST_F(Win32Utils, SystemFoldersEndInABackslash) {
  const std::string system = SystemDirectory();
  const std::string windows = WindowsDirectory();
  EXPECT_TRUE(EndsWith(system, "\\system32\\")) << system;
  EXPECT_TRUE(EndsWith(windows, "\\")) << windows;
  // The Windows folder must be a leading part of the system folder, compared up to the Windows
  // folder's full length.
  EXPECT_EQ(system.compare(0, windows.size(), windows), 0) << windows << " within " << system;
  // The folder has to exist on disk, not just look like a folder name.
  EXPECT_TRUE(files_.DirectoryExists(windows));
}

TEST_F(Win32Utils, PathExistsFindsFilesOfTheWindowsFolder) {
  const std::string notepad = WindowsDirectory() + "notepad.exe";
  // The later checks depend on notepad.exe being in the Windows folder, so the test stops here if
  // it is absent.
  ASSERT_TRUE(files_.FileExists(notepad)) << notepad;
  EXPECT_TRUE(PathExists(notepad, true));
  // Quotes, an environment variable, a different letter case and trailing arguments still lead to
  // the same file.
  EXPECT_TRUE(PathExists("\"%WINDIR%\\NOTEPAD.EXE\" /p x.txt", true));
  // A leading @ and a trailing comma part are passed over and the variable is expanded before the
  // lookup.
  EXPECT_TRUE(PathExists("@%SystemRoot%\\system32\\shell32.dll,-21", true));
  EXPECT_TRUE(PathExists(SystemDirectory(), true)) << "a folder";
  EXPECT_FALSE(PathExists(WindowsDirectory() + "no-such-file.exe", true));
  EXPECT_TRUE(PathExists("no-such-file.exe", false));
  EXPECT_FALSE(PathExists("no-such-file.exe", true));
  // A bare program name resolves to its full path in the Windows folder.
  EXPECT_EQ(CommandLineToFilePath("notepad.exe"), notepad);
  // The arguments are dropped, .exe is added and the file is found in the system folder.
  EXPECT_EQ(CommandLineToFilePath("rundll32 shell32.dll,Control_RunDLL"),
            SystemDirectory() + "rundll32.exe");
  // Twenty-four characters: the notepad path, then a zero byte and an x, so the whole text is
  // checked and not just the part before the zero.
  EXPECT_FALSE(files_.FileExists(std::string("C:\\windows\\notepad.exe\0x", 24)));
}

TEST_F(Win32Utils, Wow64AndVersionOfA64BitProgram) {
  // The test program is built as 64-bit, so it must not report running under WOW64.
  EXPECT_FALSE(IsWow64());
  EXPECT_TRUE(RefreshVersionInfo());
  EXPECT_EQ(CurrentVersionInfo().record.platformId, 2u);
  EXPECT_GE(CurrentVersionInfo().record.major, 5u);
  const int code = WindowsVersionCode();
  // Only a code of 0 or one from 5 to 7 is accepted.
  EXPECT_TRUE(code == 0 || (code >= 5 && code <= 7)) << code;
}

TEST_F(Win32Utils, CreateProcessAndWaitRunsARealProgram) {
  const std::string cmd = SystemDirectory() + "cmd.exe";
  // The marker sits in the temporary folder and is removed first, so a file left by an earlier run
  // cannot satisfy the check.
  const std::string marker = files_.ExpandEnvironment("%TEMP%") + "\\quorvane-utils-marker.txt";
  files_.RemoveFile(marker);
  // cmd writes the marker only as it runs, so finding it right after the call returns shows the
  // call waited for the program to end.
  EXPECT_TRUE(CreateProcessAndWait(cmd, " /c echo done> \"" + marker + "\"", ShowState::Hide));
  EXPECT_TRUE(files_.FileExists(marker)) << "the wait lasted until the program had written it";
  EXPECT_TRUE(files_.RemoveFile(marker));
  // A program that cannot be started makes the call return false.
  EXPECT_FALSE(CreateProcessAndWait(WindowsDirectory() + "no-such-program.exe", "", ShowState::Hide));
}

TEST_F(Win32Utils, ShellRunAndWaitPumpsUntilTheProgramHasEnded) {
  int pumps = 0;
  PlatformServices services = Platform::Services();
  // The hook counts every message pump during the wait; the copied services keep the fixture's
  // file and process services.
  services.processMessages = [&] { ++pumps; };
  ScopedPlatform withPump(services);
  const std::string marker = files_.ExpandEnvironment("%TEMP%") + "\\quorvane-shell-run.cmd";
  const std::string done = files_.ExpandEnvironment("%TEMP%") + "\\quorvane-shell-run.txt";
  files_.RemoveFile(done);
  // The script writes the done file and then exits with code 259; the checks below show the wait
  // still ended only after the script had run.
  ASSERT_TRUE(files_.WriteFile(marker, "@echo done> \"" + done + "\"\r\n@exit 259\r\n"));
  ShellRunAndWait(nullptr, marker);
  EXPECT_TRUE(files_.FileExists(done)) << "returned only after the program had run";
  EXPECT_GE(pumps, 1);
  files_.RemoveFile(done);
  files_.RemoveFile(marker);
  pumps = 0;
  // When nothing starts, no pump happens, so the count stays at zero.
  ShellRunAndWait(nullptr, WindowsDirectory() + "no-such-program.exe");
  EXPECT_EQ(pumps, 0) << "nothing started, nothing waited for";
}

TEST_F(Win32Utils, FilesAndFoldersRoundTrip) {
  const std::string folder = files_.ExpandEnvironment("%TEMP%") + "\\quorvane-utils-test";
  files_.RemoveFile(folder + "\\b.bin");
  files_.RemoveFile(folder + "\\A.txt");
  // Leftovers from an earlier run are removed first; these calls may fail when nothing is there.
  files_.RemoveEmptyDirectory(folder);
  ASSERT_TRUE(files_.MakeDirectory(folder));
  // A second MakeDirectory on a folder that already exists reports false.
  EXPECT_FALSE(files_.MakeDirectory(folder));
  // A five-byte string built with an explicit length, so its zero bytes stay inside and the round
  // trip must keep all five bytes.
  const std::string bytes("\xFF\xFE\0\0x", 5);
  EXPECT_TRUE(files_.WriteFile(folder + "\\b.bin", bytes));
  EXPECT_TRUE(files_.WriteFile(folder + "\\A.txt", ""));
  // The file is read back under a name in other letter case, so the lookup ignores case.
  EXPECT_EQ(files_.ReadFile(folder + "\\B.BIN"), bytes);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : files_.ListDirectory(folder)) names.push_back(entry.name);
  // Sorting removes any dependence on the order in which the directory is listed.
  std::sort(names.begin(), names.end());
  // The listing keeps each name's written case and holds only the two files.
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.bin"}));
  // Removal fails while the folder still holds files.
  EXPECT_FALSE(files_.RemoveEmptyDirectory(folder)) << "not empty";
  EXPECT_TRUE(files_.RemoveFile(folder + "\\b.bin"));
  EXPECT_TRUE(files_.RemoveFile(folder + "\\A.txt"));
  EXPECT_TRUE(files_.RemoveEmptyDirectory(folder));
  EXPECT_FALSE(files_.DirectoryExists(folder));
}

TEST_F(Win32Utils, EnvironmentExpandsBeyond256Characters) {
  std::string text;
  // Forty copies of a 13-character variable reference make 520 characters before expansion, so any
  // fixed 256-character buffer would be too small.
  for (int i = 0; i < 40; ++i) text += "%SystemRoot%;";
  const std::string expanded = files_.ExpandEnvironment(text);
  EXPECT_GT(expanded.size(), 256u);
  EXPECT_EQ(expanded.find('%'), std::string::npos);
  // An unknown variable is left as written, percent signs included.
  EXPECT_EQ(files_.ExpandEnvironment("%no-such-variable%"), "%no-such-variable%");
}

TEST_F(Win32Utils, ProgramAndProcessesKnowThemselves) {
  // ProgramPath names the running test executable.
  EXPECT_TRUE(EndsWith(files_.ProgramPath(), "qv_win32_utils_tests.exe")) << files_.ProgramPath();
  const DWORD self = GetCurrentProcessId();
  const auto processes = processes_.ListProcesses();
  const auto found = std::find_if(processes.begin(), processes.end(),
                                  [&](const ProcessEntry& entry) { return entry.id == self; });
  // The process list must include this test's own process.
  ASSERT_NE(found, processes.end());
  EXPECT_TRUE(SameTextAsciiCase(found->exeFile, "qv_win32_utils_tests.exe")) << found->exeFile;
  EXPECT_TRUE(EndsWith(processes_.ProcessImagePath(self), "qv_win32_utils_tests.exe"));
  // An id that no process is expected to hold cannot be terminated.
  EXPECT_FALSE(processes_.Terminate(0xFFFFFFF0u));
}

TEST_F(Win32Utils, LocaleGivesFormatsAndComparesWithoutCase) {
  EXPECT_FALSE(locale_.ShortDateFormat().empty());
  EXPECT_FALSE(locale_.LongTimeFormat().empty());
  // The comparison ignores case: in plain byte order B comes before a, but here apple sorts first.
  EXPECT_LT(locale_.CompareStrings("apple", "Banana"), 0);
  EXPECT_GT(locale_.CompareStrings("Banana", "apple"), 0);
  EXPECT_EQ(locale_.CompareStrings("abc", "abc"), 0);
  EXPECT_GE(locale_.Now().year, 2024);
}

// Reads one item of the user's default locale into a zeroed 128-character buffer, so an item that
// is not written gives an empty text.
std::string LocaleItem(LCTYPE item) {
  wchar_t text[128] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, item, text, 128);
  return Narrow(text);
}

// The platform writes the locale's own texts where the pictures ask for
// names: "tt" is the locale's PM designator, "MMM" its month abbreviation.
TEST_F(Win32Utils, LocaleWritesDatesAndTimesWithItsOwnTexts) {
  // The hour 19 is after noon and the day is the 31st of month 12, so a picture with tt or MMM has
  // to fill in the locale's own afternoon designator or December abbreviation.
  const LocalTime evening{2011, 12, 31, 19, 5, 9};
  const std::string time = locale_.LongTimeText(evening);
  // A minute of 5 must come out as the two digits 05.
  EXPECT_NE(time.find("05"), std::string::npos) << time;
  // The picture letters tt must never show up in the text itself.
  EXPECT_EQ(time.find("tt"), std::string::npos) << time;
  if (locale_.LongTimeFormat().find("tt") != std::string::npos) {
    // Checked only when the locale's long time picture asks for tt.
    EXPECT_NE(time.find(LocaleItem(LOCALE_S2359)), std::string::npos) << time;
  }
  const std::string date = locale_.ShortDateText(evening);
  EXPECT_NE(date.find("31"), std::string::npos) << date;
  EXPECT_EQ(date.find("MMM"), std::string::npos) << date;
  if (locale_.ShortDateFormat().find("MMM") != std::string::npos) {
    // Checked only when the short date picture asks for a month abbreviation.
    EXPECT_NE(date.find(LocaleItem(LOCALE_SABBREVMONTHNAME12)), std::string::npos) << date;
  }
}

TEST_F(Win32Utils, ShellNamesFileTypes) {
  EXPECT_FALSE(shell_.FileTypeName(WindowsDirectory() + "notepad.exe").empty());
  // A file that is missing and has an unknown extension gets an empty type name.
  EXPECT_EQ(shell_.FileTypeName(WindowsDirectory() + "no-such-file.xyz"), "");
}

}  // namespace
}  // namespace qv

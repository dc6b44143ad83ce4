// What only the mapped file system has: full paths, host names that differ
// only in case, its settings. What it shares with Win32 (path normalisation,
// listing, files and folders, expansion) is the conformance suite's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/files/MappedFileSystem.h"
#include "platform/shell/MappedShell.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

using test::MappedTree;

// The fixture maps a host folder as drive C. SetUp's quorvane.exe is the default program path,
// whose folder is the default current folder that relative paths resolve against.
class MappedFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.AddFile("C:\\Windows\\notepad.exe", "MZ");
    tree_.AddFile("C:\\Program Files\\Quorvane\\quorvane.exe");
    tree_.AddFolder("C:\\Apps");
    tree_.AddFile("C:\\Donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.txt");  // "C:\Données\Été.txt"
  }
  // Two host names that differ only in case, which Windows cannot make. They
  // are written behind the file system's back, so the drive is mapped again
  // to be indexed afresh.
  void AddCaseTwinsOnHost() {
    // Written straight onto the host, behind the file system's index; remapping C makes it index
    // the tree afresh.
    std::ofstream(tree_.HostPath("C:\\Apps") / "readme.TXT") << "upper";
    std::ofstream(tree_.HostPath("C:\\Apps") / "README.txt") << "lower";
    files_.MapDrive('C', tree_.HostPath("C:\\"));
  }
  MappedTree tree_;
  MappedFileSystem& files_ = tree_.Files();
};

// Forward slashes, ".." and a trailing ". " are normalised. A bare relative name joins the current
// folder, another drive's current folder is its root, and a UNC path gives an empty string.
TEST_F(MappedFileSystemTest, FullPathNormalisesAsWin32) {
  EXPECT_EQ(files_.FullPath("c:/apps/../Windows/x.exe. "), "C:\\Windows\\x.exe");
  EXPECT_EQ(files_.FullPath("x.exe"), "C:\\Program Files\\Quorvane\\x.exe");
  EXPECT_EQ(files_.FullPath("d:x.exe"), "D:\\x.exe") << "another drive's current folder is its root";
  EXPECT_EQ(files_.FullPath("\\\\server\\share"), "");
}

// Exact spellings find their own file. Otherwise the first name in byte order wins: "README.txt"
// comes before "readme.TXT" because 'R' (0x52) is below 'r' (0x72).
TEST_F(MappedFileSystemTest, HostNamesDifferingOnlyInCaseResolveTheSameWayEveryTime) {
  AddCaseTwinsOnHost();
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\readme.TXT"), "upper") << "the exact spelling wins";
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\README.txt"), "lower");
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\Readme.Txt"), "lower") << "else the first in byte order";
}

// What a path names, as the file system answers.
std::string Kind(MappedFileSystem& files, const std::string& path) {
  // A path is checked as a file first, so "file" wins even if DirectoryExists would also say yes.
  if (files.FileExists(path)) return "file";
  if (files.DirectoryExists(path)) return "folder";
  return "missing";
}

std::string Listing(MappedFileSystem& files, const std::string& path) {
  std::string text;
  for (const DirectoryEntry& entry : files.ListDirectory(path))
    text += entry.name + (entry.isDirectory ? "\\ " : " ");
  return text;
}

// Lookups come from an index of the host folders made once; every change made
// through the file system (or the shell's Recycle Bin) must keep it exact.
// After each step the answers must be the expected ones and equal those of a
// file system that indexes the host tree afresh.
TEST_F(MappedFileSystemTest, TheIndexFollowsEveryChangeMadeThroughIt) {
  // Each step makes one change and must succeed; its expected kinds are checked, and then every
  // probe so far is compared against a newly mapped file system.
  AddCaseTwinsOnHost();
  MappedShell& shell = tree_.Shell();
  struct Step {
    const char* what;
    std::function<bool()> change;
    std::vector<std::pair<const char*, const char*>> expected;  // path, kind
  } steps[] = {
      {"first lookups index the tree", [] { return true; },
       {{"c:\\apps\\readme.txt", "file"}, {"C:\\WINDOWS\\NOTEPAD.EXE", "file"},
        {"C:\\Apps\\Tool.exe", "missing"}, {"c:\\donn\xC3\x89""es\\\xC3\xA9T\xC3\x89.TXT", "file"}}},
      {"a new file", [&] { return files_.WriteFile("C:\\apps\\Tool.EXE", "MZ"); },
       {{"C:\\APPS\\tool.exe", "file"}, {"C:\\Apps\\Tool.exe\\", "missing"}}},
      {"a file written over through another spelling",
       [&] { return files_.WriteFile("c:\\apps\\TOOL.exe", "new"); },
       {{"C:\\Apps\\Tool.EXE", "file"}}},
      {"a new folder", [&] { return files_.MakeDirectory("c:\\APPS\\Data"); },
       {{"C:\\apps\\DATA", "folder"}, {"C:\\apps\\data\\", "folder"}}},
      {"a file in the new folder", [&] { return files_.WriteFile("C:\\Apps\\data\\x.txt", "x"); },
       {{"c:\\apps\\data\\X.TXT", "file"}}},
      {"a file written through a writer",
       [&] { auto writer = files_.CreateFileWriter("C:\\Apps\\Data\\Y.reg");
             // A null writer, a failed Write or a failed Close each fail the step, since the &&
             // chain stops at the first false.
             return writer && writer->Write("y") && writer->Close(); },
       {{"c:\\apps\\data\\y.REG", "file"}}},
      {"a file removed", [&] { return files_.RemoveFile("c:\\apps\\TOOL.exe"); },
       {{"C:\\Apps\\Tool.EXE", "missing"}}},
      {"the exact spelling removed leaves its case twin",
       [&] { return files_.RemoveFile("C:\\Apps\\readme.TXT"); },
       {{"C:\\Apps\\readme.TXT", "file"}, {"C:\\Apps\\README.txt", "file"}}},
      {"a folder moved to the Recycle Bin", [&] { return shell.DeleteWithUndo("C:\\apps\\data"); },
       {{"C:\\Apps\\Data", "missing"}, {"C:\\Apps\\Data\\x.txt", "missing"},
        {"c:\\$RECYCLE.BIN\\DATA\\x.txt", "file"}}},
      {"a file where the folder was", [&] { return files_.WriteFile("C:\\Apps\\DATA", "d"); },
       {{"c:\\apps\\data", "file"}}},
      {"a second item of that name in the bin", [&] { return shell.DeleteWithUndo("C:\\Apps\\Data"); },
       {{"C:\\$Recycle.Bin\\data (2)", "file"}, {"C:\\apps\\data", "missing"}}},
      {"a file removed for good from the bin",
       [&] { return shell.DeleteWithUndo("c:\\$recycle.bin\\DATA (2)"); },
       {{"C:\\$Recycle.Bin\\data (2)", "missing"}}},
      {"a folder moved back out of the bin",
       [&] { return files_.MoveEntry("C:\\$Recycle.Bin\\Data", "c:\\Restored"); },
       {{"C:\\RESTORED\\Y.REG", "file"}, {"C:\\$Recycle.Bin\\data", "missing"}}},
      {"a folder deleted with what it holds", [&] { return files_.RemoveTree("c:\\restored"); },
       {{"C:\\Restored", "missing"}, {"C:\\Restored\\x.txt", "missing"}}},
      {"an emptied folder removed",
       [&] { return files_.RemoveFile("C:\\Apps\\readme.txt") && files_.RemoveEmptyDirectory("c:\\APPS"); },
       {{"C:\\Apps", "missing"}, {"C:\\Apps\\README.txt", "missing"}}},
  };
  // Probes accumulate over the steps, so each later change is also checked against every path
  // probed earlier.
  std::vector<std::string> probes;
  for (const Step& step : steps) {
    // An ASSERT, since every later step builds on the state this one leaves.
    ASSERT_TRUE(step.change()) << step.what;
    for (const auto& [path, kind] : step.expected) {
      EXPECT_EQ(Kind(files_, path), kind) << step.what << ": " << path;
      probes.emplace_back(path);
    }
    // A separate file system indexes the host tree from scratch; any difference from files_ means
    // the index did not follow the change.
    MappedFileSystem fresh;
    fresh.MapDrive('C', tree_.HostPath("C:\\"));
    for (const std::string& path : probes)
      EXPECT_EQ(Kind(files_, path), Kind(fresh, path)) << step.what << ": " << path;
    // The listings cover the Recycle Bin and its Data folder, which exist only in some steps; a
    // missing folder lists as empty on both sides.
    for (const char* folder : {"C:\\", "C:\\Apps", "C:\\$Recycle.Bin", "C:\\$Recycle.Bin\\Data"})
      EXPECT_EQ(Listing(files_, folder), Listing(fresh, folder)) << step.what << ": " << folder;
  }
}

// The host refusing bytes half-way, as a full disk does: the old file stays
// whole and keeps its name, a new file is not made at all, and nothing is
// left beside them on the host or in the index.
TEST_F(MappedFileSystemTest, AWriteThatFailsHalfWayLeavesTheOldFileAsItWas) {
  // The file holds "old" before the failing write, so the test can show the write left it
  // untouched.
  ASSERT_TRUE(files_.WriteFile("C:\\Apps\\Repair.reg", "old"));
  const std::string bytes(64 * 1024, 'x');
  {
    // While the limit is in scope, host writes past 4096 bytes are refused, so the 65536-byte
    // content fails part way through.
    test::FileSizeLimit limit(4096);
    // An existing file, reached through another spelling, and a new file both report disk full.
    EXPECT_EQ(files_.WriteFileStatus("c:\\APPS\\repair.REG", bytes), file_error::kDiskFull);
    EXPECT_EQ(files_.WriteFileStatus("C:\\Apps\\New.reg", bytes), file_error::kDiskFull);
  }
  // The old file keeps its content, and the new name is never made.
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\Repair.reg"), "old");
  EXPECT_EQ(Kind(files_, "C:\\Apps\\New.reg"), "missing");
  EXPECT_EQ(Listing(files_, "C:\\Apps"), "Repair.reg ");
  std::vector<std::string> onHost;
  // The host folder is read directly to show that no leftover file from either write remains.
  for (const auto& entry : std::filesystem::directory_iterator(tree_.HostPath("C:\\Apps")))
    onHost.push_back(entry.path().filename().string());
  EXPECT_EQ(onHost, std::vector<std::string>{"Repair.reg"});
}

// Each change must return false, and the files checked afterwards must still be where they were.
TEST_F(MappedFileSystemTest, MovesAndTreeDeletionsRefuseWhatWindowsRefuses) {
  tree_.AddFile("C:\\Apps\\Sub\\a.txt");
  tree_.AddDrive('D');
  struct Case {
    const char* what;
    std::function<bool()> change;
  } cases[] = {
      {"onto an existing entry", [&] { return files_.MoveEntry("C:\\Apps\\Sub", "C:\\Windows\\notepad.exe"); }},
      {"from a missing entry", [&] { return files_.MoveEntry("C:\\Apps\\none", "C:\\Apps\\other"); }},
      {"into a missing folder", [&] { return files_.MoveEntry("C:\\Apps\\Sub", "C:\\None\\Sub"); }},
      {"to another drive", [&] { return files_.MoveEntry("C:\\Apps\\Sub", "D:\\Sub"); }},
      {"a folder into itself", [&] { return files_.MoveEntry("C:\\Apps", "C:\\Apps\\Sub\\Apps"); }},
      {"a drive root", [&] { return files_.RemoveTree("C:\\"); }},
      {"a missing entry", [&] { return files_.RemoveTree("C:\\Apps\\none"); }},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.change()) << c.what;
  EXPECT_EQ(Kind(files_, "C:\\Apps\\Sub\\a.txt"), "file");
  EXPECT_EQ(Kind(files_, "C:\\Windows\\notepad.exe"), "file");
}

// A set windir overrides any default, and names match regardless of case. "%nosuch%myvar%" keeps
// "%nosuch", then "%myvar%" expands to "v", giving "%nosuchv".
TEST_F(MappedFileSystemTest, EnvironmentExpandsAsWindowsDoes) {
  files_.SetEnvironment("MyVar", "v");
  files_.SetEnvironment("windir", "D:\\W");
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%SystemRoot%\\system32", "C:\\Windows\\system32"},
      {"%WINDIR%\\x", "D:\\W\\x"},
      {"%myvar%%MYVAR%", "vv"},
      {"%ProgramFiles(x86)%", "C:\\Program Files (x86)"},
      {"%HOMEDRIVE%%HOMEPATH%", "C:\\Users\\User"},
      {"%nosuch%", "%nosuch%"},
      {"%nosuch%myvar%", "%nosuchv"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%", "%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(files_.ExpandEnvironment(c.text), c.expanded) << c.text;

  // Setting an empty value removes the variable, so the reference then stays as written.
  files_.SetEnvironment("MYVAR", "");
  EXPECT_EQ(files_.ExpandEnvironment("%MyVar%"), "%MyVar%") << "an empty value removes it";

  std::string many;
  // Built before myvar is set. The 5000 × 7 = 35000 input characters exceed 32767, and expanding
  // each reference to 10 characters must give all 50000, with no cut-off.
  for (int i = 0; i < 5000; ++i) many += "%myvar%";
  files_.SetEnvironment("myvar", "0123456789");
  EXPECT_EQ(files_.ExpandEnvironment(many).size(), 50000u) << "no length limit";
}

// The defaults are checked first; then each fact is set and read back.
TEST_F(MappedFileSystemTest, FactsOfTheSystemHaveDefaultsAndCanBeSet) {
  EXPECT_EQ(files_.SystemFolder(), "C:\\Windows\\system32");
  const auto version = files_.QueryVersion();
  ASSERT_TRUE(version.has_value());
  // The expected defaults are platform id 2 and version 10.0.
  EXPECT_EQ(version->platformId, 2u);
  EXPECT_EQ(version->major, 10u);
  EXPECT_EQ(version->minor, 0u);
  EXPECT_EQ(files_.QueryWow64(), Wow64Answer::No);
  EXPECT_EQ(files_.ProgramPath(), "C:\\Program Files\\Quorvane\\quorvane.exe");
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\Program Files\\Quorvane");

  files_.SetEnvironment("SystemRoot", "D:\\WINNT");
  EXPECT_EQ(files_.SystemFolder(), "D:\\WINNT\\system32");
  files_.SetVersion(std::nullopt);
  EXPECT_FALSE(files_.QueryVersion().has_value());
  files_.SetWow64(Wow64Answer::CallFailed);
  EXPECT_EQ(files_.QueryWow64(), Wow64Answer::CallFailed);
  // Setting the program path moves the current folder to the program's folder until
  // SetWorkingDirectory sets it explicitly. Relative paths then resolve from C:\Apps, so
  // ..\Windows reaches notepad.exe.
  files_.SetProgramPath("C:\\Tools\\app.exe");
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\Tools") << "follows the program";
  files_.SetWorkingDirectory("C:\\Apps");
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\Apps");
  EXPECT_TRUE(files_.FileExists("..\\Windows\\notepad.exe"));
}

// A drive mapped to a missing host folder has no root, and nothing can be made on it. A drive
// added with AddDrive has its own tree, so a file made on D is not found under the same path on C.
TEST_F(MappedFileSystemTest, AnUnmappedOrMissingDriveFolderNamesNothing) {
  files_.MapDrive('E', tree_.HostPath("C:\\") / "no-such-host-folder");
  EXPECT_FALSE(files_.DirectoryExists("E:\\"));
  EXPECT_FALSE(files_.MakeDirectory("E:\\x"));
  tree_.AddDrive('D');
  EXPECT_TRUE(files_.DirectoryExists("d:\\"));
  tree_.AddFile("D:\\Backup\\x.reg", "data");
  EXPECT_EQ(tree_.ReadFile("d:\\backup\\X.REG"), "data");
  EXPECT_FALSE(files_.FileExists("C:\\Backup\\x.reg"));
}

}  // namespace
}  // namespace qv

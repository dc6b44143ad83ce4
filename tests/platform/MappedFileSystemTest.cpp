// What only the mapped file system has: full paths, host names that differ
// only in case, its settings. What it shares with Win32 (path normalisation,
// listing, files and folders, expansion) is the conformance suite's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/MappedFileSystem.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

using test::MappedTree;

class MappedFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.AddFile("C:\\Windows\\notepad.exe", "MZ");
    tree_.AddFile("C:\\Program Files\\Quorvane\\quorvane.exe");
    tree_.AddFolder("C:\\Apps");
    tree_.AddFile("C:\\Donn\xC3\xA9""es\\\xC3\x89t\xC3\xA9.txt");  // "C:\Données\Été.txt"
  }
  MappedTree tree_;
  MappedFileSystem& files_ = tree_.Files();
};

TEST_F(MappedFileSystemTest, FullPathNormalisesAsWin32) {
  EXPECT_EQ(files_.FullPath("c:/apps/../Windows/x.exe. "), "C:\\Windows\\x.exe");
  EXPECT_EQ(files_.FullPath("x.exe"), "C:\\Program Files\\Quorvane\\x.exe");
  EXPECT_EQ(files_.FullPath("d:x.exe"), "D:\\x.exe") << "another drive's current folder is its root";
  EXPECT_EQ(files_.FullPath("\\\\server\\share"), "");
}

TEST_F(MappedFileSystemTest, HostNamesDifferingOnlyInCaseResolveTheSameWayEveryTime) {
  std::ofstream(tree_.HostPath("C:\\Apps") / "readme.TXT") << "upper";
  std::ofstream(tree_.HostPath("C:\\Apps") / "README.txt") << "lower";
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\readme.TXT"), "upper") << "the exact spelling wins";
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\README.txt"), "lower");
  EXPECT_EQ(tree_.ReadFile("C:\\Apps\\Readme.Txt"), "lower") << "else the first in byte order";
}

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

  files_.SetEnvironment("MYVAR", "");
  EXPECT_EQ(files_.ExpandEnvironment("%MyVar%"), "%MyVar%") << "an empty value removes it";

  std::string many;
  for (int i = 0; i < 5000; ++i) many += "%myvar%";
  files_.SetEnvironment("myvar", "0123456789");
  EXPECT_EQ(files_.ExpandEnvironment(many).size(), 50000u) << "no length limit";
}

TEST_F(MappedFileSystemTest, FactsOfTheSystemHaveDefaultsAndCanBeSet) {
  EXPECT_EQ(files_.SystemFolder(), "C:\\Windows\\system32");
  const auto version = files_.QueryVersion();
  ASSERT_TRUE(version.has_value());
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
  files_.SetProgramPath("C:\\Tools\\app.exe");
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\Tools") << "follows the program";
  files_.SetWorkingDirectory("C:\\Apps");
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\Apps");
  EXPECT_TRUE(files_.FileExists("..\\Windows\\notepad.exe"));
}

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

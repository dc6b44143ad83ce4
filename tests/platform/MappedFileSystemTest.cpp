// The mapped file system is held to what Win32 does with the same paths:
// case-insensitive names, Win32 path normalisation, NTFS listing order.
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

TEST_F(MappedFileSystemTest, PathsNameWhatWin32WouldFind) {
  enum Kind { Nothing, File, Folder };
  struct Case {
    std::string path;
    Kind kind;
  } cases[] = {
      {"C:\\Windows\\notepad.exe", File},
      {"c:\\WINDOWS\\NOTEPAD.EXE", File},
      {"C:/Windows/notepad.exe", File},
      {"C:\\Windows\\\\\\notepad.exe", File},
      {"C:\\Windows\\notepad.exe.", File},
      {"C:\\Windows\\notepad.exe  ", File},
      {"C:\\Windows.\\notepad.exe", File},
      {"C:\\Apps\\..\\Windows\\.\\notepad.exe", File},
      {"C:\\..\\..\\Windows\\notepad.exe", File},
      {"C:\\Windows\\notepad.exe\\", Nothing},
      {"C:\\Windows\\notepad.exe\\x", Nothing},
      {"C:\\Apps", Folder},
      {"C:\\Apps\\", Folder},
      {"C:\\APPS\\.", Folder},
      {"C:\\", Folder},
      {"C:", Folder},
      {"quorvane.exe", File},
      {"C:quorvane.exe", File},
      {"..\\Quorvane\\quorvane.exe", File},
      {"\\Windows\\notepad.exe", File},
      {"c:\\donn\xC3\x89""es\\\xC3\xA9t\xC3\x89.TXT", File},
      {"", Nothing},
      {"\\\\server\\share\\notepad.exe", Nothing},
      {"\\\\?\\C:\\Windows\\notepad.exe", Nothing},
      {"D:\\Windows\\notepad.exe", Nothing},
      {"C:\\Win*\\notepad.exe", Nothing},
      {"C:\\Windows\\note?ad.exe", Nothing},
      {"C:\\Windows\\notepad.exe:stream", Nothing},
      {"C:\\Windows\\\"notepad.exe\"", Nothing},
      {std::string("C:\\Windows\\notepad.exe\0x", 24), Nothing},
      {"C:\\" + std::string(5000, 'a'), Nothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_.FileExists(c.path), c.kind == File) << c.path;
    EXPECT_EQ(files_.DirectoryExists(c.path), c.kind == Folder) << c.path;
  }
}

TEST_F(MappedFileSystemTest, FullPathNormalisesAsWin32) {
  EXPECT_EQ(files_.FullPath("c:/apps/../Windows/x.exe. "), "C:\\Windows\\x.exe");
  EXPECT_EQ(files_.FullPath("x.exe"), "C:\\Program Files\\Quorvane\\x.exe");
  EXPECT_EQ(files_.FullPath("d:x.exe"), "D:\\x.exe") << "another drive's current folder is its root";
  EXPECT_EQ(files_.FullPath("\\\\server\\share"), "");
}

TEST_F(MappedFileSystemTest, ListingIsSortedAsNtfsWithoutDotEntries) {
  for (const char* name : {"b.txt", "A.txt", "_x", "a10", "a9"}) tree_.AddFile(std::string("C:\\L\\") + name);
  tree_.AddFolder("C:\\L\\C");
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : files_.ListDirectory("c:\\l\\")) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.isDirectory, entry.name == "C") << entry.name;
    EXPECT_EQ(entry.attributes, entry.name == "C" ? 0x10u : 0x20u) << entry.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "a10", "a9", "b.txt", "C", "_x"}))
      << "upper-cased ordinal order: '_' after 'Z'";
  EXPECT_TRUE(files_.ListDirectory("C:\\Windows\\notepad.exe").empty());
  EXPECT_TRUE(files_.ListDirectory("C:\\Missing").empty());
}

TEST_F(MappedFileSystemTest, WritesReadsAndDeletesThroughAnySpelling) {
  const std::string bytes("\xFF\xFE\0\0line", 8);
  EXPECT_TRUE(files_.WriteFile("C:\\Apps\\data.bin", bytes));
  EXPECT_EQ(files_.ReadFile("c:\\apps\\DATA.BIN"), bytes);
  EXPECT_TRUE(files_.WriteFile("C:\\APPS\\Data.Bin", "new"));
  EXPECT_EQ(files_.ListDirectory("C:\\Apps").size(), 1u) << "replaced, not a second file";
  EXPECT_EQ(files_.ReadFile("C:\\Apps\\data.bin"), "new");

  EXPECT_FALSE(files_.WriteFile("C:\\Missing\\x.txt", "x")) << "parent must exist";
  EXPECT_FALSE(files_.WriteFile("C:\\Apps", "x")) << "a folder is no file";
  EXPECT_FALSE(files_.WriteFile("C:\\Apps\\y.txt\\", "x"));
  EXPECT_FALSE(files_.ReadFile("C:\\Apps").has_value());

  EXPECT_FALSE(files_.DeleteFile("C:\\Apps"));
  EXPECT_TRUE(files_.DeleteFile("C:\\APPS\\DATA.BIN"));
  EXPECT_FALSE(files_.FileExists("C:\\Apps\\data.bin"));
  EXPECT_FALSE(files_.DeleteFile("C:\\Apps\\data.bin"));
}

TEST_F(MappedFileSystemTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  EXPECT_FALSE(files_.CreateDirectory("C:\\Apps")) << "exists";
  EXPECT_FALSE(files_.CreateDirectory("C:\\A\\B")) << "parent missing";
  EXPECT_FALSE(files_.CreateDirectory("C:\\"));
  EXPECT_FALSE(files_.CreateDirectory("Q:\\New"));
  EXPECT_TRUE(files_.CreateDirectory("c:\\apps\\New Folder"));
  EXPECT_TRUE(std::filesystem::is_directory(tree_.HostPath("C:\\Apps\\New Folder")));
  EXPECT_EQ(tree_.HostPath("C:\\APPS\\NEW FOLDER").filename(), "New Folder") << "keeps its case";

  tree_.AddFile("C:\\Apps\\New Folder\\f.txt");
  EXPECT_FALSE(files_.RemoveDirectory("C:\\Apps\\New Folder")) << "not empty";
  EXPECT_TRUE(files_.DeleteFile("C:\\Apps\\New Folder\\f.txt"));
  EXPECT_TRUE(files_.RemoveDirectory("C:\\Apps\\New Folder"));
  EXPECT_FALSE(files_.DirectoryExists("C:\\Apps\\New Folder"));
  EXPECT_FALSE(files_.RemoveDirectory("C:\\"));
  EXPECT_FALSE(files_.RemoveDirectory("C:\\Windows\\notepad.exe"));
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
  files_.SetCurrentDirectory("C:\\Apps");
  EXPECT_EQ(files_.CurrentDirectory(), "C:\\Apps");
  EXPECT_TRUE(files_.FileExists("..\\Windows\\notepad.exe"));
}

TEST_F(MappedFileSystemTest, AnUnmappedOrMissingDriveFolderNamesNothing) {
  files_.MapDrive('E', tree_.HostPath("C:\\") / "no-such-host-folder");
  EXPECT_FALSE(files_.DirectoryExists("E:\\"));
  EXPECT_FALSE(files_.CreateDirectory("E:\\x"));
  tree_.AddDrive('D');
  EXPECT_TRUE(files_.DirectoryExists("d:\\"));
  tree_.AddFile("D:\\Backup\\x.reg", "data");
  EXPECT_EQ(tree_.ReadFile("d:\\backup\\X.REG"), "data");
  EXPECT_FALSE(files_.FileExists("C:\\Backup\\x.reg"));
}

}  // namespace
}  // namespace qv

// What only the Win32 file system shows: the attributes and open handles that
// decide whether a file may be written over. The suite works below
// C:\QuorvaneWriteTest, made fresh for each test and removed afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ServicesWin32.h"
#include "platform/Win32Api.h"

namespace qv {
namespace {

const std::string kFolder = "C:\\QuorvaneWriteTest";
const std::string kTarget = kFolder + "\\Repair.reg";

class Win32FileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveFolder();
    ASSERT_TRUE(files_.MakeDirectory(kFolder));
    ASSERT_EQ(files_.WriteFileStatus(kTarget, "old"), 0u);
  }
  void TearDown() override { RemoveFolder(); }

  void RemoveFolder() {
    for (const DirectoryEntry& entry : files_.ListDirectory(kFolder)) {
      const std::wstring path = Wide(kFolder + "\\" + entry.name);
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    files_.RemoveEmptyDirectory(kFolder);
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : files_.ListDirectory(kFolder)) names.push_back(entry.name);
    return names;
  }

  Win32FileSystem files_;
};

void SetAttributes(DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(Wide(kTarget).c_str(), attributes));
}

// A file that Windows would not let be overwritten in place is not replaced
// by a new one either: the old content and attributes stay, the code is the
// one CreateFile gives, and nothing else is left in the folder.
TEST_F(Win32FileWrites, AFileWindowsRefusesToOverwriteStaysAsItWas) {
  for (const DWORD attributes : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
    SetAttributes(attributes);
    EXPECT_EQ(files_.WriteFileStatus(kTarget, "new"), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED))
        << attributes;
    EXPECT_EQ(GetFileAttributesW(Wide(kTarget).c_str()) & attributes, attributes) << attributes;
    SetAttributes(FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(files_.ReadFile(kTarget), "old") << attributes;
    EXPECT_EQ(Names(), std::vector<std::string>{"Repair.reg"}) << attributes;
  }
}

// The file keeps its place in its folder: its own spelling, reached through
// a relative path or any letter case.
TEST_F(Win32FileWrites, AReplacedFileKeepsItsNameWhateverPathNamesIt) {
  const std::wstring saved = Wide(files_.CurrentDirectory());
  ASSERT_TRUE(SetCurrentDirectoryW(Wide(kFolder).c_str()));
  const std::uint32_t relative = files_.WriteFileStatus("REPAIR.REG", "relative");
  SetCurrentDirectoryW(saved.c_str());
  EXPECT_EQ(relative, 0u);
  EXPECT_EQ(files_.ReadFile(kTarget), "relative");
  EXPECT_EQ(files_.WriteFileStatus("c:/quorvanewritetest/./repair.REG", "slashes"), 0u);
  EXPECT_EQ(files_.ReadFile(kTarget), "slashes");
  EXPECT_EQ(Names(), std::vector<std::string>{"Repair.reg"});
}

// The checks ask whether SysWOW64 is there for every path they test: the disk
// is asked once, and the first answer stands.
TEST_F(Win32FileWrites, AWindowsFolderIsLookedForOnce) {
  const std::string folder = kFolder + "\\SysWOW64";
  EXPECT_TRUE(files_.WindowsFolderExists(kFolder));
  EXPECT_FALSE(files_.WindowsFolderExists(folder));
  ASSERT_TRUE(files_.MakeDirectory(folder));
  EXPECT_FALSE(files_.WindowsFolderExists(folder)) << "the first answer stands";
  EXPECT_TRUE(Win32FileSystem().WindowsFolderExists(folder));
  EXPECT_TRUE(files_.RemoveEmptyDirectory(folder));
}

}  // namespace
}  // namespace qv

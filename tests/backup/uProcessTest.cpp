// Ending programs by name, over the program table's running programs.
#include "backup/uProcess.h"

#include <gtest/gtest.h>

#include "backup/uDeleteFolder.h"
#include "tests/support/MappedTree.h"

namespace qv {
namespace {

// Matching ignores letter case. A full path ends only the program run from that path, and the copy
// started under \SystemRoot is matched by its C:\Windows path. A bare file name ends every copy
// with that name.
TEST(TerminateProcessesByName, EndsEveryMatchByFileNameOrByFullPath) {
  test::MappedTree tree;
  // Each started program blocks until it is terminated, so it stays in the process list until a
  // call ends it.
  const auto untilEnded = [](const ProgramRun& run) {
    run.WaitUntilTerminated(std::chrono::seconds(30));
    return 0u;
  };
  tree.Programs().Register("regedit.exe", untilEnded);
  tree.Programs().Register("notepad.exe", untilEnded);
  auto first = tree.Programs().Start("\\SystemRoot\\regedit.exe", "", ShowState::Hide);
  auto second = tree.Programs().Start("C:\\Tools\\REGEDIT.EXE", "", ShowState::Hide);
  auto other = tree.Programs().Start("C:\\Windows\\notepad.exe", "", ShowState::Hide);

  // No running program has this name, so the call reports false.
  EXPECT_FALSE(TerminateProcessesByName("calc.exe", false));
  EXPECT_TRUE(TerminateProcessesByName("C:\\TOOLS\\regedit.exe", true));
  second->Wait();
  // Only the C:\Tools copy ended; the \SystemRoot copy and notepad remain.
  EXPECT_EQ(tree.Programs().ListProcesses().size(), 2u);
  EXPECT_TRUE(TerminateProcessesByName("c:\\windows\\regedit.exe", true));
  first->Wait();
  first = tree.Programs().Start("C:\\Windows\\regedit.exe", "", ShowState::Hide);
  EXPECT_TRUE(TerminateProcessesByName("Regedit.exe", false));
  first->Wait();
  const auto left = tree.Programs().ListProcesses();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].exeFile, "notepad.exe");
  // Ends notepad so that its 30-second wait does not outlive the test.
  other->Terminate();
}

TEST(ShellDeleteFolder, MovesTheFolderToTheRecycleBin) {
  test::MappedTree tree;
  std::string folder = "C:\\B";
  // Five levels of 60 letters make a folder path of over 300 characters, longer than MAX_PATH.
  for (int level = 0; level < 5; ++level) folder += "\\" + std::string(60, 'x');
  tree.AddFile(folder + "\\HKEY_USERS.reg", "REGEDIT4\r\n");
  EXPECT_TRUE(ShellDeleteFolder(folder));
  EXPECT_FALSE(tree.Exists(folder));
  // Deleting the now missing folder a second time reports failure.
  EXPECT_FALSE(ShellDeleteFolder(folder));
}

}  // namespace
}  // namespace qv

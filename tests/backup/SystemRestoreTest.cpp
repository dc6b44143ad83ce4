#include "backup/SystemRestore.h"

#include <gtest/gtest.h>

#include "tests/support/MappedTree.h"

namespace qv {
namespace {

class SystemRestoreTest : public ::testing::Test {
 protected:
  std::vector<ProgramStart> Starts() { return tree_.Programs().History(); }
  test::MappedTree tree_;
};

TEST_F(SystemRestoreTest, NoSystemRestoreClientMeansNoCompanionRun) {
  tree_.AddFile("C:\\Program Files\\Quorvane\\MakeSystemRestore.exe");
  CreateSystemRestorePoint(nullptr);
  EXPECT_TRUE(Starts().empty());
}

TEST_F(SystemRestoreTest, CompanionBesideTheProgramIsRunThroughTheShellAndWaitedFor) {
  tree_.AddFile("C:\\Windows\\System32\\SrClient.dll");
  tree_.Files().SetProgramPath("C:\\Tools\\app.exe");
  bool ran = false;
  tree_.Programs().Register("C:\\Tools\\MakeSystemRestore.exe", [&](const ProgramRun& run) {
    ran = true;
    EXPECT_TRUE(run.ThroughShell());
    EXPECT_TRUE(run.Arguments().empty());
    return 1u;  // a failed restore point is not looked at
  });
  CreateSystemRestorePoint(nullptr);
  EXPECT_TRUE(ran);
  ASSERT_EQ(Starts().size(), 1u);
  EXPECT_EQ(Starts()[0].application, "C:\\Tools\\MakeSystemRestore.exe");
}

TEST_F(SystemRestoreTest, MissingCompanionIsNotReported) {
  tree_.AddFile("C:\\Windows\\System32\\SrClient.dll");
  CreateSystemRestorePoint(nullptr);
  ASSERT_EQ(Starts().size(), 1u);
  EXPECT_FALSE(Starts()[0].started);
}

}  // namespace
}  // namespace qv

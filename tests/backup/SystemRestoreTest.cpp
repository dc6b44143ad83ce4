/*
 * Tests making a System Restore point by running a separate companion program on a mapped file
 * tree. The outcome depends on three things: whether the SrClient.dll client file exists, whether
 * a companion is found beside the program, and that companion's exit code. The program table's
 * history records each start, including one that could not launch.
 */
#include "backup/SystemRestore.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/MappedTree.h"

namespace qv {
namespace {

class SystemRestoreTest : public ::testing::Test {
 protected:
  // Programs started through the tree's program table, in order; empty means nothing was launched.
  std::vector<ProgramStart> Starts() { return tree_.Programs().History(); }
  test::MappedTree tree_;
};

TEST_F(SystemRestoreTest, NoSystemRestoreClientMeansNoCompanionRun) {
  tree_.AddFile("C:\\Program Files\\Quorvane\\MakeSystemRestore.exe");
  // The companion file exists but SrClient.dll does not, so the call must answer Unavailable
  // before starting anything.
  EXPECT_EQ(CreateSystemRestorePoint(nullptr), SystemRestoreOutcome::Unavailable);
  EXPECT_TRUE(Starts().empty());
}

TEST_F(SystemRestoreTest, CompanionBesideTheProgramIsRunThroughTheShellAndWaitedFor) {
  tree_.AddFile("C:\\Windows\\System32\\SrClient.dll");
  // Puts the program in C:\Tools, so the companion is looked up beside it in that folder.
  tree_.Files().SetProgramPath("C:\\Tools\\app.exe");
  bool ran = false;
  tree_.Programs().Register("C:\\Tools\\MakeSystemRestore.exe", [&](const ProgramRun& run) {
    ran = true;
    EXPECT_TRUE(run.ThroughShell());
    EXPECT_TRUE(run.Arguments().empty());
    return 0u;
  });
  EXPECT_EQ(CreateSystemRestorePoint(nullptr), SystemRestoreOutcome::Made);
  EXPECT_TRUE(ran);
  ASSERT_EQ(Starts().size(), 1u);
  EXPECT_EQ(Starts()[0].application, "C:\\Tools\\MakeSystemRestore.exe");
}

// Only the companion's exit code 0 means a restore point exists; a missing
// companion is a point not made, never one taken for granted.
TEST_F(SystemRestoreTest, OnlyACompanionThatEndsWithZeroMadeThePoint) {
  struct Case {
    std::optional<std::uint32_t> exitCode;  // none: no companion to start
    SystemRestoreOutcome outcome;
  };
  const Case cases[] = {
      {0u, SystemRestoreOutcome::Made},
      {1u, SystemRestoreOutcome::NotMade},
      {0x80070005u, SystemRestoreOutcome::NotMade},
      {std::nullopt, SystemRestoreOutcome::NotMade},
  };
  for (const Case& c : cases) {
    // A fresh tree for each row keeps one row's registered companion and start history out of the
    // next.
    test::MappedTree tree;
    tree.AddFile("C:\\Windows\\System32\\SrClient.dll");
    if (c.exitCode) {
      const std::uint32_t code = *c.exitCode;
      tree.Programs().Register("C:\\Program Files\\Quorvane\\MakeSystemRestore.exe",
                               [code](const ProgramRun&) { return code; });
    }
    EXPECT_EQ(CreateSystemRestorePoint(nullptr), c.outcome) << c.exitCode.value_or(999);
    ASSERT_EQ(tree.Programs().History().size(), 1u);
    // With no companion registered, the start is still attempted once and fails; that attempt
    // yields NotMade rather than Made.
    EXPECT_EQ(tree.Programs().History()[0].started, c.exitCode.has_value());
  }
}

}  // namespace
}  // namespace qv

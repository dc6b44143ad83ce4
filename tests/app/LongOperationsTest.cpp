// The main window's long operations: one at a time, and what is asked for
// meanwhile runs from the message loop after the end.
#include "app/LongOperations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

TEST(LongOperations, OneRunsAtATimeAndObserversSeeEachChange) {
  HeadlessApplication app;
  LongOperations operations;
  std::vector<LongOperation> seen;
  const auto subscription = operations.Subscribe([&](LongOperation now) { seen.push_back(now); });
  {
    auto scan = operations.TryBegin(LongOperation::Scan);
    ASSERT_TRUE(scan);
    EXPECT_EQ(operations.Running(), LongOperation::Scan);
    EXPECT_FALSE(operations.TryBegin(LongOperation::Repair)) << "refused while the scan runs";
    EXPECT_FALSE(operations.TryBegin(LongOperation::Scan)) << "no scan inside a scan";
    EXPECT_EQ(operations.Running(), LongOperation::Scan);
  }
  EXPECT_FALSE(operations.Busy());
  EXPECT_TRUE(operations.TryBegin(LongOperation::Backup)) << "free again";
  EXPECT_EQ(seen, (std::vector<LongOperation>{LongOperation::Scan, LongOperation::None,
                                              LongOperation::Backup, LongOperation::None}));
}

// A page that goes while another page's operation still ends (the main
// window's pages go one by one) is not told of that end.
TEST(LongOperations, AnObserverIsToldOnlyWhileItsSubscriptionLasts) {
  LongOperations operations;
  std::vector<std::string> told;
  auto run = operations.TryBegin(LongOperation::Backup);
  auto first = std::make_unique<LongOperations::Subscription>(
      operations.Subscribe([&](LongOperation) { told.push_back("first"); }));
  std::unique_ptr<LongOperations::Subscription> second;
  // The first one's notification ends the second one before it is told.
  first = std::make_unique<LongOperations::Subscription>(operations.Subscribe([&](LongOperation) {
    told.push_back("ender");
    second.reset();
  }));
  second = std::make_unique<LongOperations::Subscription>(
      operations.Subscribe([&](LongOperation) { told.push_back("second"); }));
  run.reset();
  EXPECT_EQ(told, std::vector<std::string>{"ender"}) << "the replaced subscription ended too";
  first.reset();
  ASSERT_TRUE(operations.TryBegin(LongOperation::Scan));
  EXPECT_EQ(told.size(), 1u);
}

TEST(LongOperations, WhatIsAskedForMeanwhileRunsInOrderFromTheMessageLoop) {
  HeadlessApplication app;
  LongOperations operations;
  std::vector<std::string> ran;
  operations.RunWhenFree([&] { ran.push_back("at once"); });
  EXPECT_EQ(ran, std::vector<std::string>{"at once"}) << "nothing ran: at once";

  // Each kept action begins an operation of its own, as a scan does.
  auto operation = [&](const std::string& name) {
    return [&, name] {
      auto run = operations.TryBegin(LongOperation::Scan);
      ran.push_back(run ? name : name + " refused");
    };
  };
  {
    auto repair = operations.TryBegin(LongOperation::Repair);
    operations.RunWhenFree(operation("first"));
    operations.RunWhenFree(operation("second"));
    app.ProcessMessages();
    EXPECT_EQ(ran.size(), 1u) << "nothing runs while the repair does";
  }
  EXPECT_EQ(ran.size(), 1u) << "not from inside the ending operation";
  app.ProcessMessages();
  EXPECT_EQ(ran, (std::vector<std::string>{"at once", "first", "second"}));
  EXPECT_EQ(operations.WaitingCount(), 0u);
}

TEST(LongOperations, KeptActionWaitsAgainWhenAnotherOperationBeganFirst) {
  HeadlessApplication app;
  LongOperations operations;
  int runs = 0;
  {
    auto scan = operations.TryBegin(LongOperation::Scan);
    operations.RunWhenFree([&] { ++runs; });
  }
  auto backup = operations.TryBegin(LongOperation::Backup);  // before the loop got to it
  app.ProcessMessages();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(operations.WaitingCount(), 1u);
  backup.reset();
  app.ProcessMessages();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qv

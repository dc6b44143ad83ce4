// The companion's exchange with System Restore: a point counts as made only
// when its begin and its end were both accepted.
#include "backup/RestorePointRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// What the fake saw on each call, so the test can check that the end call carries the sequence
// number the begin call got back.
struct Call {
  std::uint32_t eventType;
  std::int64_t sequenceNumber;
};

TEST(RestorePointRequest, BeginsAndEndsTheChangeAndSucceedsOnlyWhenBothAreAccepted) {
  struct Case {
    const char* what;
    std::vector<bool> returns;                // of each call, in order
    std::vector<std::uint32_t> statuses;      // written by each call
    bool made;
    std::size_t calls;
  };
  // A call that returns true with a nonzero status still counts as failed, and a failed begin must
  // not be followed by an end; a failed end, whether refused or with a bad status, also leaves no
  // point made.
  const Case cases[] = {
      {"both accepted", {true, true}, {0, 0}, true, 2},
      {"begin refused: no end", {false}, {0}, false, 1},
      {"begin returns TRUE with a failure status", {true}, {1058}, false, 1},
      {"end refused", {true, false}, {0, 0}, false, 2},
      {"end with a failure status", {true, true}, {0, 5}, false, 2},
  };
  for (const Case& c : cases) {
    std::vector<Call> calls;
    std::wstring description;
    // Records each call, checks the point type, then writes this call's status from the row and a
    // fixed sequence number that the end call must repeat.
    const auto fake = [&](RestorePointInfoW& info, StateManagerStatus& status) {
      const std::size_t index = calls.size();
      calls.push_back({info.eventType, info.sequenceNumber});
      if (index == 0) description = info.description;
      EXPECT_EQ(info.restorePointType, kModifySettings) << c.what;
      status.status = c.statuses.at(index);
      status.sequenceNumber = 4711;
      // vector<bool>::at yields a proxy reference, so the cast makes the lambda return a plain
      // bool.
      return static_cast<bool>(c.returns.at(index));
    };
    EXPECT_EQ(MakeRestorePoint(fake, L"Quorvane registry repair"), c.made) << c.what;
    ASSERT_EQ(calls.size(), c.calls) << c.what;
    EXPECT_EQ(calls[0].eventType, kBeginSystemChange) << c.what;
    EXPECT_EQ(description, L"Quorvane registry repair") << c.what;
    if (c.calls == 2) {
      EXPECT_EQ(calls[1].eventType, kEndSystemChange) << c.what;
      EXPECT_EQ(calls[1].sequenceNumber, 4711) << "the end names the begun point: " << c.what;
    }
  }
}

}  // namespace
}  // namespace qv

/*
 * Checks the reconnect rules of a follow without sleeping or connecting. For each attempt
 * next_wait gives the wait before it and failed counts its failure, returning true once the follow
 * should give up; connection_served starts the series again. ends_follow separately tells the
 * errors that stop a follow from those that are retried.
 */
#include "remote/follow/follow_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnell_core::remote::follow {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ReconnectBackoff, WaitsDoubleToTenSecondsAndGiveUpAtThe30thFailure) {
  const FollowPolicy policy = follow_policy();
  ReconnectBackoff backoff(policy);
  std::vector<milliseconds> waits;
  bool gave_up = false;
  milliseconds total{0};
  while (!gave_up) {
    waits.push_back(backoff.next_wait());
    total += waits.back();
    gave_up = backoff.failed();
  }
  ASSERT_EQ(waits.size(), 30u);
  const std::vector<milliseconds> first{seconds(1), seconds(2),  seconds(4),
                                        seconds(8), seconds(10), seconds(10)};
  EXPECT_EQ(std::vector<milliseconds>(waits.begin(), waits.begin() + 6), first);
  // The first four waits make 1 + 2 + 4 + 8 = 15 s, and the other 26 of 10 s make 260 s.
  EXPECT_EQ(total, seconds(275));
  EXPECT_EQ(policy.call_limit, seconds(60));
}

TEST(ReconnectBackoff, OnlyAServedConnectionRestartsTheSeries) {
  const FollowPolicy policy = follow_policy();
  ReconnectBackoff backoff(policy);
  for (int i = 0; i < 29; ++i) {
    backoff.next_wait();
    EXPECT_FALSE(backoff.failed());
  }
  // The 30th attempt connects; its connection is served and then lost.
  EXPECT_EQ(backoff.next_wait(), seconds(10));
  // Without this call the next failure would be the 30th in a row and failed would return true.
  backoff.connection_served();
  EXPECT_EQ(backoff.failed_attempts(), 0u);
  EXPECT_EQ(backoff.next_wait(), seconds(1));
  EXPECT_FALSE(backoff.failed());
  EXPECT_EQ(backoff.next_wait(), seconds(2));
}

TEST(FollowPolicy, OnlyTheDriversRejectReasonsEndAFollow) {
  EXPECT_TRUE(ends_follow("badCode"));
  EXPECT_TRUE(ends_follow("version"));
  // "badCode " with its trailing space is retried, so the whole text has to match, not just its
  // start.
  for (const char* retried : {"full", "timeout", "rejected", "unreachable: no route",
                              "unexpected answer", "badCode ", ""})
    EXPECT_FALSE(ends_follow(retried)) << retried;
}

}  // namespace
}  // namespace varnell_core::remote::follow

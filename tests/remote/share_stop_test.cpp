// The end of sharing: the engineers' closes, the endpoint's later close, the one off status.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "remote/remote_link.h"
#include "remote_doubles.h"

namespace varnell_core::remote {
namespace {

using testing::ConnectionDouble;
using testing::EndpointDouble;
using testing::LinkFixture;
using testing::LinkLog;
using Clock = std::chrono::steady_clock;

// Notes the time of a close instead of closing anything. The close comes later than the stop call,
// while the test thread is polling, so closed_at is written and read under mutex.
class TimedEndpoint final : public PeerEndpoint {
 public:
  void close() override {
    std::lock_guard lock(mutex);
    closed_at.push_back(Clock::now());
  }
  std::mutex mutex;
  std::vector<Clock::time_point> closed_at;
};

TEST(ShareStop, ClosesEveryEngineerWithCodeTwoThenTheEndpointLater) {
  LinkLog log;
  LinkFixture f;
  auto endpoint = std::make_shared<TimedEndpoint>();
  SharingSession session{"gt7engstop", endpoint};
  std::vector<std::shared_ptr<ConnectionDouble>> connections;
  std::vector<EngineerEnds> ends;
  for (int i = 0; i < 3; ++i) {
    connections.push_back(std::make_shared<ConnectionDouble>());
    auto [entry, engineer_ends] =
        make_engineer_entry(*f.link, "e" + std::to_string(i), connections.back());
    session.engineers->entries.push_back(std::move(entry));
    ends.push_back(std::move(engineer_ends));
  }
  // The session is about to be moved into the mode, and the stop then replaces that mode. This
  // handle, taken first, still reaches the engineers' list to check that it was emptied.
  auto list = session.engineers;
  f.set_mode(std::move(session));
  // A sharing status goes out before the count is taken, so the final comparison sees just what
  // the stop adds: one event, the off event.
  emit_remote_status(*f.link, sharing_status("gt7engstop", {}));
  const auto events_before = f.events->all().size();

  const auto stopped_at = Clock::now();
  remote_share_stop(*f.link);
  EXPECT_TRUE(f.mode_is<LinkOff>());
  for (const auto& connection : connections) {
    ASSERT_EQ(connection->closes().size(), 1u);
    EXPECT_EQ(connection->closes()[0].code, 2u);
    EXPECT_EQ(connection->closes()[0].reason, "sharing stopped");
  }
  EXPECT_TRUE(list->entries.empty());
  // Each engineer's queue is closed for its sender once its entry is gone.
  for (auto& end : ends) EXPECT_TRUE(end.events.finished());

  // Up to 500 rounds of 2 ms give the close about a second to arrive. The inner scope frees the
  // mutex before the sleep; held across it, it would keep close() waiting.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(endpoint->mutex);
      if (!endpoint->closed_at.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::lock_guard lock(endpoint->mutex);
  ASSERT_EQ(endpoint->closed_at.size(), 1u);
  const auto delay = endpoint->closed_at[0] - stopped_at;
  // A close made inside the stop call itself, say 5 ms after stopped_at, fails the lower bound;
  // one after 300 ms passes both.
  EXPECT_GE(delay, std::chrono::milliseconds(200));
  EXPECT_LT(delay, std::chrono::milliseconds(800));

  const auto events = f.events->all();
  ASSERT_EQ(events.size(), events_before + 1);
  EXPECT_EQ(events.back(), testing::kOffEvent);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"sharing stopped"});
}

TEST(ShareStop, CancelsAShareStartAndLeavesOtherModesAlone) {
  {
    LinkFixture f;
    ConnectAttempt attempt{.share_start = true};
    // Copied before the attempt is moved away: the stop replaces the attempt with LinkOff, and
    // this copy can still show that the flag was set.
    auto flag = attempt.cancel_flag;
    f.set_mode(std::move(attempt));
    remote_share_stop(*f.link);
    EXPECT_TRUE(flag->load()) << "the start sees its flag and answers cancelled";
    EXPECT_TRUE(f.mode_is<LinkOff>());
    EXPECT_TRUE(f.events->all().empty()) << "no status for a start that never committed";
  }
  struct Case {
    LinkMode mode;
    const char* why;
  } cases[] = {
      {LinkOff{}, "off"},
      {ConnectAttempt{.share_start = false}, "an engineer's connection attempt"},
      {FollowState{}, "following a driver"},
  };
  for (Case& c : cases) {
    LinkFixture f;
    std::shared_ptr<std::atomic<bool>> flag;
    if (auto* attempt = std::get_if<ConnectAttempt>(&c.mode)) flag = attempt->cancel_flag;
    // Read before the move. The checks below take index 1 as ConnectAttempt and 3 as FollowState,
    // so for LinkOff both sides must be false.
    const std::size_t index = c.mode.index();
    f.set_mode(std::move(c.mode));
    remote_share_stop(*f.link);
    std::lock_guard lock(f.link->mode_mutex);
    EXPECT_EQ(index == 1, f.link->mode.holds<ConnectAttempt>()) << c.why;
    EXPECT_EQ(index == 3, f.link->mode.holds<FollowState>()) << c.why;
    if (flag) {
      EXPECT_FALSE(flag->load()) << c.why;
    }
    EXPECT_TRUE(f.events->all().empty()) << c.why;
  }
}

}  // namespace
}  // namespace varnell_core::remote

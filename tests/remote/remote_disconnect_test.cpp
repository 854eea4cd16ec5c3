/*
 * Runs `remote_disconnect` on links put straight into a mode, with an endpoint double in place of
 * a network. An idle link, a sharing session and a share start must come through unchanged, an
 * engineer's attempt is cancelled, and a follow is taken down with its flag, queue, stored driver
 * state and endpoint. The tests hold the receiving ends of the engine's channel and the driver's
 * queue, so they see both what was sent and that a sender is gone.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "link_fixture.h"
#include "remote/remote_link.h"
#include "remote_doubles.h"

namespace varnell_core::remote {
namespace {

using namespace std::chrono_literals;
using testing::LinkFixture;

// The engine's end of the command channel, installed in the link.
struct Engine {
  explicit Engine(RemoteLink& link) {
    auto [sender, receiver] = util::make_channel<engine::Command>();
    set_remote_engine_sender(link, std::move(sender));
    commands.emplace(std::move(receiver));
  }
  // Snapshot requests that arrive within `wait`.
  int snapshots(std::chrono::milliseconds wait = 50ms) {
    int count = 0;
    // The deadline starts anew with each command, so counting ends after `wait` of silence. Other
    // commands are taken out too but not counted, and a result of 0 for an open, idle channel
    // costs the full wait.
    while (auto command = commands->receive_until(std::chrono::steady_clock::now() + wait))
      if (std::holds_alternative<engine::command::RequestSnapshot>(command->body)) ++count;
    return count;
  }
  std::optional<util::ChannelReceiver<engine::Command>> commands;
};

// A follow as the engineer's connect leaves it, with the test's ends of its parts.
struct Follow {
  // The endpoint and flag are shared with the `FollowState`, so a test can still inspect them
  // after the link has dropped its mode.
  std::shared_ptr<testing::EndpointDouble> endpoint = std::make_shared<testing::EndpointDouble>();
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
  std::optional<async::QueueReceiver<LinkBuffer>> toward_driver;

  FollowState state() {
    FollowState follow;
    follow.driver_id = std::string(64, 'a');
    follow.generation = "00000000-0000-4000-8000-000000000000";
    follow.endpoint = endpoint;
    follow.cancel_flag = flag;
    auto [sender, receiver] = async::make_unbounded_queue<LinkBuffer>();
    // The link gets the sending end and the test keeps the receiver. Once the disconnect destroys
    // the sender, `toward_driver` reports itself finished.
    follow.request_sender->sender.emplace(std::move(sender));
    toward_driver.emplace(std::move(receiver));
    return follow;
  }
};

TEST(RemoteDisconnect, LeavesOffSharingAndAShareStartAlone) {
  struct Case {
    LinkMode mode;
    bool off_after;
    const char* why;
  } cases[] = {
      {LinkOff{}, true, "off"},
      {SharingSession{"gt7engx", nullptr}, false, "sharing ends through share stop only"},
      {ConnectAttempt{.share_start = true}, false, "a share start goes on"},
  };
  for (Case& c : cases) {
    LinkFixture f;
    Engine engine(*f.link);
    std::shared_ptr<std::atomic<bool>> flag;
    // Fetched before the mode is moved into the link. It stays null for the two cases that are not
    // attempts, which skip the flag check below.
    if (auto* attempt = std::get_if<ConnectAttempt>(&c.mode)) flag = attempt->cancel_flag;
    f.set_mode(std::move(c.mode));
    remote_disconnect(*f.link);
    EXPECT_EQ(f.mode_is<LinkOff>(), c.off_after) << c.why;
    EXPECT_TRUE(f.events->all().empty()) << c.why;
    EXPECT_EQ(engine.snapshots(5ms), 0) << c.why;
    if (flag) {
      EXPECT_FALSE(flag->load()) << c.why;
    }
    EXPECT_FALSE(f.link->runtime) << c.why << ": nothing to close, no runtime built";
  }
}

TEST(RemoteDisconnect, CancelsAnEngineersConnectionAttempt) {
  LinkFixture f;
  Engine engine(*f.link);
  ConnectAttempt attempt{.share_start = false};
  // The link receives a copy of the attempt, but the copy shares this flag, so the cancel is
  // visible here.
  const auto flag = attempt.cancel_flag;
  f.set_mode(attempt);
  emit_remote_status(*f.link, engineer_status("connecting"));
  remote_disconnect(*f.link);
  EXPECT_TRUE(flag->load());
  EXPECT_TRUE(f.mode_is<LinkOff>());
  const auto events = f.events->all();
  // The first event is the "connecting" status emitted by the test itself; the disconnect may add
  // only one.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], testing::kOffEvent) << "one off event";
  EXPECT_EQ(engine.snapshots(), 0) << "no snapshot: the app never left its own data";
}

TEST(RemoteDisconnect, EndsAFollowInItsOrder) {
  LinkFixture f;
  Engine engine(*f.link);
  Follow follow;
  f.set_mode(follow.state());
  {
    std::lock_guard lock(f.link->driver_state_mutex);
    // Planted so that the check after the disconnect can see it cleared.
    f.link->followed_driver_state = R"({"d":{},"t":"driverState"})";
  }
  emit_remote_status(*f.link, engineer_status("connected", "Kim", "direct"));
  ASSERT_TRUE(f.link->following.load());

  remote_disconnect(*f.link);
  EXPECT_FALSE(f.link->following.load());
  EXPECT_TRUE(f.mode_is<LinkOff>());
  EXPECT_TRUE(follow.flag->load()) << "the session's stop flag";
  EXPECT_TRUE(follow.toward_driver->finished()) << "the queue toward the driver has no sender";
  {
    std::lock_guard lock(f.link->driver_state_mutex);
    EXPECT_FALSE(f.link->followed_driver_state);
  }
  const auto events = f.events->all();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], testing::kOffEvent);
  EXPECT_EQ(engine.snapshots(), 1) << "one requestSnapshot";
  EXPECT_TRUE(follow.endpoint->closed_soon()) << "the endpoint is closed in the background";

  // The mode is already off, so the totals must stand still: two events, no further snapshot
  // request and one close of the endpoint.
  remote_disconnect(*f.link);  // a second one right after
  EXPECT_EQ(f.events->all().size(), 2u) << "the second disconnect does nothing";
  EXPECT_EQ(engine.snapshots(5ms), 0);
  EXPECT_EQ(follow.endpoint->closes.load(), 1);
}

TEST(RemoteDisconnect, EndsAFollowBeforeTheEngineSenderExists) {
  // No `Engine` is built here, so the link has no command sender. The disconnect must skip the
  // request and still carry out its other steps.
  LinkFixture f;
  Follow follow;
  f.set_mode(follow.state());
  emit_remote_status(*f.link, engineer_status("connected"));
  remote_disconnect(*f.link);
  EXPECT_FALSE(f.link->following.load());
  EXPECT_EQ(f.events->all().back(), testing::kOffEvent);
  EXPECT_TRUE(follow.endpoint->closed_soon()) << "everything happens but the snapshot request";
}

}  // namespace
}  // namespace varnell_core::remote

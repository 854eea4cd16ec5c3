// remote_connect and the engineer session against a scripted driver on 127.0.0.1 over real
// QUIC, with the reconnect waits shortened.

#include "remote/follow/remote_connect.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "remote/follow/scripted_driver.h"

namespace varnell_core::remote::follow {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Of the two events sent, only the session one may show up in the expected list, because the
// filter drops flush on its way to the page.
TEST(RemoteConnect, FollowsAndEndsWhenTheDriverStopsSharing) {
  ScriptedDriver driver([](DriverLink& link, int) {
    std::this_thread::sleep_for(200ms);
    link.write(wire::LinkKind::Event, R"({"d":{},"t":"flush"})");
    link.write(wire::LinkKind::Event, R"({"d":{"id":1},"t":"session"})");
    // Closing a QUIC connection does not wait for data still on its way, so the events get time to
    // arrive first.
    std::this_thread::sleep_for(300ms);
    link.connection->close(kCloseSharingStopped, kSharingStoppedReason);
  });
  Engineer engineer;
  auto answer = remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, "Car 7");
  EXPECT_TRUE(engineer.link->following.load());
  EXPECT_TRUE(engineer.mode_is<FollowState>());
  // Waiting for the last status first means the list compared below already holds everything up to
  // the close.
  ASSERT_TRUE(engineer.saw(kSharingStoppedStatus));
  const std::vector<std::string> expected{kConnecting, kConnected,
                                          R"({"d":{"id":1},"t":"session"})", kSharingStoppedStatus};
  EXPECT_EQ(engineer.events->all(), expected);
  EXPECT_EQ(driver.connections.load(), 1);  // no reconnect attempt
  // It stays following until the user disconnects.
  EXPECT_TRUE(engineer.link->following.load());
}

TEST(RemoteConnect, ALostConnectionIsConnectedAgainAfterTheFirstWait) {
  ScriptedDriver driver([](DriverLink& link, int number) {
    std::this_thread::sleep_for(200ms);
    // Only the first connection is closed this way, as too far behind, which the engineer answers
    // with another attempt rather than an end.
    if (number == 1) link.connection->close(kCloseTooFarBehind, kTooFarBehindReason);
  });
  Engineer engineer;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  ASSERT_TRUE(engineer.saw(kReconnecting));
  const auto until = std::chrono::steady_clock::now() + 5s;
  // The reconnect runs on the session's side while the test goes on, so the count is polled, for 5
  // s at most.
  while (driver.connections.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(driver.connections.load(), 2);
  // The driver can count the connection before the engineer has published its status, hence the
  // short pause.
  std::this_thread::sleep_for(100ms);
  const auto all = engineer.events->all();
  // At least four, not exactly: index 3 follows connecting, connected and reconnecting, and later
  // statuses may already be there.
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[3], kConnected);
}

TEST(RemoteConnect, ARejectWhileReconnectingEndsTheFollow) {
  ScriptedDriver driver(
      [](DriverLink& link, int) {
        std::this_thread::sleep_for(200ms);
        // This close does not count as the end of sharing, so the engineer tries again and meets
        // the reject.
        link.connection->close(1, "gone");
      },
      [](int number) {
        // The first hello has to be accepted; otherwise the reject would be the answer of
        // remote_connect itself and no follow would have begun.
        if (number == 1) return ScriptedDriver::accept_car_7(number);
        return std::pair{wire::LinkKind::Reject,
                         wire::write_hello_reject(wire::RejectReason::BadCode)};
      });
  Engineer engineer;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  // The state still reads reconnecting when the follow is over; the error beside it is what tells
  // the page that no attempt follows.
  EXPECT_TRUE(engineer.saw(
      R"({"d":{"driver":"Car 7","error":"badCode","path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})"));
}

TEST(RemoteConnect, RefusalsLeaveTheLinkAsItWas) {
  Engineer engineer;
  EXPECT_EQ(remote_connect(engineer.link, "hello", "Desk 2").error(),
            "this is not a Varnell engineer code");
  EXPECT_TRUE(engineer.events->all().empty());

  // A real driver supplies a well-formed code, so the refusals below come from the link's mode and
  // not from the code.
  ScriptedDriver driver([](DriverLink&, int) {});
  engineer.set_mode(SharingSession{});
  EXPECT_EQ(remote_connect(engineer.link, driver.code, "Desk 2").error(),
            "stop sharing your own session first");
  // An attempt marked share_start is not taken over by a connect, which gives way with "busy" and
  // publishes nothing.
  engineer.set_mode(ConnectAttempt{.share_start = true});
  EXPECT_EQ(remote_connect(engineer.link, driver.code, "Desk 2").error(), "busy");
  EXPECT_TRUE(engineer.events->all().empty());
  // The modes set above have no session behind them, so the link is put back to off before
  // everything is torn down.
  engineer.set_mode(LinkOff{});
}

TEST(RemoteConnect, ASilentDriverTimesOutAndTheLinkIsOff) {
  ScriptedDriver driver(
      [](DriverLink&, int) {},
      [](int) {
        // Must stay longer than the time fast() allows for the hello, or the accept would arrive
        // in time and the connect would succeed.
        std::this_thread::sleep_for(1500ms);
        return std::pair{wire::LinkKind::Accept, wire::write_hello_accept("late")};
      });
  Engineer engineer;
  EXPECT_EQ(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).error(),
            "timeout");
  EXPECT_TRUE(engineer.mode_is<LinkOff>());
  EXPECT_EQ(engineer.events->all(),
            (std::vector<std::string>{kConnecting, remote::testing::kOffEvent}));
}

TEST(RemoteConnect, TheSameDriverTwiceGivesANewGeneration) {
  ScriptedDriver driver([](DriverLink&, int) {});
  Engineer engineer;
  // Reads the mode under its mutex, as the session runs beside the test. Without a follow the
  // result is empty, which the size check below catches.
  auto generation = [&] {
    std::lock_guard lock(engineer.link->mode_mutex);
    auto* follow = engineer.link->mode.get_if<FollowState>();
    return follow ? follow->driver_id + "/" + follow->generation : std::string();
  };
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  const std::string first = generation();
  // Connects again with no disconnect in between, so the running follow has to be replaced.
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  const std::string second = generation();
  // 64 characters of driver id, the slash and 36 of generation make 101.
  ASSERT_EQ(first.size(), 64u + 1 + 36);
  EXPECT_EQ(first.substr(0, 64), second.substr(0, 64));
  // With the first 64 characters equal, the difference can only lie in the generation.
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace varnell_core::remote::follow

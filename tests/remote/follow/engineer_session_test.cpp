// The engineer session over real QUIC against a scripted driver on 127.0.0.1, with the waits
// shortened: the reconnect waits and their end, calls on the live connection, and what a
// disconnect or a second connect does to a follow in progress.

#include "remote/follow/engineer_session.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "remote/follow/call_driver.h"
#include "remote/follow/page_answer.h"
#include "remote/follow/scripted_driver.h"

namespace varnell_core::remote::follow {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using Clock = std::chrono::steady_clock;

std::pair<wire::LinkKind, std::string> reject_full() {
  return {wire::LinkKind::Reject, wire::write_hello_reject(wire::RejectReason::Full)};
}

// The id of a request the engineer sent, 0 when it has none.
std::uint64_t request_id(const std::vector<std::uint8_t>& payload) {
  const std::string text(payload.begin(), payload.end());
  const auto at = text.find(R"("id":)");
  return at == std::string::npos ? 0 : std::stoull(text.substr(at + 5));
}

// Queues one request on the live connection and starts its waiting call, as the forwarding
// of a page's request does (reply slot entered before the request is queued); none while no
// connection is live.
std::optional<async::OneshotReceiver<CallOutcome>> call(Engineer& engineer, std::uint64_t id,
                                                        std::chrono::milliseconds limit = 10s) {
  RemoteLink& link = *engineer.link;
  std::lock_guard mode(link.mode_mutex);
  auto* follow = link.mode.get_if<FollowState>();
  if (!follow) return std::nullopt;
  std::lock_guard slot(follow->request_sender->mutex);
  if (!follow->request_sender->sender) return std::nullopt;
  auto [reply_sender, reply] = async::make_oneshot<CallOutcome>();
  {
    std::lock_guard calls(follow->pending_calls->mutex);
    follow->pending_calls->calls.emplace(id, std::move(reply_sender));
  }
  const std::string request =
      R"({"id":)" + std::to_string(id) + R"(,"method":"app_info","params":{}})";
  if (!follow->request_sender->sender->send(
          wire::encode_link_message(wire::LinkKind::Request, bytes_of(request))))
    return std::nullopt;
  auto [answer, page] = async::make_oneshot<CallOutcome>();
  call_driver(std::move(reply), id, std::move(answer), follow->pending_calls, remote_runtime(link),
              limit);
  return std::move(page);
}

// Keeps a call's page end when the call could be made; whether it could.
bool keep(std::optional<async::OneshotReceiver<CallOutcome>>& slot,
          std::optional<async::OneshotReceiver<CallOutcome>> page) {
  if (!page) return false;
  slot.emplace(std::move(*page));
  return true;
}

TEST(EngineerSession, AnAcceptWithoutADriverNameAnswersEmpty) {
  ScriptedDriver driver([](DriverLink&, int) {},
                        [](int) {
                          return std::pair{wire::LinkKind::Accept, std::string("{}")};
                        });
  Engineer engineer;
  auto answer = remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, "");
  EXPECT_TRUE(engineer.saw(
      R"({"d":{"driver":"","error":null,"path":"direct","role":"engineer","state":"connected"},"t":"remote"})"));
}

// The program's 1, 2, 4, 8, then 10 s shortened to tens of milliseconds: each attempt after
// a "full" comes no sooner than its wait, the last wait repeats, and the 30th failure in a
// row ends the follow with "gaveUp" and no further attempt.
TEST(EngineerSession, FullAnswersAreRetriedAfterTheWaitsUntilTheLastFailure) {
  ScriptedDriver driver(
      [](DriverLink& link, int) {
        std::this_thread::sleep_for(100ms);
        link.connection->close(kCloseTooFarBehind, kTooFarBehindReason);
      },
      [](int number) {
        return number == 1 ? ScriptedDriver::accept_car_7(number) : reject_full();
      });
  Engineer engineer;
  FollowOptions options = engineer.fast();
  options.policy.reconnect_waits = {10ms, 20ms, 40ms, 80ms, 100ms};
  options.policy.max_failed_attempts = 30;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", options).ok());
  ASSERT_TRUE(engineer.saw(
      R"({"d":{"driver":"Car 7","error":"gaveUp","path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})",
      30s));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(driver.connections.load(), 31);  // the first connection and 30 attempts

  std::vector<Clock::time_point> hellos;
  {
    std::lock_guard lock(driver.mu);
    hellos = driver.hellos;
  }
  ASSERT_EQ(hellos.size(), 31u);
  for (std::size_t attempt = 2; attempt < hellos.size(); ++attempt) {
    const auto wait = options.policy.reconnect_waits[std::min<std::size_t>(attempt - 1, 4)];
    EXPECT_GE(hellos[attempt] - hellos[attempt - 1], wait) << "attempt " << attempt;
  }
  // One "reconnecting" for the whole outage, then the end.
  std::size_t reconnecting = 0;
  for (const auto& text : engineer.events->all()) reconnecting += text == kReconnecting;
  EXPECT_EQ(reconnecting, 1u);
  EXPECT_TRUE(engineer.link->following.load());  // until the user disconnects
}

// A connection that was served resets the count: 29 failures, a connection back, then one
// more failure is the first of a new outage, not the 30th, and the follow connects again.
TEST(EngineerSession, AConnectionBackAfter29FailuresStartsTheCountAgain) {
  ScriptedDriver driver(
      [](DriverLink& link, int number) {
        if (number == 33) return hold(link, number);
        std::this_thread::sleep_for(100ms);
        link.connection->close(kCloseTooFarBehind, kTooFarBehindReason);
      },
      [](int number) {
        const bool accepted = number == 1 || number == 31 || number == 33;
        return accepted ? ScriptedDriver::accept_car_7(number) : reject_full();
      });
  Engineer engineer;
  FollowOptions options = engineer.fast();
  options.policy.reconnect_waits = {10ms, 20ms, 40ms, 80ms, 100ms};
  options.policy.max_failed_attempts = 30;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", options).ok());
  std::size_t connected = 0;
  bool gave_up = false;
  EXPECT_TRUE(varnell_test::eventually(
      [&] {
        connected = 0;
        for (const auto& text : engineer.events->all()) {
          connected += text == kConnected;
          gave_up |= text.find("gaveUp") != std::string::npos;
        }
        return connected == 3 || gave_up;
      },
      30s));
  EXPECT_EQ(connected, 3u);
  EXPECT_FALSE(gave_up);
  EXPECT_EQ(driver.connections.load(), 33);
}

// Calls on the live connection: answered in reverse, each gets its own; a drop fails the
// waiting ones at once with "connection lost"; a call after the reconnect goes on the new
// connection.
TEST(EngineerSession, CallsAreMatchedByIdAndADropFailsTheWaitingOnes) {
  std::atomic<int> requests_seen{0};
  ScriptedDriver driver([&requests_seen](DriverLink& link, int number) {
    std::vector<std::uint64_t> ids;
    while (ids.size() < (number == 1 ? 5u : 1u)) {
      auto message = link.read();
      if (!message) return;
      if (message->kind != static_cast<std::uint8_t>(wire::LinkKind::Request)) continue;
      ids.push_back(request_id(message->payload));
      ++requests_seen;
    }
    if (number == 1) {
      for (std::size_t i = 3; i-- > 0;)  // the first three, last first
        link.write(wire::LinkKind::Reply, R"({"id":)" + std::to_string(ids[i]) +
                                              R"(,"ok":true,"result":)" + std::to_string(ids[i]) +
                                              "}");
      std::this_thread::sleep_for(200ms);
      link.connection->close(kCloseTooFarBehind, kTooFarBehindReason);  // two still wait
      return;
    }
    link.write(wire::LinkKind::Reply,
               R"({"id":)" + std::to_string(ids[0]) + R"(,"ok":false,"error":"on the second"})");
  });
  Engineer engineer;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  std::vector<async::OneshotReceiver<CallOutcome>> pages;
  for (std::uint64_t id = 1; id <= 5; ++id) {
    std::optional<async::OneshotReceiver<CallOutcome>> page;
    // The session fills the request slot on its own thread, just after the answer.
    ASSERT_TRUE(varnell_test::eventually([&] { return keep(page, call(engineer, id, 60s)); }))
        << id;
    pages.push_back(std::move(*page));
  }
  EXPECT_EQ(answer_of(pages[2], 5s), "result: 3");
  EXPECT_EQ(answer_of(pages[1], 5s), "result: 2");
  EXPECT_EQ(answer_of(pages[0], 5s), "result: 1");
  const auto dropped = Clock::now();
  EXPECT_EQ(answer_of(pages[3], 5s), "error: connection lost");
  EXPECT_EQ(answer_of(pages[4], 5s), "error: connection lost");
  EXPECT_LT(Clock::now() - dropped, 5s);

  ASSERT_TRUE(varnell_test::eventually([&] { return driver.connections.load() == 2; }));
  std::optional<async::OneshotReceiver<CallOutcome>> after;
  ASSERT_TRUE(varnell_test::eventually([&] { return keep(after, call(engineer, 6)); }));
  EXPECT_EQ(answer_of(*after, 5s), "error: on the second");
  EXPECT_EQ(requests_seen.load(), 6);  // none sent again on the new connection
}

TEST(EngineerSession, ADisconnectDuringACallFailsItConnectionLost) {
  ScriptedDriver driver(hold);  // never answers
  Engineer engineer;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  std::optional<async::OneshotReceiver<CallOutcome>> page;
  ASSERT_TRUE(varnell_test::eventually([&] { return keep(page, call(engineer, 1, 60s)); }));
  const auto disconnected = Clock::now();
  remote_disconnect(*engineer.link);
  EXPECT_EQ(answer_of(*page, 10s), "error: connection lost");
  EXPECT_LT(Clock::now() - disconnected, 10s);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(driver.connections.load(), 1);
  EXPECT_EQ(engineer.events->all().back(), remote::testing::kOffEvent);
}

// A disconnect during a reconnect wait ends the session without another attempt, and
// nothing comes after the off status.
TEST(EngineerSession, ADisconnectDuringAReconnectWaitEndsTheSession) {
  ScriptedDriver driver([](DriverLink& link, int) {
    std::this_thread::sleep_for(100ms);
    link.connection->close(kCloseTooFarBehind, kTooFarBehindReason);
  });
  Engineer engineer;
  FollowOptions options = engineer.fast();
  options.policy.reconnect_waits = {1500ms};
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", options).ok());
  ASSERT_TRUE(engineer.saw(kReconnecting));
  remote_disconnect(*engineer.link);
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(driver.connections.load(), 1);
  const auto all = engineer.events->all();
  EXPECT_EQ(all.back(), remote::testing::kOffEvent);
  EXPECT_FALSE(engineer.link->following.load());
}

// Two connects at once: the first one's hello is answered late, the second claims the link
// meanwhile. The first answers "cancelled" and publishes no off status over the second's
// "connecting"; the second follows.
TEST(EngineerSession, TwoConnectsRacingLeaveTheSecondFollowing) {
  ScriptedDriver driver(hold, [](int number) {
    if (number == 1) std::this_thread::sleep_for(800ms);
    return ScriptedDriver::accept_car_7(number);
  });
  Engineer engineer;
  Result<std::string> first = fail(std::string("not run"));
  std::thread earlier(
      [&] { first = remote_connect(engineer.link, driver.code, "Desk 1", engineer.fast()); });
  ASSERT_TRUE(varnell_test::eventually([&] { return driver.connections.load() == 1; }));
  auto second = remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast());
  earlier.join();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*second, "Car 7");
  EXPECT_EQ(first.error(), "cancelled");
  EXPECT_TRUE(engineer.mode_is<FollowState>());
  EXPECT_TRUE(engineer.link->following.load());
  std::this_thread::sleep_for(200ms);
  const std::vector<std::string> expected{kConnecting, remote::testing::kOffEvent, kConnecting,
                                          kConnected};
  EXPECT_EQ(engineer.events->all(), expected);
}

}  // namespace
}  // namespace varnell_core::remote::follow

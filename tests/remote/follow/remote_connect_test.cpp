// remote_connect and the engineer session against a scripted driver on 127.0.0.1 over real
// QUIC, with the reconnect waits shortened.

#include "remote/follow/remote_connect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "remote/link_fixture.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"

namespace varnell_core::remote::follow {
namespace {

using namespace std::chrono_literals;
using testing::LinkFixture;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// What the scripted driver does with one admitted connection after its accept: `send` writes
// one framed message, the script returns the close code (none: leave it open until the test
// ends).
struct DriverLink {
  std::shared_ptr<quic::Connection> connection;
  std::shared_ptr<quic::SendHalf> send;
  std::shared_ptr<quic::RecvHalf> receive;
  void write(wire::LinkKind kind, std::string_view payload) {
    (void)wire::write_link_message(*send, wire::encode_link_message(kind, bytes_of(payload)));
  }
};
using Script = std::function<void(DriverLink&, int connection_number)>;

// A driver on 127.0.0.1 that accepts every hello as "Car 7" (or answers `answer` when set)
// and runs the script on each connection on a thread of its own.
struct ScriptedDriver {
  std::unique_ptr<async::Runtime> runtime =
      async::Runtime::start({.thread_name = "drv-test"}).value();
  std::shared_ptr<quic::Endpoint> endpoint;
  std::string code;
  Script script;
  using Answer = std::function<std::pair<wire::LinkKind, std::string>(int)>;
  Answer answer;
  std::atomic<int> connections{0};
  std::atomic<bool> stop{false};
  std::thread loop;
  std::mutex mu;
  std::vector<std::thread> handlers;

  static std::pair<wire::LinkKind, std::string> accept_car_7(int) {
    return {wire::LinkKind::Accept, wire::write_hello_accept("Car 7")};
  }
  // `how` answers the hello of the connection of that number (from 1).
  explicit ScriptedDriver(Script s, Answer how = accept_car_7)
      : script(std::move(s)), answer(std::move(how)) {
    quic::EndpointOptions options;
    options.server = true;
    endpoint = *quic::Endpoint::bind(*runtime, std::move(options));
    wire::ShareSecret secret{};
    secret.fill(7);
    code = wire::make_engineer_code(secret, endpoint->current_address());
    loop = std::thread([this] {
      while (!stop) {
        auto incoming = endpoint->accept(100ms);
        if (!incoming) continue;
        std::lock_guard lock(mu);
        handlers.emplace_back(
            [this, held = std::make_shared<quic::Incoming>(std::move(*incoming))] {
              auto connection = held->accept(5s);
              if (!connection) return;
              auto stream = (*connection)->accept_bi(5s);
              if (!stream) return;
              if (!wire::read_link_message(*stream->recv, wire::kHandshakeLimit)) return;
              const int number = ++connections;
              DriverLink link{*connection, stream->send, stream->recv};
              const auto [kind, payload] = answer(number);
              link.write(kind, payload);
              if (kind == wire::LinkKind::Accept) script(link, number);
              std::this_thread::sleep_for(200ms);
            });
      }
    });
  }
  ~ScriptedDriver() {
    stop = true;
    loop.join();
    endpoint->close();
    for (auto& t : handlers) t.join();
  }
};

struct Engineer : LinkFixture {
  Engineer() {
    link->engineer_bind_address = "127.0.0.1";
    link->engine_event_kinds = {"session", "notice", "frame"};
  }
  ~Engineer() { remote_disconnect(*link); }
  FollowOptions fast() {
    FollowOptions options;
    options.policy.reconnect_waits = {50ms, 100ms, 200ms};
    options.policy.max_failed_attempts = 4;
    options.limits = {.connect = 2'000ms, .answer = 1'000ms};
    return options;
  }
  // Waits until the sink has seen `text`.
  bool saw(const std::string& text, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& t : events->all())
        if (t == text) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

constexpr const char* kConnecting =
    R"({"d":{"driver":null,"error":null,"path":null,"role":"engineer","state":"connecting"},"t":"remote"})";
constexpr const char* kConnected =
    R"({"d":{"driver":"Car 7","error":null,"path":"direct","role":"engineer","state":"connected"},"t":"remote"})";
constexpr const char* kReconnecting =
    R"({"d":{"driver":"Car 7","error":null,"path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})";
constexpr const char* kSharingStopped =
    R"({"d":{"driver":"Car 7","error":"sharingStopped","path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})";

TEST(RemoteConnect, FollowsAndEndsWhenTheDriverStopsSharing) {
  ScriptedDriver driver([](DriverLink& link, int) {
    std::this_thread::sleep_for(200ms);
    link.write(wire::LinkKind::Event, R"({"d":{},"t":"flush"})");
    link.write(wire::LinkKind::Event, R"({"d":{"id":1},"t":"session"})");
    std::this_thread::sleep_for(300ms);
    link.connection->close(kCloseSharingStopped, kSharingStoppedReason);
  });
  Engineer engineer;
  auto answer = remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast());
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, "Car 7");
  EXPECT_TRUE(engineer.link->following.load());
  EXPECT_TRUE(engineer.mode_is<FollowState>());
  ASSERT_TRUE(engineer.saw(kSharingStopped));
  const std::vector<std::string> expected{kConnecting, kConnected,
                                          R"({"d":{"id":1},"t":"session"})", kSharingStopped};
  EXPECT_EQ(engineer.events->all(), expected);
  EXPECT_EQ(driver.connections.load(), 1);  // no reconnect attempt
  // It stays following until the user disconnects.
  EXPECT_TRUE(engineer.link->following.load());
}

TEST(RemoteConnect, ALostConnectionIsConnectedAgainAfterTheFirstWait) {
  ScriptedDriver driver([](DriverLink& link, int number) {
    std::this_thread::sleep_for(200ms);
    if (number == 1) link.connection->close(kCloseTooFarBehind, kTooFarBehindReason);
  });
  Engineer engineer;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  ASSERT_TRUE(engineer.saw(kReconnecting));
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (driver.connections.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(driver.connections.load(), 2);
  std::this_thread::sleep_for(100ms);
  const auto all = engineer.events->all();
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[3], kConnected);
}

TEST(RemoteConnect, ARejectWhileReconnectingEndsTheFollow) {
  ScriptedDriver driver(
      [](DriverLink& link, int) {
        std::this_thread::sleep_for(200ms);
        link.connection->close(1, "gone");
      },
      [](int number) {
        if (number == 1) return ScriptedDriver::accept_car_7(number);
        return std::pair{wire::LinkKind::Reject,
                         wire::write_hello_reject(wire::RejectReason::BadCode)};
      });
  Engineer engineer;
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  EXPECT_TRUE(engineer.saw(
      R"({"d":{"driver":"Car 7","error":"badCode","path":null,"role":"engineer","state":"reconnecting"},"t":"remote"})"));
}

TEST(RemoteConnect, RefusalsLeaveTheLinkAsItWas) {
  Engineer engineer;
  EXPECT_EQ(remote_connect(engineer.link, "hello", "Desk 2").error(),
            "this is not a Varnell engineer code");
  EXPECT_TRUE(engineer.events->all().empty());

  ScriptedDriver driver([](DriverLink&, int) {});
  engineer.set_mode(SharingSession{});
  EXPECT_EQ(remote_connect(engineer.link, driver.code, "Desk 2").error(),
            "stop sharing your own session first");
  engineer.set_mode(ConnectAttempt{.share_start = true});
  EXPECT_EQ(remote_connect(engineer.link, driver.code, "Desk 2").error(), "busy");
  EXPECT_TRUE(engineer.events->all().empty());
  engineer.set_mode(LinkOff{});
}

TEST(RemoteConnect, ASilentDriverTimesOutAndTheLinkIsOff) {
  ScriptedDriver driver(
      [](DriverLink&, int) {},
      [](int) {
        std::this_thread::sleep_for(1500ms);
        return std::pair{wire::LinkKind::Accept, wire::write_hello_accept("late")};
      });
  Engineer engineer;
  EXPECT_EQ(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).error(),
            "timeout");
  EXPECT_TRUE(engineer.mode_is<LinkOff>());
  EXPECT_EQ(engineer.events->all(), (std::vector<std::string>{kConnecting, testing::kOffEvent}));
}

TEST(RemoteConnect, TheSameDriverTwiceGivesANewGeneration) {
  ScriptedDriver driver([](DriverLink&, int) {});
  Engineer engineer;
  auto generation = [&] {
    std::lock_guard lock(engineer.link->mode_mutex);
    auto* follow = engineer.link->mode.get_if<FollowState>();
    return follow ? follow->driver_id + "/" + follow->generation : std::string();
  };
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  const std::string first = generation();
  ASSERT_TRUE(remote_connect(engineer.link, driver.code, "Desk 2", engineer.fast()).ok());
  const std::string second = generation();
  ASSERT_EQ(first.size(), 64u + 1 + 36);
  EXPECT_EQ(first.substr(0, 64), second.substr(0, 64));
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace varnell_core::remote::follow

// Sharing started and stopped over real QUIC endpoints on 127.0.0.1.

#include "remote/share/share_start.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "../link_fixture.h"
#include "../remote_doubles.h"
#include "remote/driver_connect.h"
#include "remote/remote_link.h"
#include "remote/wire/engineer_code.h"
#include "share_doubles.h"

namespace varnell_core::remote::share {
namespace {

using namespace std::chrono_literals;
using remote::testing::LinkFixture;

// One link set to bind on loopback, with helpers that start sharing on another thread and look
// into the link's mode.
struct ShareRig {
  LinkFixture f;
  ShareRig() { f.link->share_bind_address = "127.0.0.1"; }
  // Runs before `f` is destroyed, so a test that leaves sharing on, or returns early from a failed
  // assertion, still ends it while the link exists.
  ~ShareRig() { remote_share_stop(*f.link); }
  // The wait sets how long a start lingers before it succeeds: zero for tests that want the code
  // at once, some hundred milliseconds for those that must catch it as a ConnectAttempt.
  static ShareServices services(std::chrono::milliseconds wait = 0ms) {
    ShareServices s;
    s.online_wait = wait;
    // Short enough for the close of a silent engineer to arrive well within the 3 s that its test
    // polls.
    s.limits.hello = 300ms;
    s.relay.bridge = [](std::string_view method, const json::Value&, const std::filesystem::path&,
                        const bridge::CommandSink&) {
      return bridge::BridgeOutcome::answer(std::string(method));
    };
    return s;
  }
  // The future comes from std::async, so its destructor waits for the start to return. Declare it
  // after the rig: it is then destroyed first, and the captured `this` stays valid for the whole
  // call.
  std::future<Result<std::string>> start_later(std::chrono::milliseconds wait) {
    return std::async(std::launch::async,
                      [this, wait] { return remote_share_start(f.link, "Car 7", services(wait)); });
  }
  // Polls for about a second (500 times 2 ms) and returns either way; the caller's next
  // expectation shows whether the attempt appeared.
  void wait_for_attempt() {
    for (int i = 0; i < 500 && !f.mode_is<ConnectAttempt>(); ++i) std::this_thread::sleep_for(2ms);
  }
  // Gives 0 when the link is not sharing. The mode mutex is taken first and stays held, so the
  // session cannot be replaced while its list is counted.
  std::size_t listed() {
    std::lock_guard lock(f.link->mode_mutex);
    auto* sharing = f.link->mode.get_if<SharingSession>();
    if (!sharing) return 0;
    std::lock_guard list(sharing->engineers->mutex);
    return sharing->engineers->entries.size();
  }
};

// An engineer's own endpoint and its connection to the code's driver.
struct Dial {
  // Declared before the endpoint and the connection, so it is destroyed after both.
  std::unique_ptr<async::Runtime> runtime =
      std::move(async::Runtime::start({.thread_name = "test-eng"}).value());
  std::shared_ptr<quic::Endpoint> endpoint = quic::Endpoint::bind(*runtime, {}).value();
  // Starts as a failure, so a code that does not parse leaves an error here for the test to see.
  Result<DriverConnection> connected = fail("not yet");
  explicit Dial(const std::string& code, std::string_view name = "Desk") {
    auto parsed = wire::parse_engineer_code(code);
    if (!parsed) return;
    connected = connect_to_driver(*endpoint, parsed->address, parsed->secret, name);
  }
  ~Dial() { endpoint->close(); }
  // Needs `connected` to hold a connection. Polls because the close arrives from the peer at its
  // own time; nullopt means that none came within the limit.
  std::optional<std::pair<std::uint64_t, std::string>> closed_by_driver(
      std::chrono::milliseconds limit = 3s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (auto close = connected->connection->peer_application_close()) return close;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
};

TEST(ShareStart, StartsOnceAndAnswersTheSameCodeAgain) {
  remote::testing::LinkLog log;
  ShareRig rig;
  auto code = remote_share_start(rig.f.link, "Car 7", ShareRig::services());
  ASSERT_TRUE(code) << code.error();
  EXPECT_TRUE(code->starts_with("gt7eng"));
  const auto events = rig.f.events->all();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0],
            R"({"d":{"code":")" + *code + R"(","engineers":[],"role":"sharing"},"t":"remote"})");
  // The other name is ignored: a start while sharing hands back the running session's code.
  auto again = remote_share_start(rig.f.link, "Other", ShareRig::services());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *code);
  EXPECT_EQ(rig.f.events->all().size(), 1u) << "no new endpoint, no event";
  EXPECT_EQ(log.lines(), std::vector<std::string>{"sharing started"});
}

TEST(ShareStart, BusyWhileBindingAndCancelledByAStop) {
  ShareRig rig;
  // The 400 ms keep this start in its attempt while the second start and the stop run against it.
  auto first = rig.start_later(400ms);
  rig.wait_for_attempt();
  EXPECT_EQ(remote_share_start(rig.f.link, "x", ShareRig::services()).error(), "busy");
  remote_share_stop(*rig.f.link);
  // Checked before first.get(), so it is the stop itself that must have turned the link off, not
  // the cancelled start on its way out.
  EXPECT_TRUE(rig.f.mode_is<LinkOff>()) << "the stop returns at once";
  const auto outcome = first.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "cancelled");
  EXPECT_TRUE(rig.f.mode_is<LinkOff>());
  EXPECT_TRUE(rig.f.events->all().empty());
}

TEST(ShareStart, ACancelledStartLeavesTheNewerStartAlone) {
  ShareRig rig;
  auto first = rig.start_later(300ms);
  rig.wait_for_attempt();
  remote_share_stop(*rig.f.link);
  // The first start ends after 300 ms at the latest, when this one still has about 500 ms to go.
  // The mode then shows whether the first one's clean-up also removed an attempt that was not its
  // own.
  auto second = rig.start_later(800ms);
  // The stop has already taken the first attempt away, so the one seen here is the second's.
  rig.wait_for_attempt();
  EXPECT_EQ(first.get().error(), "cancelled");
  EXPECT_TRUE(rig.f.mode_is<ConnectAttempt>()) << "the second start's attempt is untouched";
  const auto code = second.get();
  ASSERT_TRUE(code) << code.error();
  EXPECT_TRUE(rig.f.mode_is<SharingSession>());
  EXPECT_EQ(rig.f.events->all().size(), 1u);
}

TEST(ShareStart, ABindFailureAnswersItsTextAndLeavesTheLinkOff) {
  ShareRig rig;
  // 256 does not fit an IPv4 octet, so the bind fails on any machine.
  rig.f.link->share_bind_address = "256.1.1.1";
  const auto outcome = remote_share_start(rig.f.link, "Car 7", ShareRig::services());
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().starts_with("cannot open the connection: ")) << outcome.error();
  EXPECT_TRUE(rig.f.mode_is<LinkOff>());
  EXPECT_TRUE(rig.f.events->all().empty());
}

TEST(ShareStart, EngineersFollowAndAStopClosesEachWithCodeTwo) {
  remote::testing::LinkLog log;
  ShareRig rig;
  const auto code = remote_share_start(rig.f.link, "Car 7", ShareRig::services());
  ASSERT_TRUE(code) << code.error();
  std::vector<std::unique_ptr<Dial>> engineers;
  for (int i = 0; i < 3; ++i) {
    engineers.push_back(std::make_unique<Dial>(*code, "Desk " + std::to_string(i)));
    ASSERT_TRUE(engineers.back()->connected) << engineers.back()->connected.error();
    EXPECT_EQ(engineers.back()->connected->driver, "Car 7");
  }
  for (int i = 0; i < 500 && rig.listed() < 3; ++i) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(rig.listed(), 3u);
  // An engineer is listed before its status reaches the windows: wait for the status that
  // names all three, so a slow last announcement is not counted as the stop's.
  const auto names_all = [&] {
    const auto events = rig.f.events->all();
    return !events.empty() && events.back().find("Desk 0") != std::string::npos &&
           events.back().find("Desk 1") != std::string::npos &&
           events.back().find("Desk 2") != std::string::npos;
  };
  for (int i = 0; i < 1000 && !names_all(); ++i) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(names_all());
  // Taken once the last engineer's status is out, so that a higher count later can only come from
  // the stop.
  const auto before = rig.f.events->all().size();
  remote_share_stop(*rig.f.link);
  for (auto& engineer : engineers) {
    const auto close = engineer->closed_by_driver();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->first, 2u);
    EXPECT_EQ(close->second, "sharing stopped");
  }
  // Gives a wrong extra status time to show up before the events are counted.
  std::this_thread::sleep_for(300ms);  // the endpoint's close and the sessions' departures
  const auto events = rig.f.events->all();
  ASSERT_EQ(events.size(), before + 1) << "one off status; the departures emit nothing";
  EXPECT_EQ(events.back(), remote::testing::kOffEvent);
  const auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "sharing stopped"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "engineer connected (Desk 1)"), 1);
}

// Connects by hand because Dial would send a hello. The stream is opened but nothing is written to
// it, so the 300 ms hello limit runs out. The close code is 1 here, against 2 for a stop.
TEST(ShareStart, AnEngineerThatSaysNothingIsClosedWithNoHello) {
  ShareRig rig;
  const auto code = remote_share_start(rig.f.link, "Car 7", ShareRig::services());
  ASSERT_TRUE(code);
  auto parsed = wire::parse_engineer_code(*code).value();
  auto runtime = async::Runtime::start({.thread_name = "test-eng"}).value();
  auto endpoint = quic::Endpoint::bind(*runtime, {}).value();
  auto connection = endpoint->connect(parsed.address, quic::kLinkAlpn, 5s);
  ASSERT_TRUE(connection) << connection.error();
  auto stream = (*connection)->open_bi();
  ASSERT_TRUE(stream);
  std::optional<std::pair<std::uint64_t, std::string>> close;
  for (int i = 0; i < 600 && !close; ++i) {
    close = (*connection)->peer_application_close();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(close);
  EXPECT_EQ(close->first, 1u);
  EXPECT_EQ(close->second, "no hello");
  endpoint->close();
}

}  // namespace
}  // namespace varnell_core::remote::share

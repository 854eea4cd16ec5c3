// Two apps in one process, each with its own link, data directory and windows' sink: a driver
// sharing over real QUIC on 127.0.0.1 and an engineer following it. What the engineer's
// requests become: the driver's answers, refusals, its own answers, and a copy of the
// driver's finished session in its own library.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "async/blocking_select.h"
#include "bridge/bridge.h"
#include "gate/app_data_gate.h"
#include "json/json.h"
#include "remote/entry/data_operation_guard.h"
#include "remote/entry/remote_methods.h"
#include "remote/entry/route_while_following.h"
#include "remote/follow/remote_connect.h"
#include "remote/link_fixture.h"
#include "remote/share/share_start.h"
#include "stored_session.h"

namespace varnell_core::remote::entry {
namespace {

using namespace std::chrono_literals;
using Kind = RemoteAnswer::Kind;

// One app: its data directory, its windows' events and its link.
struct App {
  varnell_test::TempDir dir;
  std::shared_ptr<testing::EventLog> events = std::make_shared<testing::EventLog>();
  // The initialiser uses dir and events, so both must stay declared above it. Members are
  // destroyed in reverse order, so the directory also goes after this pointer.
  std::shared_ptr<RemoteLink> link = new_remote_link(
      dir.path(),
      [log = events](std::string text) {
        // The link may call this from its own threads while a test reads the log, hence the lock.
        // The captured shared pointer keeps the log alive for as long as the sink exists.
        std::lock_guard lock(log->mutex);
        log->texts.push_back(std::move(text));
      },
      std::make_shared<normalized::LatestFrameSlot>(), true);
  App() {
    link->share_bind_address = "127.0.0.1";
    link->engineer_bind_address = "127.0.0.1";
    link->engine_event_kinds = {"session", "notice"};
  }
  // Both roles are ended whichever one the app had, so each call has to cope with a role never
  // taken. This runs before the members go, while the directory is still there.
  ~App() {
    remote_disconnect(*link);
    remote_share_stop(*link);
  }
  // How many of the events so far are exactly `text`, after up to `limit` for the first.
  std::size_t seen(const std::string& text, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Looks at least once, so a limit of 0 ms is a single check. It returns at the first look that
    // finds a match, so a further copy arriving later is not counted.
    do {
      std::size_t n = 0;
      for (const auto& t : events->all()) n += t == text;
      if (n > 0) return n;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return 0;
  }
};

// The request's answer as one line: "value …", "error …", "not handled", or for a pending
// one what its slot carried within 10 s.
std::string ask(App& app, std::string_view method, const json::Value& params,
                bool allowed_while_following = true) {
  RemoteAnswer answer = route_while_following(*app.link, method, allowed_while_following, params);
  switch (answer.kind) {
    case Kind::Value: return "value " + json::dump(answer.value);
    case Kind::Error: return "error " + answer.error;
    case Kind::NotHandled: return "not handled";
    case Kind::Pending: break;
  }
  // Only a pending answer gets here. After the wait, an empty slot means a lost connection if its
  // sender has gone, and "no answer" if the 10 s ran out.
  async::Deadline deadline(std::chrono::steady_clock::now() + 10s);
  async::select_blocking(*answer.pending, deadline);
  auto got = answer.pending->try_receive();
  if (!got) return answer.pending->finished() ? "error connection lost" : "no answer";
  // The outcome is JSON text already, so it is not dumped again; it gets the same prefix as a
  // value answered here.
  return *got ? "value " + **got : "error " + got->error();
}

// The engineer is declared after the driver, so it is destroyed first and disconnects before the
// driver's own teardown. A failed assertion in SetUp keeps the test body from running, so each
// test starts with a live follow.
struct Pair : ::testing::Test {
  App driver;
  App engineer;
  std::string code;
  void SetUp() override {
    varnell_test::entry::store_one_session(driver.dir.path(), "s1");
    share::ShareServices services;
    services.online_wait = 0ms;
    services.relay.gate = gate::AppDataGate::create();
    auto started = share::remote_share_start(driver.link, "Car 7", services);
    ASSERT_TRUE(started) << started.error();
    code = *started;
    auto followed = follow::remote_connect(engineer.link, code, "Desk 2");
    ASSERT_TRUE(followed) << followed.error();
    // The connect answers with the name the driver shares under, not with the engineer's own.
    ASSERT_EQ(*followed, "Car 7");
    // The session puts its connection's queue in place just after the connect answered, as
    // the page's sync loop finds by asking until it gets an object.
    ASSERT_TRUE(wait_live()) << "no live connection";
  }
  // Polls for about 5 s: 500 tries, 10 ms apart. Asking for the identity takes no request id, so
  // the first forwarded request of a test still gets id 1.
  bool wait_live() {
    for (int i = 0; i < 500; ++i) {
      if (remote_sync_source(*engineer.link) != nullptr) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Waits until the engineer's follow has no live connection.
  void wait_reconnecting() {
    // Gives up silently after about 5 s; the test's own check for a null identity then fails.
    for (int i = 0; i < 500 && remote_sync_source(*engineer.link) != nullptr; ++i)
      std::this_thread::sleep_for(10ms);
  }
};

TEST_F(Pair, FollowingConnectedForwardsRefusesOrAnswersHere) {
  const std::string listed = ask(engineer, "list_sessions", json::Value::object());
  EXPECT_TRUE(listed.starts_with("value [")) << listed;
  EXPECT_NE(listed.find(R"("s1")"), std::string::npos) << "the driver's list: " << listed;
  // Has to come before the forwarded requests below, which take further ids.
  EXPECT_EQ(engineer.link->next_id.load(), 2u) << "the first forwarded request was id 1";
  EXPECT_EQ(ask(engineer, "setup_save", json::Value::object(), false), "error notWhileFollowing");
  EXPECT_EQ(ask(engineer, "app_info", json::Value::object()), "not handled");
  EXPECT_EQ(ask(engineer, "remote_screen", {{"screen", 2}}), "value null")
      << "the driver's own answer to a screen switch";
  // This error comes back from the driver over the connection, whereas notWhileFollowing above is
  // the engineer's own router refusing.
  EXPECT_EQ(
      ask(engineer, "engine_command", json::parse(R"({"cmd":{"type":"connectLive"}})").value()),
      "error the driver's app does not accept connectLive from the engineer");
}

TEST_F(Pair, TheDriversStateReachesTheEngineerAndItsStatusReplaysItOnce) {
  const std::string state = R"({"d":{"game":"gt7","screen":2},"t":"driverState"})";
  EXPECT_EQ(remote_driver_state(*driver.link, {{"game", "gt7"}, {"screen", 2}}), nullptr);
  ASSERT_EQ(engineer.seen(state), 1u);
  remote_status_answer(*engineer.link);
  // One event from the driver plus one replay. Since seen() returns at its first match, a count of
  // 2 also needs the replay to be in the log by the time remote_status_answer returns.
  EXPECT_EQ(engineer.seen(state), 2u) << "replayed once for a window that opens";
  remote_status_answer(*driver.link);
  EXPECT_EQ(driver.seen(state, 0ms), 0u) << "the driver's own windows get nothing";
}

TEST_F(Pair, AFinishedSessionIsCopiedIntoTheEngineersLibrary) {
  const json::Value source = remote_sync_source(*engineer.link);
  ASSERT_TRUE(source.is_object());
  const std::string exported = ask(engineer, "export_session", {{"sessionId", "s1"}});
  ASSERT_TRUE(exported.starts_with("value ")) << exported.substr(0, 200);
  // The prefix "value " is 6 characters long; what follows is the answer's JSON.
  const json::Value file = json::parse(exported.substr(6)).value();
  json::Value params = {
      {"sourceId", source["id"]}, {"generation", source["generation"]}, {"json", file}};
  // Same driver and same file: only the generation differs, so that alone causes the refusal.
  json::Value stale = params;
  stale["generation"] = "an earlier follow";
  EXPECT_EQ(copy_synced_session(*engineer.link, stale).error(), "cancelled");
  const auto copied = copy_synced_session(*engineer.link, params);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ((*copied)["laps"], 1);
  remote_disconnect(*engineer.link);
  // Reads the engineer's directory through the bridge and not through ask(), so the one session
  // found is the copy and cannot come from the driver's list.
  const auto own = bridge::bridge_call("list_sessions", json::Value::object(), engineer.dir.path(),
                                       bridge::CommandSink{});
  ASSERT_EQ(own.kind, bridge::BridgeOutcome::Kind::Value) << own.error;
  EXPECT_EQ(own.value.size(), 1u) << json::dump(own.value);
}

TEST_F(Pair, ASecondFollowOfTheSameDriverHasANewGeneration) {
  // Must be taken before the second connect replaces the follow.
  const json::Value first = remote_sync_source(*engineer.link);
  ASSERT_TRUE(follow::remote_connect(engineer.link, code, "Desk 2"));
  ASSERT_TRUE(wait_live());
  const json::Value second = remote_sync_source(*engineer.link);
  ASSERT_TRUE(second.is_object());
  EXPECT_EQ(second["id"], first["id"]);
  EXPECT_NE(second["generation"], first["generation"]);
  // The file text "{}" would get "not a Varnell session file" under a current follow; "cancelled"
  // shows that the identity is checked first.
  EXPECT_EQ(copy_synced_session(
                *engineer.link,
                {{"sourceId", first["id"]}, {"generation", first["generation"]}, {"json", "{}"}})
                .error(),
            "cancelled");
}

// The driver stops sharing: the engineer still follows (until it disconnects) but no
// connection is live.
TEST_F(Pair, WithoutALiveConnectionForwardingFailsAtOnceAndRefusalsHold) {
  remote_share_stop(*driver.link);
  // The engineer learns of the end with some delay; without this wait the checks below would race
  // with it.
  wait_reconnecting();
  EXPECT_TRUE(engineer.link->following.load());
  EXPECT_EQ(remote_sync_source(*engineer.link), nullptr);
  EXPECT_EQ(ask(engineer, "list_sessions", json::Value::object()),
            "error the driver is not reachable right now");
  EXPECT_EQ(ask(engineer, "delete_session", {{"id", "s1"}}, false), "error notWhileFollowing");
  EXPECT_EQ(copy_synced_session(*engineer.link, {{"json", "{}"}}).error(), "cancelled");
  auto gate = gate::AppDataGate::create();
  EXPECT_EQ(data_operation_guard(*engineer.link, *gate, true).error(),
            "backup unavailable while following a driver");
  EXPECT_FALSE(gate::app_data_exclusive(*gate));
}

TEST_F(Pair, SharingRepliesToDriverStateWithoutParamsAndNotSharingSendsNothing) {
  const std::string nulls = R"({"d":{"game":null,"screen":null},"t":"driverState"})";
  remote_driver_state(*driver.link, json::Value::object());
  EXPECT_EQ(engineer.seen(nulls), 1u);
  remote_driver_state(*engineer.link, {{"game", "gt7"}});
  // No event is expected, so this waits out the whole 300 ms before it answers 0.
  EXPECT_EQ(driver.seen(R"({"d":{"game":"gt7","screen":null},"t":"driverState"})", 300ms), 0u)
      << "an engineer shares nothing";
}

}  // namespace
}  // namespace varnell_core::remote::entry

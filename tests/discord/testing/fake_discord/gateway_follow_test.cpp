#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/voice/call.h"
#include "discord/voice/voice_connection.h"
#include "json/json.h"
#include "log/log.h"
#include "support/eventually.h"

// The bot's gateway and event loop against the fake's gateway on 127.0.0.1: what it sends
// (Identify, op 4, Resume, the close) and the status it shows.
namespace varnell_discord::testing::fake_discord {
// Named, not anonymous: the test program is built in batches of sources.
namespace gateway_follow_test {

namespace bot = varnell_discord::bot;
namespace json = varnell_core::json;
namespace log = varnell_core::log;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kToken(59, 't');

FakeScenario rest_answers() {
  return {
      {"/api/v10/applications/@me",
       {200,
        R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"},"team":{"owner_user_id":"42"}})"}},
      {"/api/v10/users/@me",
       {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":true})"}},
  };
}

// GUILD_CREATE of guild `id` named `name` with channels 200 "Radio" and 201 "Radio 2", the
// owner (42) in `owner_channel` ("" for none), at `at_ms`.
std::string guild_create(const std::string& id, const std::string& name,
                         const std::string& owner_channel, int at_ms = 0) {
  const std::string states = owner_channel.empty() ? "[]"
                                                   : R"([{"user_id":"42","channel_id":")" +
                                                         owner_channel + R"(","session_id":"o"}])";
  return R"({"atMs":)" + std::to_string(at_ms) + R"(,"t":"GUILD_CREATE","d":{"id":")" + id +
         R"(","name":")" + name +
         R"(","channels":[{"id":"200","name":"Radio"},{"id":"201","name":"Radio 2"}],)" +
         R"("voice_states":)" + states + "}}";
}

// The owner's voice state in `guild`, `channel` ("null" for none), `after_join_ms` after the
// first join.
std::string owner_moves(const std::string& guild, const std::string& channel, int after_join_ms) {
  const std::string c = channel == "null" ? "null" : "\"" + channel + "\"";
  return R"({"afterJoinMs":)" + std::to_string(after_join_ms) +
         R"(,"t":"VOICE_STATE_UPDATE","d":{"user_id":"42","guild_id":")" + guild +
         R"(","channel_id":)" + c + R"(,"session_id":"o"}})";
}

using varnell_test::eventually;

class GatewayFollowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rest::forbid_non_loopback(); }

  // `gateway` is the text of the scenario's "gateway" object.
  void serve(const std::string& gateway) {
    auto script = read_fake_gateway_scenario("{\"gateway\":" + gateway + "}");
    ASSERT_TRUE(script) << script.error();
    auto started = FakeDiscord::start(rest_answers(), kToken, {}, std::move(*script));
    ASSERT_TRUE(started) << started.error();
    fake_ = std::move(*started);
  }
  void start(std::shared_ptr<voice::VoiceConnector> connector = {}) {
    bot::BotOptions options;
    options.endpoints.rest = fake_->rest_base();
    options.endpoints.gateway = fake_->gateway();
    options.endpoints.extra_ca = fake_->ca_pem();
    options.voice_connector = std::move(connector);
    controller_ = bot::new_discord_bot(nullptr, std::move(options));
    ASSERT_FALSE(bot::start_discord_bot(*controller_, kToken));
  }
  bot::BotStatus status() { return bot::discord_status_copy(*controller_); }
  bool shows(const std::string& state, std::optional<std::string> channel,
             std::chrono::milliseconds limit = 5s) {
    return eventually([&] { return status().state == state && status().channel == channel; },
                      limit);
  }
  // The gateway's lines of one kind ("op4", "identify", "resume", "close"), their values.
  std::vector<json::Value> lines(const std::string& kind) const {
    std::vector<json::Value> out;
    for (const auto& line : fake_->gateway_lines()) {
      auto value = json::parse(line).value();
      if (value.at("gateway").contains(kind)) out.push_back(value.at("gateway").at(kind));
    }
    return out;
  }
  // The op 4 sent, each as "guild:channel" ("guild:null" for a leave).
  std::vector<std::string> op4s() const {
    std::vector<std::string> out;
    for (const auto& d : lines("op4"))
      out.push_back(
          d.at("guild_id").get<std::string>() + ":" +
          (d.at("channel_id").is_null() ? "null" : d.at("channel_id").get<std::string>()));
    return out;
  }

  std::unique_ptr<FakeDiscord> fake_;
  std::shared_ptr<bot::DiscordBot> controller_;
};

TEST_F(GatewayFollowTest, IdentifiesAndShowsWaitingAfterReady) {
  serve("{}");
  start();
  ASSERT_TRUE(shows("waiting", std::nullopt));
  EXPECT_EQ(status().botName, "Pit Radio") << "the application's name, not the user's";
  EXPECT_EQ(status().servers, 0U);
  const auto identify = lines("identify");
  ASSERT_EQ(identify.size(), 1U);
  EXPECT_EQ(json::dump(identify[0]),
            R"({"intents":129,"large_threshold":50,"presence":false,"shard":[0,1],"token":"ok"})")
      << "the bare token";
  EXPECT_TRUE(op4s().empty());
}

// Each case: the gateway's events, the op 4 the bot sends, and what it shows then.
TEST_F(GatewayFollowTest, FollowsTheOwner) {
  const struct {
    std::string events;
    std::vector<std::string> op4;
    std::string state;
    std::optional<std::string> channel;
    std::uint64_t servers;
    const char* why;
  } cases[] = {
      {guild_create("100", "Pit", "200"),
       {"100:200"},
       "inVoice",
       "Pit \u203A Radio",
       1,
       "the owner in C of G"},
      {guild_create("100", "Pit", "200") + "," + owner_moves("100", "201", 300),
       {"100:200", "100:201"},
       "inVoice",
       "Pit \u203A Radio 2",
       1,
       "a move within the guild: no leave between"},
      {guild_create("100", "Pit", "200") + "," + guild_create("300", "Garage", "") + "," +
           owner_moves("100", "null", 300) + "," + owner_moves("300", "201", 320),
       {"100:200", "100:null", "300:201"},
       "inVoice",
       "Garage \u203A Radio 2",
       2,
       "a move to another guild: the old guild's leave first"},
      {guild_create("100", "Pit", "200") + "," + owner_moves("100", "null", 300),
       {"100:200", "100:null"},
       "waiting",
       std::nullopt,
       1,
       "the owner leaves"},
      {guild_create("100", "Pit", "200") +
           R"(,{"afterJoinMs":300,"t":"GUILD_DELETE","d":{"id":"100"}})",
       {"100:200", "100:null"},
       "waiting",
       std::nullopt,
       0,
       "the guild goes"},
      {guild_create("100", "", "200"),
       {"100:200"},
       "inVoice",
       "Radio",
       1,
       "an empty server name: the channel alone"},
      {guild_create("100", "", "999"),
       {"100:999"},
       "inVoice",
       "",
       1,
       "both names missing: an empty label"},
      {R"({"atMs":0,"t":"VOICE_STATE_UPDATE","d":{"user_id":"42","channel_id":"200","session_id":"o"}})",
       {},
       "waiting",
       std::nullopt,
       0,
       "a private call: no guild, no change"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    serve(R"({"events":[)" + c.events + "]}");
    start();
    EXPECT_TRUE(eventually([&] { return op4s().size() >= c.op4.size(); })) << c.why;
    EXPECT_TRUE(shows(c.state, c.channel))
        << status().state << " " << status().channel.value_or("-");
    std::this_thread::sleep_for(400ms);  // nothing more follows
    EXPECT_EQ(op4s(), c.op4);
    EXPECT_EQ(status().servers, c.servers);
    EXPECT_FALSE(status().error);
    controller_.reset();
    fake_.reset();
  }
}

TEST_F(GatewayFollowTest, StopInACallLeavesThenCloses) {
  serve(R"({"events":[)" + guild_create("100", "Pit", "200") + "]}");
  start();
  ASSERT_TRUE(shows("inVoice", "Pit \u203A Radio"));
  bot::stop_discord_bot(*controller_);
  EXPECT_EQ(status().state, "off");
  ASSERT_TRUE(eventually([&] { return !lines("close").empty(); }));
  EXPECT_EQ(op4s(), (std::vector<std::string>{"100:200", "100:null"}));
  EXPECT_EQ(json::dump(lines("close")[0]), R"({"code":1000,"reason":"closing connection"})");
}

TEST_F(GatewayFollowTest, StopWithAPendingJoinOnlyCloses) {
  serve(R"({"voiceWithheldJoins":1,"events":[)" + guild_create("100", "Pit", "200") + "]}");
  start();
  ASSERT_TRUE(eventually([&] { return op4s().size() == 1; }));
  bot::stop_discord_bot(*controller_);
  ASSERT_TRUE(eventually([&] { return !lines("close").empty(); }));
  EXPECT_EQ(op4s(), std::vector<std::string>{"100:200"}) << "no leave";
}

TEST_F(GatewayFollowTest, AuthenticationFailureEndsTheTaskWithoutLeaveOrClose) {
  log::Capture capture;
  serve(R"({"identifyClose":4004})");
  start();
  ASSERT_TRUE(shows("error", std::nullopt));
  EXPECT_EQ(status().error, "invalidToken");
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(op4s().empty());
  EXPECT_TRUE(lines("close").empty()) << "no close frame";
  EXPECT_EQ(capture.messages("varnell_discord", log::Level::Warn),
            std::vector<std::string>{"discord bot stopped: Authentication failed (4004)"});
}

TEST_F(GatewayFollowTest, OtherGatewayErrorsReachTheDebugLogOnly) {
  log::Capture capture;
  // A GUILD_CREATE the bot cannot read (its id holds 4004 and a word that must not end it),
  // then the gateway closes for good with 4013: "gateway closed" ends the task as "other".
  serve(
      R"({"events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"4004","name":"authentication","channels":7}}],)"
      R"("actions":[{"atMs":200,"close":4013}]})");
  start();
  ASSERT_TRUE(shows("error", std::nullopt));
  EXPECT_EQ(status().error, "other");
  EXPECT_EQ(
      capture.messages("varnell_discord", log::Level::Debug),
      (std::vector<std::string>{"discord gateway: failed to deserialize gateway event GUILD_CREATE",
                                "discord gateway: gateway closed with code 4013"}));
  EXPECT_EQ(capture.messages("varnell_discord", log::Level::Warn),
            std::vector<std::string>{"discord bot stopped: gateway closed"});
}

// A drop, op 7, a close Discord lets us resume after and a heartbeat without its
// acknowledgement each resume the session at its sequence; op 9 false identifies anew.
TEST_F(GatewayFollowTest, ReconnectsResumeWithTheSessionAndTheSequence) {
  const struct {
    std::string gateway;
    bool resumes;
    const char* why;
  } cases[] = {
      {R"({"actions":[{"atMs":300,"drop":true}])", true, "a TCP drop"},
      {R"({"actions":[{"atMs":300,"op":7}])", true, "op 7"},
      {R"({"actions":[{"atMs":300,"close":4000}])", true, "close 4000"},
      {R"({"helloIntervalMs":150,"withholdAck":2)", true, "a missing acknowledgement"},
      {R"({"actions":[{"atMs":300,"op":9,"resumable":false}])", false, "op 9 false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    serve(c.gateway + R"(,"events":[)" + guild_create("100", "Pit", "200") + "]}");
    start();
    ASSERT_TRUE(shows("inVoice", "Pit \u203A Radio"));
    const auto identified = [&] { return lines("identify").size(); };
    if (c.resumes) {
      ASSERT_TRUE(eventually([&] { return !lines("resume").empty(); }, 8s));
      // READY, GUILD_CREATE, the bot's voice state and the voice server: 4 dispatches seen.
      EXPECT_EQ(json::dump(lines("resume")[0]), R"({"seq":4})");
      EXPECT_EQ(identified(), 1U);
    } else {
      ASSERT_TRUE(eventually([&] { return identified() == 2U; }, 8s));
      EXPECT_TRUE(lines("resume").empty());
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(status().state, "inVoice");
    controller_.reset();
    fake_.reset();
  }
}

TEST_F(GatewayFollowTest, WithheldVoiceAnswersFailTheJoinUntilTheOwnerMovesAgain) {
  log::Capture capture;
  serve(R"({"voiceWithheldJoins":1,"events":[)" + guild_create("100", "Pit", "200") + "," +
        owner_moves("100", "200", 11'000) + "]}");
  const auto started = Clock::now();
  start();
  ASSERT_TRUE(eventually([&] { return status().error == "voice"; }, 15s));
  EXPECT_GE(Clock::now() - started, 10s);
  EXPECT_EQ(status().state, "waiting");
  EXPECT_EQ(capture.messages("varnell_discord", log::Level::Warn),
            std::vector<std::string>{"discord: cannot join the voice channel: failed to join "
                                     "voice channel: gateway response from Discord timed out"});
  ASSERT_TRUE(eventually([&] { return op4s().size() >= 2U; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(op4s(), (std::vector<std::string>{"100:200", "100:null"}))
      << "the half-made call removed, no new join";
  ASSERT_TRUE(shows("inVoice", "Pit \u203A Radio", 5s)) << "the owner's next voice state";
  EXPECT_FALSE(status().error);
  EXPECT_EQ(op4s(), (std::vector<std::string>{"100:200", "100:null", "100:200"}));
}

// The owner moves twice before the first join is answered: its outcome is stale and dropped.
TEST_F(GatewayFollowTest, AStaleOutcomeIsDropped) {
  log::Capture capture;
  serve(R"({"voiceDelayMs":300,"events":[)" + guild_create("100", "Pit", "200") + "," +
        owner_moves("100", "201", 50) + "," + owner_moves("100", "200", 100) + "]}");
  start();
  ASSERT_TRUE(eventually([&] { return op4s().size() == 3U; }));
  ASSERT_TRUE(shows("inVoice", "Pit \u203A Radio"));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(status().channel, "Pit \u203A Radio");
  EXPECT_FALSE(status().error);
  EXPECT_TRUE(capture.messages("varnell_discord", log::Level::Warn).empty());
}

// A join answered after its task ended: nothing is reported, nothing breaks.
TEST_F(GatewayFollowTest, AnOutcomeAfterTheTaskEndedGoesNowhere) {
  serve(R"({"voiceDelayMs":300,"events":[)" + guild_create("100", "Pit", "200") + "]}");
  start();
  ASSERT_TRUE(eventually([&] { return op4s().size() == 1U; }));
  bot::stop_discord_bot(*controller_);
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(status().state, "off");
}

// A flood of 10,000 CHANNEL_UPDATE events holds a stop back by at most 100 ms: the loop
// takes its sources from a random start. (A sanitizer's build runs the loop several times
// slower, and the bound with it.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kStopHeldAtMost = std::chrono::milliseconds(500);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr auto kStopHeldAtMost = std::chrono::milliseconds(500);
#else
constexpr auto kStopHeldAtMost = std::chrono::milliseconds(100);
#endif
#else
constexpr auto kStopHeldAtMost = std::chrono::milliseconds(100);
#endif

TEST_F(GatewayFollowTest, AFloodDoesNotHoldTheStopBack) {
  std::string events = guild_create("100", "Pit", "");
  for (int i = 0; i < 10'000; ++i)
    events += R"(,{"atMs":100,"t":"CHANNEL_UPDATE","d":{"id":"201","name":"n)" + std::to_string(i) +
              "\"}}";
  serve(R"({"events":[)" + events + "]}");
  start();
  ASSERT_TRUE(shows("waiting", std::nullopt));
  std::this_thread::sleep_for(150ms);  // the flood is on its way
  const auto stopped = Clock::now();
  bot::stop_discord_bot(*controller_);
  ASSERT_TRUE(eventually([&] { return !lines("close").empty(); }));
  EXPECT_LE(Clock::now() - stopped, kStopHeldAtMost);
}

// A connector that holds the loop (it is called from the loop's event processing) for
// 1.5 s: the heartbeats go on, as their own task.
class HoldingConnector : public voice::VoiceConnector {
 public:
  void connect(std::shared_ptr<voice::Call>, voice::VoiceServerInfo, const voice::VoiceSettings&,
               voice::ConnectDone done) override {
    std::this_thread::sleep_for(1500ms);
    done(std::nullopt);
  }
};

TEST_F(GatewayFollowTest, HeartbeatsGoOnWhileTheLoopIsHeld) {
  serve(R"({"helloIntervalMs":100,"events":[)" + guild_create("100", "Pit", "200", 300) + "]}");
  start(std::make_shared<HoldingConnector>());
  ASSERT_TRUE(eventually([&] { return op4s().size() == 1U; }));
  const auto before = fake_->gateway_heartbeats();
  std::this_thread::sleep_for(1200ms);
  EXPECT_GE(fake_->gateway_heartbeats() - before, 9U) << "about 12 beats in 1.2 s";
  ASSERT_TRUE(shows("inVoice", "Pit \u203A Radio"));
  EXPECT_TRUE(lines("resume").empty()) << "no beat went unanswered";
}

// Stands every connection at once and keeps the bot's handler of lost connections.
class LosingConnector : public voice::VoiceConnector {
 public:
  void connect(std::shared_ptr<voice::Call>, voice::VoiceServerInfo, const voice::VoiceSettings&,
               voice::ConnectDone done) override {
    done(std::nullopt);
  }
  void on_lost(LostConnection lost) override {
    std::lock_guard lock(mutex_);
    lost_ = std::move(lost);
  }
  void lose(std::uint64_t guild, std::uint64_t channel) {
    std::lock_guard lock(mutex_);
    if (lost_) lost_(guild, channel);
  }

 private:
  std::mutex mutex_;
  LostConnection lost_;
};

// A lost connection counts only for the call that stands: one told for another channel (a
// connection the loop has since left) changes nothing.
TEST_F(GatewayFollowTest, ALostConnectionCountsOnlyForTheCallThatStands) {
  log::Capture capture;
  serve(R"({"events":[)" + guild_create("100", "Pit", "200") + "]}");
  auto connector = std::make_shared<LosingConnector>();
  start(connector);
  ASSERT_TRUE(shows("inVoice", "Pit \u203A Radio"));
  connector->lose(100, 201);
  connector->lose(101, 200);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(status().state, "inVoice");
  EXPECT_EQ(status().error, std::nullopt);
  connector->lose(100, 200);
  ASSERT_TRUE(shows("waiting", std::nullopt));
  EXPECT_EQ(status().error, "voice");
  EXPECT_EQ(op4s(), (std::vector<std::string>{"100:200", "100:null"})) << "the call removed";
  EXPECT_EQ(capture.messages("varnell_discord", log::Level::Warn),
            std::vector<std::string>{"discord: cannot join the voice channel: failed to join "
                                     "voice channel: establishing connection failed"});
}

}  // namespace gateway_follow_test
}  // namespace varnell_discord::testing::fake_discord

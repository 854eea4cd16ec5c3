/*
 * Measures real waiting times on a steady clock while a local fake answers late or stalls its
 * body, or a voice connector keeps silent. The first two tests point the endpoints at one scripted
 * reply and check the error, and mostly the wait, against a window one second wide. The join test
 * runs the whole bot: a scripted gateway event puts the owner in a channel, the bot tries to join,
 * and the test polls the status until the failure shows. Nothing is simulated, so the tests take
 * as long as the limits they check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/voice/call.h"
#include "discord/voice/voice_connection.h"
#include "log/log.h"

// The REST half's time limits in real time, against the fake on 127.0.0.1: a head that
// comes after 11 s, and a body that never comes.
namespace varnell_discord::testing::fake_discord {
namespace {

namespace async = varnell_core::async;
namespace bot = varnell_discord::bot;
namespace rest = varnell_discord::rest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kToken(59, 't');
const std::string kOwnedByTeam =
    R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"},"team":{"owner_user_id":"42"}})";

// Owns the fake beside the addresses that point at it, so the server lives as long as the
// endpoints are in use.
struct Served {
  std::unique_ptr<FakeDiscord> fake;
  rest::DiscordEndpoints endpoints;
};

// Starts a fake with one reply for the application lookup. Addresses outside loopback are
// forbidden first, so a wrong endpoint fails here and does not reach Discord.
Served serve(FakeReply reply) {
  rest::forbid_non_loopback();
  auto started = FakeDiscord::start({{"/api/v10/applications/@me", std::move(reply)}}, kToken);
  if (!started) ADD_FAILURE() << started.error();
  Served out{std::move(*started), {}};
  out.endpoints.rest = out.fake->rest_base();
  out.endpoints.gateway = out.fake->gateway();
  out.endpoints.extra_ca = out.fake->ca_pem();
  return out;
}

TEST(DiscordRestLimits, HeadAfterElevenSecondsTimesOutAtTen) {
  Served served = serve({200, kOwnedByTeam, 11s});
  auto runtime = async::Runtime::start({.thread_name = "test-rest", .workers = 2}).value();
  const auto start = Clock::now();
  const auto looked_up =
      async::block_on(*runtime, bot::fetch_discord_application(*runtime, served.endpoints, kToken));
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(looked_up);
  EXPECT_EQ(looked_up.error(), "request timed out");
  // The lower bound shows that no earlier failure ended the call; the upper one, that the client
  // did not wait for the head due at 11 s.
  EXPECT_GE(waited, 10s);
  EXPECT_LT(waited, 11s);

  // The token check makes the same lookup but reports only a class, so the same delay reads
  // "network" here.
  bot::BotOptions options;
  options.endpoints = served.endpoints;
  auto controller = bot::new_discord_bot(nullptr, options);
  const auto checked = bot::validate_discord_token(*controller, kToken);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "network");
}

TEST(DiscordRestLimits, StalledBodyIsNetworkAtTheCheckDeadline) {
  Served served = serve({200, kOwnedByTeam, 0ms, true});
  bot::BotOptions options;
  options.endpoints = served.endpoints;
  auto controller = bot::new_discord_bot(nullptr, options);
  const auto start = Clock::now();
  const auto checked = bot::validate_discord_token(*controller, kToken);
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "network");
  // The head arrives at once, so the 10 s limit on it does not end the wait; the check's own 15 s
  // deadline does.
  EXPECT_GE(waited, 15s);
  EXPECT_LT(waited, 16s);
}

// A voice connection that never stands: the join gives up at its own 30 s, "timed out".
class HangingConnector : public voice::VoiceConnector {
 public:
  // Keeps the callback and reports neither success nor failure, which leaves the join's own timer
  // to end it.
  void connect(std::shared_ptr<voice::Call>, voice::VoiceServerInfo, const voice::VoiceSettings&,
               voice::ConnectDone done) override {
    std::lock_guard lock(mutex_);
    kept_ = std::move(done);  // never called
  }
  // The kept callback holds the join's timer: it goes before the bot's runtime does.
  void forget() {
    std::lock_guard lock(mutex_);
    kept_ = nullptr;
  }

 private:
  std::mutex mutex_;
  voice::ConnectDone kept_;
};

TEST(DiscordJoinLimit, AJoinThatHangsTimesOutAtThirtySeconds) {
  varnell_core::log::Capture capture;
  rest::forbid_non_loopback();
  // User 42 is the team owner in kOwnedByTeam, so this event shows the bot its owner in channel
  // 200 and gives it a channel to join.
  auto script = read_fake_gateway_scenario(
      R"({"gateway":{"events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit",)"
      R"("channels":[{"id":"200","name":"Radio"}],"voice_states":[{"user_id":"42","channel_id":"200"}]}}]}})");
  ASSERT_TRUE(script) << script.error();
  auto started = FakeDiscord::start(
      {{"/api/v10/applications/@me", {200, kOwnedByTeam}},
       {"/api/v10/users/@me",
        {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":false})"}}},
      kToken, {}, std::move(*script));
  ASSERT_TRUE(started) << started.error();
  bot::BotOptions options;
  options.endpoints.rest = (*started)->rest_base();
  options.endpoints.gateway = (*started)->gateway();
  options.endpoints.extra_ca = (*started)->ca_pem();
  const auto hanging = std::make_shared<HangingConnector>();
  options.voice_connector = hanging;
  auto controller = bot::new_discord_bot(nullptr, std::move(options));
  const auto start = Clock::now();
  ASSERT_FALSE(bot::start_discord_bot(*controller, kToken));
  while (bot::discord_status_copy(*controller).error != "voice" && Clock::now() - start < 40s)
    std::this_thread::sleep_for(20ms);
  EXPECT_GE(Clock::now() - start, 30s);
  // A failed join does not stop the bot: it goes back to waiting and keeps the error beside that
  // state.
  EXPECT_EQ(bot::discord_status_copy(*controller).state, "waiting");
  EXPECT_EQ(capture.messages("varnell_discord", varnell_core::log::Level::Warn),
            std::vector<std::string>{"discord: cannot join the voice channel: timed out"});
  // Both calls come before the controller is destroyed at the end of the scope.
  bot::stop_discord_bot(*controller);
  hanging->forget();
}

}  // namespace
}  // namespace varnell_discord::testing::fake_discord

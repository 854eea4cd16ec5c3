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
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/connection/bot_voice_connector.h"
#include "json/json.h"
#include "log/log.h"
#include "support/eventually.h"

// The whole bot, as the runners plug it, against the fake's gateway and its voice server on
// 127.0.0.1: a voice connection that ends for good in the call counts as a failed join.
namespace connection_lost_test {

namespace bot = varnell_discord::bot;
namespace connection = varnell_discord::voice::connection;
namespace fake = varnell_discord::testing::fake_discord;
namespace fake_voice = varnell_discord::testing::fake_voice;
namespace json = varnell_core::json;
namespace log = varnell_core::log;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kToken(59, 't');

using varnell_test::eventually;

class ConnectionLostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { varnell_discord::rest::forbid_non_loopback(); }

  // The fake's gateway with `gateway`'s keys (a JSON object's members, without braces), its
  // voice server updates naming a voice server of `voice`.
  void serve(fake_voice::FakeVoiceScenario voice, const std::string& gateway) {
    auto served = fake_voice::FakeVoiceServer::start(std::move(voice), "ok", "ok");
    ASSERT_TRUE(served) << served.error();
    voice_ = std::move(*served);
    auto script = fake::read_fake_gateway_scenario(R"({"gateway":{"voiceEndpoint":")" +
                                                   voice_->endpoint() + "\"," + gateway + "}}");
    ASSERT_TRUE(script) << script.error();
    fake::FakeScenario rest{
        {"/api/v10/applications/@me",
         {200, R"({"id":"1234","name":"Pit Radio","owner":{"id":"42"}})"}},
        {"/api/v10/users/@me",
         {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":true})"}},
    };
    auto started = fake::FakeDiscord::start(std::move(rest), kToken, {}, std::move(*script));
    ASSERT_TRUE(started) << started.error();
    fake_ = std::move(*started);
    bot::BotOptions options;
    options.endpoints.rest = fake_->rest_base();
    options.endpoints.gateway = fake_->gateway();
    options.endpoints.extra_ca = fake_->ca_pem() + voice_->ca_pem();
    connection::VoiceConnectorOptions voice_options;
    voice_options.extra_ca = options.endpoints.extra_ca;
    voice_options.loopback_only = true;
    options.voice_connector = connection::make_bot_voice_connector(voice_options);
    controller_ = bot::new_discord_bot(nullptr, std::move(options));
    ASSERT_FALSE(bot::start_discord_bot(*controller_, kToken));
  }

  bot::BotStatus status() { return bot::discord_status_copy(*controller_); }
  bool shows(const std::string& state, const std::optional<std::string>& error) {
    return eventually([&] { return status().state == state && status().error == error; });
  }
  // The op 4 the bot sent with a channel (its joins).
  std::size_t joins() const {
    std::size_t n = 0;
    for (const auto& line : fake_->gateway_lines()) {
      const auto value = json::parse(line).value();
      n += value.at("gateway").contains("op4") &&
           !value.at("gateway").at("op4").at("channel_id").is_null();
    }
    return n;
  }
  std::size_t voice_lines_with(std::string_view part) const {
    std::size_t n = 0;
    for (const auto& line : voice_->lines()) n += line.find(part) != std::string::npos;
    return n;
  }

  std::unique_ptr<fake_voice::FakeVoiceServer> voice_;
  std::unique_ptr<fake::FakeDiscord> fake_;
  std::shared_ptr<bot::DiscordBot> controller_;
};

// The mended fault: the bot removed from the channel (4014 in the call) left "inVoice" shown
// and the call kept while nothing could play, and the follow rule never joined again. Now it
// shows "waiting" with "voice" and warns; the owner's next voice state there joins again.
TEST_F(ConnectionLostTest, AFinalCloseInTheCallIsAFailedJoinAndTheOwnersNextStateRejoins) {
  log::Capture capture;
  fake_voice::FakeVoiceScenario voice;
  voice.close_code = 4014;
  voice.close_after = 500ms;
  serve(voice,
        R"("events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit",)"
        R"("channels":[{"id":"200","name":"Radio"}],)"
        R"("voice_states":[{"user_id":"42","channel_id":"200","session_id":"o"}]}},)"
        R"({"afterJoinMs":2500,"t":"VOICE_STATE_UPDATE","d":{"user_id":"42","guild_id":"100",)"
        R"("channel_id":"200","session_id":"o"}}])");
  ASSERT_TRUE(shows("inVoice", std::nullopt)) << status().state;
  EXPECT_EQ(status().channel, "Pit › Radio");
  ASSERT_TRUE(shows("waiting", "voice")) << status().state;
  EXPECT_EQ(status().channel, std::nullopt);
  EXPECT_EQ(voice_lines_with(R"({"voice":{"close":{"code":4014}}})"), 1u);
  EXPECT_EQ(capture.messages("varnell_discord", log::Level::Warn),
            std::vector<std::string>{"discord: cannot join the voice channel: failed to join "
                                     "voice channel: establishing connection failed"});
  EXPECT_EQ(joins(), 1u) << "no rejoin at once";
  // The owner's next voice state: a new op 4, a new connection, "inVoice" again.
  ASSERT_TRUE(shows("inVoice", std::nullopt)) << status().state;
  EXPECT_EQ(joins(), 2u);
  EXPECT_EQ(voice_lines_with("\"connected\""), 2u);
  EXPECT_EQ(status().channel, "Pit › Radio");
}

}  // namespace connection_lost_test

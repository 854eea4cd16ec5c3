#pragma once

// The whole Discord bot against the fakes on 127.0.0.1, for the tests of what it hears and
// plays: the fake Discord (REST and gateway, the owner 42 in guild 100 "Pit", channels 200
// "Radio" and 201 "Radio 2") whose voice answers name a fake voice server playing the given
// members, and the controller with the given clips and the voice connector the bot runners plug
// in (a runtime of its own that outlives every call). Header-only; the user links the bot, both
// fakes and the voice connection.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/connection/bot_voice_connector.h"
#include "support/eventually.h"

namespace varnell_test {

struct DiscordVoiceRig {
  static constexpr std::uint64_t kOwner = 42;

  // The owner's 300 Hz for 1 s at 4 s, over another member's 1 kHz from 3.5 s to 5.5 s
  // (counted from the call's Session Description).
  static std::vector<varnell_discord::testing::fake_voice::FakeVoiceMember> owner_over_other() {
    using namespace std::chrono_literals;
    return {{.ssrc = 111, .user_id = kOwner, .at = 4000ms, .duration = 1000ms, .tone_hz = 300.0},
            {.ssrc = 222, .user_id = 77, .at = 3500ms, .duration = 2000ms, .tone_hz = 1000.0}};
  }

  // `later_events`: gateway events after the guild's (JSON objects, each with a leading comma);
  // the voice answers come `voice_delay` after the bot's op 4.
  DiscordVoiceRig(std::vector<varnell_discord::testing::fake_voice::FakeVoiceMember> members,
                  const std::string& later_events = "",
                  varnell_discord::bot::ClipResolver resolver = nullptr,
                  std::chrono::milliseconds voice_delay = std::chrono::milliseconds(0)) {
    namespace fake_discord = varnell_discord::testing::fake_discord;
    namespace fake_voice = varnell_discord::testing::fake_voice;
    varnell_discord::rest::forbid_non_loopback();
    fake_voice::FakeVoiceScenario scenario;
    scenario.members = std::move(members);
    voice = fake_voice::FakeVoiceServer::start(std::move(scenario), "ok", "ok").value();
    auto gateway = fake_discord::read_fake_gateway_scenario(
        R"({"gateway":{"voiceEndpoint":")" + voice->endpoint() + R"(","voiceDelayMs":)" +
        std::to_string(voice_delay.count()) +
        R"(,"events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit",)"
        R"("channels":[{"id":"200","name":"Radio"},{"id":"201","name":"Radio 2"}],)"
        R"("voice_states":[{"user_id":"42","channel_id":"200","session_id":"o"}]}})" +
        later_events + "]}}");
    const fake_discord::FakeScenario rest = {
        {"/api/v10/applications/@me",
         {200, R"({"id":"1234","name":"Pit Radio","owner":{"id":"42"}})"}},
        {"/api/v10/users/@me",
         {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":true})"}},
    };
    discord = fake_discord::FakeDiscord::start(rest, kToken, {}, gateway.value()).value();
    varnell_discord::voice::connection::VoiceConnectorOptions connect;
    connect.extra_ca = voice->ca_pem();
    connect.loopback_only = true;
    varnell_discord::bot::BotOptions options;
    options.endpoints.rest = discord->rest_base();
    options.endpoints.gateway = discord->gateway();
    options.endpoints.extra_ca = discord->ca_pem();
    options.voice_connector = varnell_discord::voice::connection::make_bot_voice_connector(connect);
    controller = varnell_discord::bot::new_discord_bot(std::move(resolver), std::move(options));
  }
  ~DiscordVoiceRig() { controller.reset(); }

  std::optional<std::string> start() {
    return varnell_discord::bot::start_discord_bot(*controller, kToken);
  }
  // Whether the bot shows "inVoice" in `channel` within `limit`.
  bool in_voice(const std::string& channel,
                std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto status = varnell_discord::bot::discord_status_copy(*controller);
      if (status.state == "inVoice" && status.channel == channel) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  inline static const std::string kToken = std::string(59, 't');
  std::unique_ptr<varnell_discord::testing::fake_voice::FakeVoiceServer> voice;
  std::unique_ptr<varnell_discord::testing::fake_discord::FakeDiscord> discord;
  std::shared_ptr<varnell_discord::bot::DiscordBot> controller;
};

}  // namespace varnell_test

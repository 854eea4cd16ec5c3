#pragma once

// The whole Discord bot at the fakes on 127.0.0.1, for the tests and benchmarks of what it
// plays: a controller with the voice connector the runners plug in, the fake's
// REST half and gateway, and the fake voice server that the gateway's voice server updates
// name. The owner (42) sits in channel 200 "Radio" of guild 100 "Pit" from the first
// Identify, so the started bot follows it there. Link the Discord bot, the two fakes and the
// voice connection.

#include <chrono>
#include <memory>
#include <string>

#include "base/result.h"
#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/connection/bot_voice_connector.h"

namespace varnell_test {

struct BotAtFakes {
  // Declared in the order they start: the controller goes first.
  std::unique_ptr<varnell_discord::testing::fake_voice::FakeVoiceServer> voice;
  std::unique_ptr<varnell_discord::testing::fake_discord::FakeDiscord> discord;
  std::shared_ptr<varnell_discord::bot::DiscordBot> controller;
};

inline const std::string kBotAtFakesToken(59, 'p');

// Everything started and the bot told to start (it has not joined yet); the voice answers come
// `voice_delay` after the bot's op 4.
inline varnell_core::Result<std::unique_ptr<BotAtFakes>> start_bot_at_fakes(
    varnell_discord::bot::ClipResolver resolver,
    std::chrono::milliseconds voice_delay = std::chrono::milliseconds(0)) {
  namespace fake_discord = varnell_discord::testing::fake_discord;
  namespace connection = varnell_discord::voice::connection;
  varnell_discord::rest::forbid_non_loopback();
  auto rig = std::make_unique<BotAtFakes>();
  VARNELL_ASSIGN_OR_RETURN(
      rig->voice, varnell_discord::testing::fake_voice::FakeVoiceServer::start({}, "ok", "ok"));
  VARNELL_ASSIGN_OR_RETURN(
      auto gateway,
      fake_discord::read_fake_gateway_scenario(
          R"({"gateway":{"voiceEndpoint":")" + rig->voice->endpoint() + R"(","voiceDelayMs":)" +
          std::to_string(voice_delay.count()) +
          R"(,"events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit",)"
          R"("channels":[{"id":"200","name":"Radio","type":2}],)"
          R"("voice_states":[{"user_id":"42","channel_id":"200","session_id":"o"}]}}]}})"));
  VARNELL_ASSIGN_OR_RETURN(
      rig->discord,
      fake_discord::FakeDiscord::start(
          {{"/api/v10/applications/@me",
            {200, R"({"id":"1234","name":"Pit Radio","team":{"owner_user_id":"42"}})"}},
           {"/api/v10/users/@me",
            {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":false})"}}},
          kBotAtFakesToken, {}, std::move(gateway)));
  connection::VoiceConnectorOptions connector;
  connector.extra_ca = rig->voice->ca_pem();
  connector.loopback_only = true;
  varnell_discord::bot::BotOptions options;
  options.endpoints.rest = rig->discord->rest_base();
  options.endpoints.gateway = rig->discord->gateway();
  options.endpoints.extra_ca = rig->discord->ca_pem();
  options.voice_connector = connection::make_bot_voice_connector(connector);
  rig->controller = varnell_discord::bot::new_discord_bot(std::move(resolver), std::move(options));
  if (auto error = varnell_discord::bot::start_discord_bot(*rig->controller, kBotAtFakesToken))
    return varnell_core::fail(*error);
  return rig;
}

}  // namespace varnell_test

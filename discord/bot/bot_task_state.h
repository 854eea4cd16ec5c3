#pragma once

// What the bot task holds from its start to its end, and the one message a join task sends
// it. Owned by the task alone; only the shares it was handed are reachable from elsewhere.
// Everything here moves between the runtime's workers with the task.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "async/queue.h"
#include "discord/bot/bot_application.h"
#include "discord/bot/bot_command.h"
#include "discord/gateway/gateway_connection.h"
#include "discord/gateway/gateway_events.h"
#include "discord/rest/rest_bodies.h"
#include "discord/rest/rest_get.h"
#include "discord/voice/call.h"
#include "discord/voice/voice_manager.h"

namespace varnell_discord::bot {

struct JoinOutcome {
  std::uint64_t guild = 0;
  std::uint64_t channel = 0;
  std::variant<std::shared_ptr<voice::Call>, std::string> outcome;  // the call, or the failure
};

// A voice channel: (guild, channel).
using VoicePlace = std::pair<std::uint64_t, std::uint64_t>;

struct BotTaskState {
  explicit BotTaskState(BotTaskInput& handed) : input(handed) {}

  // From the controller: the trimmed token, the command channel and the shares.
  BotTaskInput& input;
  // The start-up's, in its order.
  std::optional<BotApplication> bot_application;
  std::optional<rest::RestClient> rest_client;  // "Bot " + the token as received
  std::optional<rest::CurrentUser> current_user;
  // The set-up's.
  std::uint64_t owner_id = 0;
  std::unique_ptr<gateway::GatewayConnection> gateway_conn;
  std::shared_ptr<voice::VoiceManager> voice_manager;
  gateway::EventKinds wanted_events = 0;
  std::optional<varnell_core::async::QueueSender<JoinOutcome>> join_sender;
  std::optional<varnell_core::async::QueueReceiver<JoinOutcome>> join_results;
  // Kept by the event loop.
  std::unordered_map<std::uint64_t, std::string> guild_names;
  std::unordered_map<std::uint64_t, std::string> channel_names;  // never shrinks
  std::unordered_map<std::uint64_t, std::uint64_t> owner_voice;  // guild -> the owner's channel
  std::optional<VoicePlace> current_call;                        // set only by a successful join
  std::optional<VoicePlace> pending_join;  // never set together with current_call
};

}  // namespace varnell_discord::bot

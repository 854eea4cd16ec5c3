#pragma once

// What the bot task holds from its start to its end, and the one message a join task sends
// it. Owned by the task alone; only the shares it was handed are reachable from elsewhere.
// Everything here moves between the runtime's workers with the task.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "discord/bot/bot_application.h"
#include "discord/bot/bot_command.h"
#include "discord/rest/rest_bodies.h"
#include "discord/rest/rest_get.h"

namespace varnell_discord::bot {

// The voice library's handle of a guild's call (made by the voice set-up).
struct VoiceCall;

struct JoinOutcome {
  std::uint64_t guild = 0;
  std::uint64_t channel = 0;
  std::variant<std::shared_ptr<VoiceCall>, std::string> outcome;  // the call, or the failure
};

struct BotTaskState {
  explicit BotTaskState(BotTaskInput& handed) : input(handed) {}

  // From the controller: the trimmed token, the command channel and the shares.
  BotTaskInput& input;
  // The start-up's, in its order.
  std::optional<BotApplication> bot_application;
  std::optional<rest::RestClient> rest_client;  // "Bot " + the token as received
  std::optional<rest::CurrentUser> current_user;
};

}  // namespace varnell_discord::bot

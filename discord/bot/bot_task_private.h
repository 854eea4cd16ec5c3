#pragma once

// The bot task, for this module's .cpp files and its tests: what runs on the bot
// runtime for one start. Brings the asynchronous I/O library in (through async/await.h).

#include <optional>
#include <string>

#include "async/await.h"
#include "discord/bot/bot_command.h"

namespace varnell_discord::bot {

inline constexpr std::string_view kLogTarget = "varnell_discord";

// Runs the bot for one start: none when it ends on `Stop` or a closed channel, otherwise the
// text of the failure that ended it.
varnell_core::async::Task<std::optional<std::string>> discord_bot_main(BotTaskInput& input);

// Runs `main` and, when it fails, logs "discord bot stopped: {}" and shows "error" with the
// failure's class (for this start only: a later start's status is left alone).
varnell_core::async::Task<void> discord_bot_task(
    BotTaskInput input,
    std::function<varnell_core::async::Task<std::optional<std::string>>(BotTaskInput&)> main);

}  // namespace varnell_discord::bot

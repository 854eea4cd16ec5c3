#pragma once

// The bot task, for this module's .cpp files and its tests: what runs on the bot
// runtime for one start. Brings the asynchronous I/O library in (through async/await.h).

#include <optional>
#include <string>

#include "async/await.h"
#include "base/result.h"
#include "discord/bot/bot_application.h"
#include "discord/bot/bot_command.h"
#include "discord/rest/endpoints.h"
#include "discord/rest/rest_get.h"

namespace varnell_discord::bot {

inline constexpr std::string_view kLogTarget = "varnell_discord";

// One GET of `route` with `client`, awaited: the body, or the failure's text.
varnell_core::async::Task<varnell_core::Result<std::string>> rest_get_task(
    varnell_core::async::Runtime& runtime, const rest::RestClient& client, std::string route,
    std::shared_ptr<rest::RestCancel> cancel = {});

// The application lookup: trims the token, asks Discord for "applications/@me" with "Bot "
// and the token on a client of its own, and answers the application with its owner (the
// team's owner first, then the owner user, else "the application has no owner") and its
// invite link, or the failure's text. Nothing is stored or logged.
varnell_core::async::Task<varnell_core::Result<BotApplication>> fetch_discord_application(
    varnell_core::async::Runtime& runtime, rest::DiscordEndpoints endpoints, std::string token,
    std::shared_ptr<rest::RestCancel> cancel = {});

// Runs the bot for one start: none when it ends on `Stop` or a closed channel, otherwise the
// text of the failure that ended it.
varnell_core::async::Task<std::optional<std::string>> discord_bot_main(BotTaskInput& input);

// Runs `main` and, when it fails, logs "discord bot stopped: {}" and shows "error" with the
// failure's class (for this start only: a later start's status is left alone).
varnell_core::async::Task<void> discord_bot_task(
    BotTaskInput input,
    std::function<varnell_core::async::Task<std::optional<std::string>>(BotTaskInput&)> main);

}  // namespace varnell_discord::bot

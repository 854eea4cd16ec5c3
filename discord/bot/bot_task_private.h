#pragma once

// The bot task, for this module's .cpp files and its tests: what runs on the bot
// runtime for one start. Brings the asynchronous I/O library in (through async/await.h).

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "async/await.h"
#include "base/result.h"
#include "discord/bot/bot_application.h"
#include "discord/bot/bot_command.h"
#include "discord/bot/bot_task_state.h"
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

inline constexpr auto kJoinLimit = std::chrono::seconds(30);

// The set-up between the start-up and the loop: the bot name in the status, the owner, the
// gateway connection (not yet connected), the voice manager with the bot's voice settings,
// the join channel and the wanted events; the voice connector, when there is one, is told to
// send a connection lost for good to the join channel as its call's failed join ("failed to
// join voice channel: establishing connection failed"). Awaits nothing.
void set_up_bot_task(BotTaskState& state);

// The event loop: joins' outcomes, commands and gateway events, one at a time from a random
// start. None after `Stop` or a closed command channel (the call left, the close 1000 sent),
// else the gateway's authentication failure or "gateway closed".
varnell_core::async::Task<std::optional<std::string>> run_event_loop(BotTaskState& state);

// One join on its own: the voice manager's join raced against `limit`, reported as one
// JoinOutcome on `results` ("failed to join voice channel: " and the reason, or "timed
// out"). Nobody waits for it.
void join_voice_channel(varnell_core::async::Runtime& runtime,
                        std::shared_ptr<voice::VoiceManager> manager, std::uint64_t guild,
                        std::uint64_t channel,
                        varnell_core::async::QueueSender<JoinOutcome> results,
                        std::chrono::milliseconds limit = kJoinLimit);

// After a join's outcome, before the loop shows it: a successful join the loop waits for gets
// a fresh capture of the owner's speech (into the controller's listener slot) on its call,
// under the call's lock; any other outcome nothing.
varnell_core::async::Task<void> attach_capture_after_join(const BotTaskState& state,
                                                          const JoinOutcome& outcome);

// Runs the bot for one start: none when it ends on `Stop` or a closed channel, otherwise the
// text of the failure that ended it.
varnell_core::async::Task<std::optional<std::string>> discord_bot_main(BotTaskInput& input);

// Runs `main` and, when it fails, logs "discord bot stopped: {}" and shows "error" with the
// failure's class (for this start only: a later start's status is left alone).
varnell_core::async::Task<void> discord_bot_task(
    BotTaskInput input,
    std::function<varnell_core::async::Task<std::optional<std::string>>(BotTaskInput&)> main);

}  // namespace varnell_discord::bot

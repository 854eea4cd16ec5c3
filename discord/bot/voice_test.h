#pragma once

// The caller's side of the voice test: hands the bot task a `Test` of `clip` and blocks the
// calling thread until the task's report comes back or 8 s pass. Call it from a thread that
// may block (the shell's pool of blocking jobs), never from a worker of the bot runtime or
// of another async runtime.

#include <chrono>
#include <string_view>

#include "discord/bot/discord_bot.h"
#include "json/value.h"

namespace varnell_discord::bot {

inline constexpr std::chrono::seconds kVoiceTestAnswerLimit{8};

// The task's report unchanged, or {"ok":false,"step":S} with S "notRunning" (no task takes
// commands), "runtime" (the bot runtime could not be built) or "noAnswer" (no report within
// the limit, or the task ended first). Never fails otherwise.
varnell_core::json::Value test_discord_bot(DiscordBot& bot, std::string_view clip,
                                           std::chrono::milliseconds limit = kVoiceTestAnswerLimit);

}  // namespace varnell_discord::bot

#pragma once

// The voice part of the bot status: one operation writes it, from the task's name tables.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "discord/bot/bot_status.h"

namespace varnell_discord::bot {

using NameTable = std::unordered_map<std::uint64_t, std::string>;

// "Guild › Channel" (U+203A between blanks), the channel's name alone when the guild has no
// name; a missing entry counts as the empty text.
std::string voice_label(const NameTable& guild_names, const NameTable& channel_names,
                        std::uint64_t guild, std::uint64_t channel);

// Under the status lock: `servers` recounted; with a target "inVoice", no error and its
// label; without, "waiting", no channel and the error left as it is. Dropped when the
// status belongs to a newer start.
void show_voice_target(SharedStatus& status, std::uint64_t generation, const NameTable& guild_names,
                       const NameTable& channel_names,
                       std::optional<std::pair<std::uint64_t, std::uint64_t>> target);

}  // namespace varnell_discord::bot

#pragma once

// "discord.json" as the program reads it at start: at most 1 MiB of JSON.

#include <filesystem>
#include <string_view>

#include "discord/bot/discord_bot.h"

namespace varnell_app::startup {

inline constexpr std::size_t kMaxDiscordSettingsBytes = 1u << 20;

// The file's settings. Missing, unreadable, larger than 1 MiB, not JSON, not an object, or a
// member of the wrong type: the defaults (volume 1.0). A member that is absent reads as
// empty text, 0 or false (so a missing volume is 0).
varnell_discord::bot::DiscordSettings read_discord_settings(const std::filesystem::path& path);
varnell_discord::bot::DiscordSettings parse_discord_settings(std::string_view text);

}  // namespace varnell_app::startup

#pragma once

// "discord.json": the bot's five settings in a fixed layout, the token sealed
// (secret/token_seal.h). In memory the settings are authoritative; the file is read at
// start-up and written whole after every change.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/discord/discord_state.h"
#include "base/result.h"

namespace varnell_app::discord {

inline constexpr std::size_t kMaxDiscordSettingsBytes = 1u << 20;
inline constexpr std::string_view kDiscordSettingsName = "discord.json";
inline constexpr std::string_view kUnsealableTokenWarning =
    "discord: the stored bot token cannot be unsealed; set it up again";

// The settings when there is no usable file: volume 1.0, the rest empty.
DiscordSettings default_discord_settings();

// The file's text read strictly: one object with the five keys (or an array of their values
// in order, a short array leaving the rest missing), keys of other names skipped. Not JSON,
// text after the value, a byte order mark, invalid UTF-8, a key given twice, a null or a value
// of the wrong type: none. A missing key reads as empty, false, volume 0.0, appId 0. The
// token is as stored (sealed or not).
std::optional<DiscordSettings> parse_discord_settings_file(std::string_view text);

// The file's text with `stored_token` in the token's place: "{", one line a key in the order
// token, enabled, volume, appId, botName, indented two spaces, "}" with no final line break;
// the volume the shortest text of its float with a fraction or an exponent (1.0 for a
// volume that is not finite), appId a bare integer.
std::string render_discord_settings(const DiscordSettings& settings, std::string_view stored_token);

struct LoadedDiscordSettings {
  DiscordSettings settings;
  bool token_was_plain = false;   // rewritten sealed at load
  bool token_unreadable = false;  // read as the empty token, one warning logged
};

// Reads `path` (at most 1 MiB; anything unusable gives the defaults, silently) and unseals the
// token. A token stored in the clear is sealed and the file rewritten at once; a sealed one no
// usable key opens reads as empty with kUnsealableTokenWarning in the log.
LoadedDiscordSettings load_discord_settings(const std::filesystem::path& path,
                                            const secret::TokenSeal& seal);

// Writes `settings` with the token sealed through a fresh temporary file beside `path`
// ("discord.json.tmp-<hex>", 0600, never an existing file or link) moved over it. One save
// at a time in the program. The system's text of the failing step.
varnell_core::Status<> save_discord_settings(const std::filesystem::path& path,
                                             const DiscordSettings& settings,
                                             const secret::TokenSeal& seal);

// Saves the state's settings as they are once this save's turn comes: copied under the
// settings lock inside the save lock, so that of two saves the later one writes the newer
// settings, whichever method changed them first.
varnell_core::Status<> save_discord_state(DiscordState& state);

// Forgets the bot at a reset of the user's data, under the save lock: the bot stopped, the
// settings of no usable file in memory (volume 1.0), the reset counted, "discord.json" and its
// temporary files removed. The key stays: it is the user's, not the data directory's.
void reset_discord_settings(DiscordState& state);

}  // namespace varnell_app::discord

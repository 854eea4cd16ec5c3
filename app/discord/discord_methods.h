#pragma once

// The bot's seven request methods ("discord_status", "discord_enable", "discord_volume",
// "discord_save", "discord_test", "discord_forget", "discord_open") over the shared state,
// as the request table's Discord rows call them: each call on a blocking-pool worker of its
// own, several at once. No lock is held across a save, the token check, the test, a start or
// stop, or the opener; no answer and no error text holds the token.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/discord/discord_state.h"
#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app::discord {

// Opens a web link in the system's default browser: none, or the failure's text.
using OpenInBrowser = std::function<std::optional<std::string>(const std::string& url)>;

inline constexpr std::string_view kUnknownPage = "unknown page";
inline constexpr std::string_view kNoBotYet = "no bot yet";
inline constexpr std::string_view kResetMeanwhile =
    "the Discord settings were reset meanwhile; set the bot up again";

// {"bot":{…the controller's status…},"botName","configured","enabled","inviteUrl","volume"}:
// the settings and the status each copied under their own lock; `volume` the 32-bit value
// widened (null when not finite), `botName` null when empty, `inviteUrl` null for appId 0.
varnell_core::json::Value discord_status_json(DiscordState& state);

// One request of the family. Only the members of an object `params` are read, a member of
// the wrong JSON type counting as absent. A name beginning "discord_" that is none of the
// seven: "unknown method " and the name.
varnell_core::Result<varnell_core::json::Value> discord_dispatch(
    DiscordState& state, const OpenInBrowser& open_in_browser, std::string_view method,
    const varnell_core::json::Value& params);

}  // namespace varnell_app::discord

#pragma once

// The "discord_…" request methods of the bot, as the shell's Discord bridge job calls them.
// May block on the bot's own runtime: call it from a blocking job only.

#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_discord::bot {

struct DiscordState;

// The least form until the bot talks to Discord: every name fails with "unknown request: "
// and the name.
varnell_core::Result<varnell_core::json::Value> discord_dispatch(
    DiscordState& state, std::string_view method, const varnell_core::json::Value& params);

}  // namespace varnell_discord::bot

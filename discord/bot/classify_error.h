#pragma once

#include <string>
#include <string_view>

namespace varnell_discord::bot {

// The class a failure text of the bot shows as: "invalidToken" when it names 401,
// "unauthorized", "authentication" or 4004 (the gateway's failed login), else "network" when
// it names dns, connect, "timed out" or network, else "other". Case does not matter.
std::string classify_discord_error(std::string_view text);

}  // namespace varnell_discord::bot

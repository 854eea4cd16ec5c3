/*
 * Answers each request with a failure that carries the method's name; the state and the parameters
 * are not read.
 */
#include "discord/bot/discord_dispatch.h"

#include <string>

#include "json/json.h"

namespace varnell_discord::bot {

varnell_core::Result<varnell_core::json::Value> discord_dispatch(
    DiscordState& /*state*/, std::string_view method, const varnell_core::json::Value& /*params*/) {
  return varnell_core::fail("unknown request: " + std::string(method));
}

}  // namespace varnell_discord::bot

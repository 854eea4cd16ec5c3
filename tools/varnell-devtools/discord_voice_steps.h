#pragma once

#include <string_view>

#include "discord/bot/discord_bot.h"
#include "json/value.h"

// The voice steps of `varnell-devtools discord`'s script, each answered by one line.
namespace varnell_devtools {

// {"test":NAME}: the bot's voice test of clip NAME, answered {"test":REPORT} with the report
// as the request method gives it (blocks up to the test's 8 s).
varnell_core::json::Value run_discord_test_step(varnell_discord::bot::DiscordBot& controller,
                                                std::string_view clip);

}  // namespace varnell_devtools

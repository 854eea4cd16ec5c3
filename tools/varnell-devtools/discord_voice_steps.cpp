/*
 * Runs the bot's clip test on the calling thread and wraps its report under "test", so the script
 * waits until the test returns.
 */
#include "discord_voice_steps.h"

#include <string>

#include "discord/bot/voice_test.h"
#include "json/json.h"

namespace varnell_devtools {

varnell_core::json::Value run_discord_test_step(varnell_discord::bot::DiscordBot& controller,
                                                std::string_view clip) {
  varnell_core::json::Value line = varnell_core::json::Value::object();
  line["test"] = varnell_discord::bot::test_discord_bot(controller, clip);
  return line;
}

}  // namespace varnell_devtools

/*
 * Checks a token in one blocking call: a length test that needs no runtime, then a lookup on the
 * bot's runtime while the calling thread waits. Failures come back as short texts, and neither the
 * status nor the command queue is touched.
 */
#include <chrono>
#include <utility>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/classify_error.h"
#include "discord/bot/discord_bot.h"
#include "util/words.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;
using varnell_core::fail;
using varnell_core::Result;

namespace {
constexpr auto kTokenCheckLimit = std::chrono::seconds(15);
}  // namespace

Result<BotApplication> validate_discord_token(DiscordBot& bot, std::string_view token) {
  if (varnell_core::util::trim_white_space(token).size() < kShortestToken)
    return fail(std::string("invalidToken"));
  auto runtime = discord_runtime(bot);
  if (!runtime) return fail(std::move(runtime).error());
  async::Runtime& on = (*runtime)->runtime();
  // The deadline ends the request too, so an abandoned lookup leaves nothing open.
  auto cancel = std::make_shared<rest::RestCancel>();
  // Counted from here, so the time spent building the runtime does not shorten the lookup's limit.
  const auto deadline = std::chrono::steady_clock::now() + kTokenCheckLimit;
  auto looked_up = async::block_on(
      on, fetch_discord_application(on, bot.options_.endpoints, std::string(token), cancel),
      deadline);
  // Two layers: the outer one is empty when the deadline passed, the inner one holds the lookup's
  // own answer or error.
  if (!looked_up) {
    cancel->cancel();
    return fail(std::string("network"));
  }
  if (!*looked_up) return fail(classify_discord_error(looked_up->error()));
  return std::move(looked_up->value());
}

}  // namespace varnell_discord::bot

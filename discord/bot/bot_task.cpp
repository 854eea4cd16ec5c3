#include <utility>

#include "discord/bot/bot_task_private.h"
#include "discord/bot/bot_task_state.h"
#include "discord/bot/classify_error.h"
#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_bodies.h"
#include "log/log.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;
namespace log = varnell_core::log;

async::Task<std::optional<std::string>> discord_bot_main(BotTaskInput& input) {
  BotTaskState state(input);
  // The start-up: the application, then the bot's own user on a client of the task's own.
  // The status is not touched, and the channel is read only after it.
  if (input.runtime && input.endpoints) {
    async::Runtime& runtime = *input.runtime;
    auto lookup = fetch_discord_application(runtime, *input.endpoints, input.token);
    auto application = co_await std::move(lookup);
    if (!application) co_return std::move(application).error();
    state.bot_application = std::move(*application);
    state.rest_client = rest::RestClient{"Bot " + input.token, *input.endpoints};
    auto asked = rest_get_task(runtime, *state.rest_client, "users/@me");
    auto body = co_await std::move(asked);
    if (!body) co_return std::move(body).error();
    auto user = rest::read_current_user(*body);
    if (!user) co_return std::move(user).error();
    state.current_user = std::move(*user);
  }
  // Until the bot connects to the gateway, it only waits for its end: `Stop`, or every
  // sender gone.
  for (;;) {
    auto command = co_await async::receive(input.commands);
    if (!command || std::holds_alternative<Stop>(*command)) co_return std::nullopt;
  }
}

async::Task<void> discord_bot_task(
    BotTaskInput input,
    std::function<async::Task<std::optional<std::string>>(BotTaskInput&)> main) {
  async::Task<std::optional<std::string>> running = main(input);
  std::optional<std::string> failure = co_await std::move(running);
  if (!failure) co_return;
  log::warn(kLogTarget, "discord bot stopped: " + *failure);
  const std::string error_class = classify_discord_error(*failure);
  update_status(*input.status, input.generation, [&error_class](BotStatus& status) {
    status.state = "error";
    status.channel.reset();
    status.error = error_class;
  });
}

void spawn_discord_bot_task(async::Runtime& runtime, BotTaskInput input) {
  input.runtime = &runtime;
  async::spawn(runtime, discord_bot_task(std::move(input), discord_bot_main),
               std::string(kLogTarget));
}

}  // namespace varnell_discord::bot

/*
 * Runs one start of the bot, from spawning to its final status. spawn_discord_bot_task puts
 * discord_bot_task on the runtime with discord_bot_main as its body: start_up asks Discord who the
 * bot is, set_up_bot_task builds the gateway and voice parts from the answers, and run_event_loop
 * takes over. A failure travels back as text and an ordinary end as none; discord_bot_task turns
 * the text into a log line and the error status.
 */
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
namespace gateway = varnell_discord::gateway;

namespace {

// No Discord to reach (a controller test's task): only the end is waited for.
async::Task<std::optional<std::string>> wait_for_the_end(BotTaskInput& input) {
  for (;;) {
    // An empty result means the channel is closed. Commands other than Stop are taken off it and
    // dropped.
    auto command = co_await async::receive(input.commands);
    if (!command || std::holds_alternative<Stop>(*command)) co_return std::nullopt;
  }
}

// The start-up: the application, then the bot's own user on a client of the task's own.
// The status is not touched, and the channel is read only after it.
async::Task<std::optional<std::string>> start_up(BotTaskState& state) {
  // Returns at the first failure, so when it answers none all three optionals are filled;
  // set_up_bot_task relies on that and dereferences them unchecked.
  BotTaskInput& input = state.input;
  async::Runtime& runtime = *input.runtime;
  auto lookup = fetch_discord_application(runtime, *input.endpoints, input.token);
  auto application = co_await std::move(lookup);
  if (!application) co_return std::move(application).error();
  state.bot_application = std::move(*application);
  // Stored in the state before use, because rest_get_task borrows the client while the request
  // runs.
  state.rest_client = rest::RestClient{"Bot " + input.token, *input.endpoints};
  auto asked = rest_get_task(runtime, *state.rest_client, "users/@me");
  auto body = co_await std::move(asked);
  if (!body) co_return std::move(body).error();
  auto user = rest::read_current_user(*body);
  if (!user) co_return std::move(user).error();
  state.current_user = std::move(*user);
  co_return std::nullopt;
}

}  // namespace

async::Task<std::optional<std::string>> discord_bot_main(BotTaskInput& input) {
  // start_up and set_up_bot_task dereference both pointers, so this check has to come first.
  if (!input.runtime || !input.endpoints) {
    auto waiting = wait_for_the_end(input);
    std::optional<std::string> ended = co_await std::move(waiting);
    co_return ended;
  }
  // The state keeps a reference to the input, which discord_bot_task owns for the whole run.
  BotTaskState state(input);
  auto starting = start_up(state);
  std::optional<std::string> failed = co_await std::move(starting);
  if (failed) co_return failed;
  set_up_bot_task(state);
  auto loop = run_event_loop(state);
  std::optional<std::string> ended = co_await std::move(loop);
  co_return ended;
}

void set_up_bot_task(BotTaskState& state) {
  BotTaskInput& input = state.input;
  // Dropped without effect when a newer start has taken over the status; the set-up goes on either
  // way.
  update_status(*input.status, input.generation,
                [&state](BotStatus& status) { status.botName = state.bot_application->name; });
  state.owner_id = state.bot_application->owner_id;
  gateway::GatewayConfig config;
  config.url = input.endpoints->gateway;
  config.extra_ca = input.endpoints->extra_ca;
  config.token = input.token;  // bare: Identify carries the token as given
  config.intents = gateway::kBotIntents;
  state.wanted_events = gateway::kAllEventKinds;
  config.wanted = state.wanted_events;
  // The config is handed over here, so its fields have to be filled before this point.
  state.gateway_conn = std::make_unique<gateway::GatewayConnection>(*input.runtime, config);
  auto shards = std::make_shared<voice::ShardMap>();
  // The map holds one shard, number 0. Its sender comes from the connection just made, which
  // therefore has to exist first.
  shards->emplace(0, state.gateway_conn->command_sender());
  state.voice_manager =
      voice::VoiceManager::create(*input.runtime, std::move(shards), state.current_user->id,
                                  voice::kBotVoiceSettings, input.voice_connector);
  // One queue carries both join outcomes and lost connections, so the loop has a single place to
  // read them.
  auto [sender, receiver] = async::make_unbounded_queue<JoinOutcome>();
  if (input.voice_connector) {
    // A connection that ends for good reaches the loop as its call's failed join; once this
    // task has ended the queue is closed and the message dropped.
    input.voice_connector->on_lost(
        [lost = std::make_shared<async::QueueSender<JoinOutcome>>(sender.clone())](
            std::uint64_t guild, std::uint64_t channel) {
          lost->send(JoinOutcome{
              guild, channel,
              std::string(voice::kJoinFailedPrefix) +
                  std::string(voice::join_error_reason(voice::JoinError::ConnectionFailed))});
        });
  }
  // Moved only now, after the connector's callback has taken its clone.
  state.join_sender.emplace(std::move(sender));
  state.join_results.emplace(std::move(receiver));
}

// Takes the input by value so that it lives in this coroutine's frame: main gets only a reference
// and must finish before the frame goes.
async::Task<void> discord_bot_task(
    BotTaskInput input,
    std::function<async::Task<std::optional<std::string>>(BotTaskInput&)> main) {
  async::Task<std::optional<std::string>> running = main(input);
  std::optional<std::string> failure = co_await std::move(running);
  if (!failure) co_return;
  log::warn(kLogTarget, "discord bot stopped: " + *failure);
  // The status gets only the class; the full text goes to the log.
  const std::string error_class = classify_discord_error(*failure);
  update_status(*input.status, input.generation, [&error_class](BotStatus& status) {
    status.state = "error";
    // An error shows no channel, while the bot's name and server count stay as they were.
    status.channel.reset();
    status.error = error_class;
  });
}

void spawn_discord_bot_task(async::Runtime& runtime, BotTaskInput input) {
  // Has to happen before the input is moved into the task, and replaces whatever runtime it
  // carried.
  input.runtime = &runtime;
  async::spawn(runtime, discord_bot_task(std::move(input), discord_bot_main),
               std::string(kLogTarget));
}

}  // namespace varnell_discord::bot

/*
 * Starts, stops and feeds the bot task. A start ends the earlier task, gets the runtime, takes a
 * new status generation, spawns the task with the receiving end of a fresh queue, and last puts
 * the sending end into `sender_`, through which later commands travel. Status, volume, listener
 * and resolver are shared with each task by pointer, so a volume or listener set before a start is
 * still there after it.
 */
#include "discord/bot/discord_bot.h"

#include <algorithm>
#include <utility>

#include "util/words.h"

namespace varnell_discord::bot {

namespace async = varnell_core::async;

namespace {

constexpr auto kShutdownLimit = std::chrono::seconds(2);

BotStatus connecting_status() {
  BotStatus status;
  status.state = "connecting";
  return status;
}

}  // namespace

DiscordBot::DiscordBot(ClipResolver resolver, BotOptions options)
    : options_(std::move(options)),
      status_(std::make_shared<SharedStatus>()),
      resolver_(std::make_shared<const ClipResolver>(std::move(resolver))),
      volume_(std::make_shared<SharedVolume>()),
      listener_(std::make_shared<ListenerSlot>()) {}

DiscordBot::~DiscordBot() {
  // The task is asked to end before its runtime goes, which gives it a chance to leave its call
  // and close the gateway.
  stop_discord_bot(*this);
  std::shared_ptr<runtime::BotRuntime> runtime;
  {
    // Swapped out so that the shutdown, which may wait, runs without the mutex.
    std::lock_guard lock(runtime_mutex_);
    runtime.swap(runtime_);
  }
  if (runtime) runtime->shutdown(kShutdownLimit);
}

std::shared_ptr<DiscordBot> new_discord_bot(ClipResolver resolver, BotOptions options) {
  return std::make_shared<DiscordBot>(std::move(resolver), std::move(options));
}

void set_discord_volume(DiscordBot& bot, float volume) {
  const float clamped = std::clamp(volume, 0.0F, 1.0F);  // a NaN passes through
  std::lock_guard lock(bot.volume_->mutex);
  bot.volume_->value = clamped;
}

float discord_volume(DiscordBot& bot) {
  std::lock_guard lock(bot.volume_->mutex);
  return bot.volume_->value;
}

varnell_core::Result<std::shared_ptr<runtime::BotRuntime>> discord_runtime(DiscordBot& bot) {
  std::lock_guard lock(bot.runtime_mutex_);
  if (!bot.runtime_) {
    auto built = bot.options_.build_runtime();
    if (!built) return varnell_core::fail(std::move(built).error());
    bot.runtime_ = std::move(*built);
  }
  return bot.runtime_;
}

std::optional<std::string> start_discord_bot(DiscordBot& bot, std::string_view token) {
  // Stopping comes before the runtime is fetched, so a failed build returns with no sender
  // installed and nothing marked as running.
  stop_discord_bot(bot);
  auto runtime = discord_runtime(bot);
  if (!runtime) return std::move(runtime).error();
  auto [sender, receiver] = async::make_unbounded_queue<BotCommand>();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(bot.status_->mutex);
    bot.status_->status = connecting_status();
    // The new task writes the status under this number. If it is 3, an update still coming from
    // the task of start 2 is dropped and cannot overwrite "connecting".
    generation = ++bot.status_->generation;
  }
  bot.options_.spawn_task(
      (*runtime)->runtime(),
      BotTaskInput{
          .token = std::string(varnell_core::util::trim_white_space(token)),
          .commands = std::move(receiver),
          .status = bot.status_,
          .generation = generation,
          .volume = bot.volume_,
          .listener = bot.listener_,
          .resolver = bot.resolver_,
          .endpoints = std::make_shared<const rest::DiscordEndpoints>(bot.options_.endpoints),
          .voice_connector = bot.options_.voice_connector});
  std::optional<async::QueueSender<BotCommand>> replaced;
  {
    std::lock_guard lock(bot.sender_mutex_);
    // Holds a sender only if another start installed one since the stop above; otherwise it stays
    // empty.
    replaced.swap(bot.sender_);
    bot.sender_.emplace(std::move(sender));
  }
  return std::nullopt;  // `replaced` closes after the lock
}

void stop_discord_bot(DiscordBot& bot) {
  std::optional<async::QueueSender<BotCommand>> sender;
  {
    std::lock_guard lock(bot.sender_mutex_);
    sender.swap(bot.sender_);
    // Once swapped out, the sender is out of reach of `send_command`, so `Stop` is the last
    // command of its queue.
    if (sender) sender->send(Stop{});  // a task that has ended makes this a no-op
  }
  sender.reset();  // the last sending end: the channel closes
  std::lock_guard lock(bot.status_->mutex);
  if (bot.status_->status.state != "error") bot.status_->status = BotStatus{};
}

// Needs no lock because `options_` is const; the reference is valid as long as the bot lives.
const std::string& discord_web_host(const DiscordBot& bot) { return bot.options_.endpoints.web; }

bool discord_bot_running(DiscordBot& bot) {
  std::lock_guard lock(bot.sender_mutex_);
  return bot.sender_.has_value();
}

BotStatus discord_status_copy(DiscordBot& bot) {
  std::lock_guard lock(bot.status_->mutex);
  return bot.status_->status;
}

void set_speech_listener(DiscordBot& bot, speech::SpeechListener listener) {
  std::optional<speech::SpeechListener> earlier(std::move(listener));
  {
    std::lock_guard lock(bot.listener_->mutex);
    bot.listener_->listener.swap(earlier);
  }
  // the earlier listener is released here, outside the lock
}

std::optional<speech::SpeechListener> installed_speech_listener(DiscordBot& bot) {
  std::lock_guard lock(bot.listener_->mutex);
  // Hands out a copy, so the caller can use the listener after the lock is gone.
  return bot.listener_->listener;
}

void send_command(DiscordBot& bot, BotCommand command) {
  std::lock_guard lock(bot.sender_mutex_);
  // The result of the send is not looked at: a command for a task that has already ended is lost
  // in the same way as one sent without a bot.
  if (bot.sender_) bot.sender_->send(std::move(command));
}

void play_discord_clip(DiscordBot& bot, std::string clip) {
  send_command(bot, Play{std::move(clip)});
}

void play_discord_clips(DiscordBot& bot, std::vector<std::string> clips) {
  send_command(bot, PlayList{std::move(clips)});
}

}  // namespace varnell_discord::bot

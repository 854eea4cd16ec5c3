#pragma once

// The Discord voice bot as the shell drives it: the controller that owns the bot's runtime
// and starts, stops and feeds the bot task (its settings and voice language are the
// application's, app/discord/). Nothing here waits for the task: commands travel on an
// unbounded channel, and what the task learns comes back only through the shared status.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "discord/bot/bot_application.h"
#include "discord/bot/bot_command.h"
#include "discord/bot/bot_status.h"
#include "discord/runtime/bot_runtime.h"
#include "discord/speech/discord_speech.h"

namespace varnell_discord::bot {

// Spawns one bot task on the runtime and keeps no handle of it.
using BotTaskSpawner = std::function<void(varnell_core::async::Runtime&, BotTaskInput)>;
using RuntimeBuilder = std::function<varnell_core::Result<std::shared_ptr<runtime::BotRuntime>>()>;

// Spawns `discord_bot_task`, the task that runs the bot.
void spawn_discord_bot_task(varnell_core::async::Runtime& runtime, BotTaskInput input);

struct BotOptions {
  BotTaskSpawner spawn_task = spawn_discord_bot_task;
  RuntimeBuilder build_runtime = runtime::BotRuntime::build;
  // The program keeps Discord's own; tests and the developer tools point at a fake.
  rest::DiscordEndpoints endpoints;
  // The voice connection of each call (handed to every task); none: joins end at the
  // gateway's answers.
  std::shared_ptr<voice::VoiceConnector> voice_connector;
};

// Shared by the shell, its engine host and the request workers; never used from the bot
// runtime's own threads. Five mutexes, each held for one short copy or update, never two at
// once.
class DiscordBot {
 public:
  DiscordBot(ClipResolver resolver, BotOptions options);
  // Stops the bot and shuts its runtime down, waiting at most 2 s for its threads.
  ~DiscordBot();
  DiscordBot(const DiscordBot&) = delete;
  DiscordBot& operator=(const DiscordBot&) = delete;

 private:
  friend void set_discord_volume(DiscordBot& bot, float volume);
  friend float discord_volume(DiscordBot& bot);
  friend std::optional<std::string> start_discord_bot(DiscordBot& bot, std::string_view token);
  friend void stop_discord_bot(DiscordBot& bot);
  friend bool discord_bot_running(DiscordBot& bot);
  friend BotStatus discord_status_copy(DiscordBot& bot);
  friend varnell_core::Result<std::shared_ptr<runtime::BotRuntime>> discord_runtime(
      DiscordBot& bot);
  friend void set_speech_listener(DiscordBot& bot, speech::SpeechListener listener);
  friend std::optional<speech::SpeechListener> installed_speech_listener(DiscordBot& bot);
  friend void play_discord_clip(DiscordBot& bot, std::string clip);
  friend void play_discord_clips(DiscordBot& bot, std::vector<std::string> clips);
  friend void send_command(DiscordBot& bot, BotCommand command);
  friend varnell_core::json::Value test_discord_bot(DiscordBot& bot, std::string_view clip,
                                                    std::chrono::milliseconds limit);
  friend varnell_core::Result<BotApplication> validate_discord_token(DiscordBot& bot,
                                                                     std::string_view token);
  friend const std::string& discord_web_host(const DiscordBot& bot);

  const BotOptions options_;
  const std::shared_ptr<SharedStatus> status_;
  const std::shared_ptr<const ClipResolver> resolver_;
  const std::shared_ptr<SharedVolume> volume_;
  const std::shared_ptr<ListenerSlot> listener_;
  std::mutex runtime_mutex_;
  std::shared_ptr<runtime::BotRuntime> runtime_;  // built on first use, kept
  std::mutex sender_mutex_;
  std::optional<varnell_core::async::QueueSender<BotCommand>> sender_;  // from start to stop
};

// "off", volume 1.0, no listener; builds no runtime and starts no thread.
std::shared_ptr<DiscordBot> new_discord_bot(ClipResolver resolver, BotOptions options = {});

// Stores the volume clamped to 0..1; a NaN is stored as it is.
void set_discord_volume(DiscordBot& bot, float volume);
float discord_volume(DiscordBot& bot);

// Stops a running bot, then starts a new task with a fresh channel and the token trimmed;
// the status reads "connecting". The error: the text of a failure to build the runtime (then
// nothing runs).
std::optional<std::string> start_discord_bot(DiscordBot& bot, std::string_view token);

// Sends `Stop` and drops the channel; the status returns to "off" unless it shows "error".
void stop_discord_bot(DiscordBot& bot);

// True from a successful start until the next stop, whatever the status says.
bool discord_bot_running(DiscordBot& bot);
BotStatus discord_status_copy(DiscordBot& bot);

// The bot's runtime, built on first use (a second caller waits for that build), or the
// text of the build failure; a failed build leaves nothing and the next call tries again.
varnell_core::Result<std::shared_ptr<runtime::BotRuntime>> discord_runtime(DiscordBot& bot);

// Checks a token with Discord: the trimmed token must have 30 bytes or more ("invalidToken"
// at once otherwise, nothing sent), then the application lookup runs on the bot's runtime
// against a deadline of 15 s ("network" when it passes; the request is then ended). Answers
// the application, or its failure's class ("invalidToken", "network", "other"), or the text
// of a failure to build the runtime. Blocks the calling thread, which must not be one of the
// bot runtime's; a running bot is left alone.
varnell_core::Result<BotApplication> validate_discord_token(DiscordBot& bot,
                                                            std::string_view token);

// Discord's web host of the pages opened in the browser ("discord.com" unless the options
// say otherwise); never fetched.
const std::string& discord_web_host(const DiscordBot& bot);

// Installs the listener of the owner's speech, replacing any earlier one.
void set_speech_listener(DiscordBot& bot, speech::SpeechListener listener);
std::optional<speech::SpeechListener> installed_speech_listener(DiscordBot& bot);

// Queue one clip, or one list played in order, while the bot runs; dropped otherwise.
void play_discord_clip(DiscordBot& bot, std::string clip);
void play_discord_clips(DiscordBot& bot, std::vector<std::string> clips);

}  // namespace varnell_discord::bot

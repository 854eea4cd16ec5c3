#pragma once

// The Discord voice bot as the shell drives it: its settings ("discord.json"), its voice
// language, and the controller that starts, stops and feeds the bot task. This is the
// controller's least form: starting makes the bot's command channel and nothing connects to
// Discord; played clips wait in that channel, where tests read them. The bot task that joins
// a voice channel and plays them fills the same operations.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_discord::bot {

// "discord.json"; missing or invalid: these defaults.
struct DiscordSettings {
  std::string token;
  bool enabled = false;
  float volume = 1.0F;  // 0..1
  std::uint64_t appId = 0;
  std::string botName;
};

// Clip name ("en/volta_01", "radio/bip_in") to its bytes, or none.
using ClipResolver = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view)>;

// "off" | "connecting" | "waiting" | "inVoice" | "error"; "idle" before the first start.
struct BotStatus {
  std::string state = "idle";
  std::string error;
};

// Shared by the shell and its engine host; every operation takes the bot's lock for a copy,
// a push or a swap only.
class DiscordBot {
 public:
  explicit DiscordBot(ClipResolver resolver) : resolver_(std::move(resolver)) {}
  DiscordBot(const DiscordBot&) = delete;
  DiscordBot& operator=(const DiscordBot&) = delete;

 private:
  friend void set_discord_volume(DiscordBot& bot, float volume);
  friend float discord_volume(DiscordBot& bot);
  friend std::optional<std::string> start_discord_bot(DiscordBot& bot, std::string_view token);
  friend void stop_discord_bot(DiscordBot& bot);
  friend bool discord_bot_running(DiscordBot& bot);
  friend BotStatus discord_bot_status(DiscordBot& bot);
  friend void play_discord_clip(DiscordBot& bot, std::string clip);
  friend void play_discord_clips(DiscordBot& bot, std::vector<std::string> clips);
  friend std::vector<std::vector<std::string>> take_discord_plays(DiscordBot& bot);

  ClipResolver resolver_;
  std::mutex mutex_;
  float volume_ = 1.0F;
  BotStatus status_;
  // The bot task's command channel while it runs: each entry is one play, in order.
  std::optional<std::vector<std::vector<std::string>>> commands_;
};

// The shell's Discord state: the settings file's path, the bot, the settings and the voice
// language ("pt-BR" or "en"), each under a lock of its own.
struct DiscordState {
  DiscordState(std::filesystem::path settings_path, std::shared_ptr<DiscordBot> bot,
               DiscordSettings settings)
      : settings_path(std::move(settings_path)),
        bot(std::move(bot)),
        settings(std::move(settings)) {}

  const std::filesystem::path settings_path;
  const std::shared_ptr<DiscordBot> bot;
  std::mutex settings_mutex;
  DiscordSettings settings;
  std::mutex lang_mutex;
  std::string lang = "pt-BR";
};

// Idle, volume 1.0, nothing queued.
std::shared_ptr<DiscordBot> new_discord_bot(ClipResolver resolver);

// Stores the volume clamped to 0..1 (a NaN is 0).
void set_discord_volume(DiscordBot& bot, float volume);
float discord_volume(DiscordBot& bot);

// Stops a running bot, makes the command channel and resets the status; the error text, or
// none. This controller never connects, so it cannot fail.
std::optional<std::string> start_discord_bot(DiscordBot& bot, std::string_view token);

// Drops the command channel (what was queued goes with it); the status becomes "off".
void stop_discord_bot(DiscordBot& bot);

// True while the bot has a command channel (started and not stopped).
bool discord_bot_running(DiscordBot& bot);
BotStatus discord_bot_status(DiscordBot& bot);

// Queue one clip, or one list played in order, while the bot runs; ignored otherwise.
void play_discord_clip(DiscordBot& bot, std::string clip);
void play_discord_clips(DiscordBot& bot, std::vector<std::string> clips);

// The plays queued since the last call, in order (what the bot task would take).
std::vector<std::vector<std::string>> take_discord_plays(DiscordBot& bot);

// The voice language, copied under its lock.
std::string discord_language(DiscordState& state);

// Sets the voice language: "en" for exactly "en", otherwise "pt-BR".
void set_discord_lang(DiscordState& state, std::string_view lang);

}  // namespace varnell_discord::bot

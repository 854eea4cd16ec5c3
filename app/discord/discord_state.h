#pragma once

// The application side of the Discord bot in memory: its five settings and the one shared
// object that holds them with the bot's controller and the voice language of its clips.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/discord/secret/token_seal.h"
#include "discord/bot/discord_bot.h"

namespace varnell_app::discord {

// The settings of "discord.json", in the file's order. `token` is the token itself, trimmed;
// the file holds it sealed.
struct DiscordSettings {
  std::string token;
  bool enabled = false;
  float volume = 1.0F;  // 0..1 as the methods store it; a hand-written file may hold more
  std::uint64_t appId = 0;
  std::string botName;

  friend bool operator==(const DiscordSettings&, const DiscordSettings&) = default;
};

// Made once at start-up and shared by the shell's set-up, its request router and its fan-out
// of engine events until the program ends; any thread but the bot runtime's. While the
// program runs the settings in memory are authoritative: the file is rewritten from them
// after every change. Two locks, each held only to copy or change values, never both at once
// and never across a save, a token check, a test, a start or stop, or the opener.
struct DiscordState {
  DiscordState(std::filesystem::path settings_path,
               std::shared_ptr<varnell_discord::bot::DiscordBot> controller,
               DiscordSettings settings, secret::TokenSeal seal)
      : settings_path(std::move(settings_path)),
        controller(std::move(controller)),
        seal(std::move(seal)),
        settings(std::move(settings)) {}

  const std::filesystem::path settings_path;  // the data directory's "discord.json"
  const std::shared_ptr<varnell_discord::bot::DiscordBot> controller;
  const secret::TokenSeal seal;  // the user's, outside the data directory

  std::mutex settings_mutex;
  DiscordSettings settings;
  // Counts the resets of the user's data: a token checked before one is never stored after.
  std::uint64_t resets = 0;

  std::mutex lang_mutex;
  std::string lang = "pt-BR";  // the clips' language folder, "en" or "pt-BR"
};

// A copy of the settings, taken under their lock.
DiscordSettings discord_settings_copy(DiscordState& state);

// The voice language, copied under its lock.
std::string discord_language(DiscordState& state);

// Sets the voice language: "en" for exactly "en", otherwise "pt-BR" (the empty text too).
void set_discord_lang(DiscordState& state, std::string_view lang);

}  // namespace varnell_app::discord

#include "discord/bot/discord_bot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnell_discord::bot {

std::shared_ptr<DiscordBot> new_discord_bot(ClipResolver resolver) {
  return std::make_shared<DiscordBot>(std::move(resolver));
}

void set_discord_volume(DiscordBot& bot, float volume) {
  const float clamped = std::isnan(volume) ? 0.0F : std::clamp(volume, 0.0F, 1.0F);
  std::lock_guard lock(bot.mutex_);
  bot.volume_ = clamped;
}

float discord_volume(DiscordBot& bot) {
  std::lock_guard lock(bot.mutex_);
  return bot.volume_;
}

std::optional<std::string> start_discord_bot(DiscordBot& bot, std::string_view /*token*/) {
  std::optional<std::vector<std::vector<std::string>>> fresh(std::in_place);
  std::lock_guard lock(bot.mutex_);
  bot.commands_.swap(fresh);  // a running bot's channel is dropped after the lock
  bot.status_ = BotStatus{"connecting", {}};
  return std::nullopt;
}

void stop_discord_bot(DiscordBot& bot) {
  std::optional<std::vector<std::vector<std::string>>> dropped;
  std::lock_guard lock(bot.mutex_);
  bot.commands_.swap(dropped);
  bot.status_.state = "off";
}

bool discord_bot_running(DiscordBot& bot) {
  std::lock_guard lock(bot.mutex_);
  return bot.commands_.has_value();
}

BotStatus discord_bot_status(DiscordBot& bot) {
  std::lock_guard lock(bot.mutex_);
  return bot.status_;
}

void play_discord_clip(DiscordBot& bot, std::string clip) {
  std::vector<std::string> one;
  one.push_back(std::move(clip));
  play_discord_clips(bot, std::move(one));
}

void play_discord_clips(DiscordBot& bot, std::vector<std::string> clips) {
  std::lock_guard lock(bot.mutex_);
  if (bot.commands_) bot.commands_->push_back(std::move(clips));
}

std::vector<std::vector<std::string>> take_discord_plays(DiscordBot& bot) {
  std::vector<std::vector<std::string>> taken;
  std::lock_guard lock(bot.mutex_);
  if (bot.commands_) taken.swap(*bot.commands_);
  return taken;
}

std::string discord_language(DiscordState& state) {
  std::lock_guard lock(state.lang_mutex);
  return state.lang;
}

void set_discord_lang(DiscordState& state, std::string_view lang) {
  std::lock_guard lock(state.lang_mutex);
  state.lang = lang == "en" ? "en" : "pt-BR";
}

}  // namespace varnell_discord::bot

/*
 * Loads, saves and resets the bot's settings file. Loading parses the text, unseals the token and,
 * if it was stored plain, saves at once; saving seals the token, renders the text and replaces the
 * file. The saves and the reset run under one process-wide save lock, and the reset takes the
 * settings lock inside it, so code that holds the settings lock must not call the reset.
 */
#include "app/discord/settings_file.h"

#include <array>
#include <cmath>
#include <mutex>

#include "app/discord/secret/token_seal.h"
#include "json/record.h"
#include "log/log.h"
#include "util/atomic_file.h"
#include "util/file_names.h"
#include "util/regular_file.h"
#include "util/remove_tree.h"

namespace varnell_app::discord {

namespace {

namespace json = varnell_core::json;

// The position of a name is the index read_settings hands to the record, and the place of its
// value in the array form. Reordering the names without the reads would put values in the wrong
// fields.
constexpr std::array<std::string_view, 5> kKeys = {"token", "enabled", "volume", "appId",
                                                   "botName"};
constexpr json::RecordShape kShape{"struct DiscordSettings", kKeys, json::ArrayLength::Open,
                                   json::UnknownKeys::Skip};

DiscordSettings read_settings(const json::Node& node) {
  const json::Record record(node, kShape);
  // What a missing key leaves behind. Volume starts at 0.0 here, unlike in
  // default_discord_settings, so a file holding just "{}" gives volume 0.0 while no file at all
  // gives 1.0.
  DiscordSettings out{"", false, 0.0F, 0, ""};
  record.read(0, out.token, json::as_string);
  record.read(1, out.enabled, json::as_bool);
  record.read(2, out.volume, json::as_f32);
  record.read(3, out.appId, json::as_u64);
  record.read(4, out.botName, json::as_string);
  return out;
}

std::string volume_text(float volume) {
  // JSON has no number for infinity or NaN, and writing one would make the whole file unreadable
  // at the next load.
  if (!std::isfinite(volume)) return "1.0";
  std::string text = json::format_f32(volume);
  // A text such as "2" becomes "2.0"; "0.5" and "1e-7" already show a fraction or an exponent and
  // stay as they are.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// Saves of "discord.json" one at a time, across the write and the move.
std::mutex& save_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

DiscordSettings default_discord_settings() { return {"", false, 1.0F, 0, ""}; }

std::optional<DiscordSettings> parse_discord_settings_file(std::string_view text) {
  // The kit's parser passes over a byte order mark; the file's format has none.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto read = json::read_text(text, read_settings);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

std::string render_discord_settings(const DiscordSettings& settings,
                                    std::string_view stored_token) {
  std::string out = "{\n  \"token\": ";
  json::append_escaped(out, stored_token);
  out += ",\n  \"enabled\": ";
  out += settings.enabled ? "true" : "false";
  out += ",\n  \"volume\": " + volume_text(settings.volume);
  out += ",\n  \"appId\": " + std::to_string(settings.appId);
  out += ",\n  \"botName\": ";
  json::append_escaped(out, settings.botName);
  out += "\n}";
  return out;
}

LoadedDiscordSettings load_discord_settings(const std::filesystem::path& path,
                                            const secret::TokenSeal& seal) {
  const auto text = varnell_core::util::read_limited_file(path, kMaxDiscordSettingsBytes);
  if (!text) return {default_discord_settings()};
  auto parsed = parse_discord_settings_file(*text);
  if (!parsed) return {default_discord_settings()};
  LoadedDiscordSettings loaded{std::move(*parsed)};
  auto token = seal.unseal(loaded.settings.token);
  loaded.settings.token = std::move(token.token);
  loaded.token_was_plain = token.was_plain;
  loaded.token_unreadable = token.unreadable;
  if (token.unreadable) varnell_core::log::warn("varnell_app::discord", kUnsealableTokenWarning);
  // save_discord_settings takes the save lock itself, and that mutex is not recursive, so
  // load_discord_settings must not be called with it held. A failed save is only logged: the plain
  // token is still returned for use.
  if (token.was_plain) {
    if (auto saved = save_discord_settings(path, loaded.settings, seal); !saved)
      varnell_core::log::warn("varnell_app::discord",
                              "discord: the bot token could not be sealed: " + saved.error());
  }
  return loaded;
}

namespace {

// The caller holds the save lock.
varnell_core::Status<> write_settings(const std::filesystem::path& path,
                                      const DiscordSettings& settings,
                                      const secret::TokenSeal& seal) {
  auto sealed = seal.seal(settings.token);
  // Leaving before the write keeps the file on disk as it was when the token cannot be sealed.
  if (!sealed) return varnell_core::fail(std::move(sealed).error());
  return varnell_core::util::write_file_replacing(path, render_discord_settings(settings, *sealed),
                                                  "json.tmp");
}

}  // namespace

varnell_core::Status<> save_discord_settings(const std::filesystem::path& path,
                                             const DiscordSettings& settings,
                                             const secret::TokenSeal& seal) {
  const std::lock_guard hold(save_lock());
  return write_settings(path, settings, seal);
}

varnell_core::Status<> save_discord_state(DiscordState& state) {
  const std::lock_guard hold(save_lock());
  return write_settings(state.settings_path, discord_settings_copy(state), state.seal);
}

void reset_discord_settings(DiscordState& state) {
  // Held until the files are gone, so no save can land between clearing the settings and removing
  // the file. A save_discord_state that waited here then copies the defaults, not the old token.
  const std::lock_guard hold(save_lock());
  varnell_discord::bot::stop_discord_bot(*state.controller);
  {
    const std::lock_guard settings_hold(state.settings_mutex);
    state.settings = default_discord_settings();
    ++state.resets;
  }
  // The removals come last and their results are dropped, so a file that cannot be deleted still
  // leaves the settings in memory reset. For "discord.json" the second call's prefix is
  // "discord.json.tmp", which matches the temporary files whatever their ending.
  const auto folder = state.settings_path.parent_path();
  const auto name = state.settings_path.filename().string();
  (void)varnell_core::util::remove_entry(folder, name);
  (void)varnell_core::util::remove_entries_starting(
      folder,
      varnell_core::util::with_extension(state.settings_path, "json.tmp").filename().string());
}

}  // namespace varnell_app::discord

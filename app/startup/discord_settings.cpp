/*
 * Reads the bot settings from a JSON file of limited size. Parsing is all or nothing: one member
 * of the wrong type discards those already read and gives the defaults.
 */
#include "app/startup/discord_settings.h"

#include "json/json.h"
#include "util/regular_file.h"

namespace varnell_app::startup {

namespace json = varnell_core::json;
using varnell_discord::bot::DiscordSettings;

DiscordSettings parse_discord_settings(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return {};
  const json::Value& root = *parsed;
  // Explicit zeros replace the type's own defaults, so the text {} gives volume 0, while text that
  // is not JSON gives volume 1.0.
  DiscordSettings out{"", false, 0.0F, 0, ""};
  const auto member = [&root](std::string_view key) -> const json::Value* {
    return root.contains(key) ? &root.at(key) : nullptr;
  };
  if (const auto* v = member("token")) {
    if (!v->is_string()) return {};
    out.token = v->get<std::string>();
  }
  if (const auto* v = member("enabled")) {
    if (!v->is_boolean()) return {};
    out.enabled = v->get<bool>();
  }
  if (const auto* v = member("volume")) {
    const auto volume = json::number_of(*v);
    if (!volume) return {};
    out.volume = static_cast<float>(*volume);
  }
  if (const auto* v = member("appId")) {
    // A non-negative integer may be held as signed or unsigned, so both forms are accepted; a
    // negative one is refused before it could wrap round in the uint64_t.
    if (!v->is_number_unsigned() && !(v->is_number_integer() && v->get<std::int64_t>() >= 0))
      return {};
    out.appId = v->get<std::uint64_t>();
  }
  if (const auto* v = member("botName")) {
    if (!v->is_string()) return {};
    out.botName = v->get<std::string>();
  }
  return out;
}

DiscordSettings read_discord_settings(const std::filesystem::path& path) {
  const auto text = varnell_core::util::read_limited_file(path, kMaxDiscordSettingsBytes);
  if (!text) return {};
  return parse_discord_settings(*text);
}

}  // namespace varnell_app::startup

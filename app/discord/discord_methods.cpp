/*
 * Answers the Discord requests: the name is looked up in a table, and its handler receives the
 * shared state, the link opener and the params in one Call. Handlers that change settings do so in
 * memory under the settings lock, release it, and only then save the file. Whether the bot is
 * started, stopped or adjusted before or after the save differs by method and decides what still
 * holds when a step fails. On success these handlers answer with the whole status, so the caller
 * sees the effect of its change.
 */
#include "app/discord/discord_methods.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/discord/settings_file.h"
#include "discord/bot/bot_application.h"
#include "discord/bot/bot_status.h"
#include "discord/bot/voice_test.h"
#include "json/json.h"
#include "util/words.h"

namespace varnell_app::discord {

namespace bot = varnell_discord::bot;
namespace json = varnell_core::json;
using varnell_core::fail;
using varnell_core::Result;

namespace {

// Holds references only, valid while discord_dispatch waits for the handler; a handler must not
// keep them for later work.
struct Call {
  DiscordState& state;
  const OpenInBrowser& open_in_browser;
  const json::Value& params;
};

// The member `key` of an object `params` when it has the JSON type `is`, else none.
const json::Value* member(const json::Value& params, std::string_view key,
                          bool (json::Value::*is)() const noexcept) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(key);
  if (it == params.end() || !((*it).*is)()) return nullptr;
  // Points into `params`, so it must not outlive the request's value.
  return &*it;
}

json::Value text_or_null(const std::string& text) {
  return text.empty() ? json::Value() : json::Value(text);
}

// The answer of a method that changed the settings: the save's text, else the status.
Result<json::Value> saved_then_status(DiscordState& state) {
  // When the save fails the caller gets its text, but the change stays in memory and goes out with
  // the next successful save.
  if (auto saved = save_discord_state(state); !saved) return fail(std::move(saved).error());
  return discord_status_json(state);
}

Result<json::Value> status_method(const Call& call) { return discord_status_json(call.state); }

Result<json::Value> enable_method(const Call& call) {
  const json::Value* given = member(call.params, "enabled", &json::Value::is_boolean);
  // A missing or non-boolean `enabled` counts as false and so turns the bot off.
  const bool wanted = given && given->get<bool>();
  DiscordSettings copy;
  {
    std::lock_guard lock(call.state.settings_mutex);
    // Without a token the wish to enable is stored as false, which also sends the code below to
    // the stop branch and not to a start with an empty token.
    call.state.settings.enabled = wanted && !call.state.settings.token.empty();
    // Copied under the same lock as the change, so the start below uses the token that went with
    // this `enabled`, even if another request alters the settings during the save.
    copy = call.state.settings;
  }
  // Saved before the bot is touched: a failed save leaves the bot as it was, and a failed start
  // leaves the choice on file for the next run.
  if (auto saved = save_discord_state(call.state); !saved) return fail(std::move(saved).error());
  if (copy.enabled) {
    if (auto failed = bot::start_discord_bot(*call.state.controller, copy.token))
      return fail(std::move(*failed));
  } else {
    bot::stop_discord_bot(*call.state.controller);
  }
  return discord_status_json(call.state);
}

Result<json::Value> volume_method(const Call& call) {
  const json::Value* given = member(call.params, "volume", &json::Value::is_number);
  // No number means full volume; others are clamped, so 1.7 becomes 1 and -0.2 becomes 0.
  const double asked = given ? given->get<double>() : 1.0;
  const float volume = static_cast<float>(std::clamp(asked, 0.0, 1.0));
  // Given to the bot first, so the new volume applies even when the save fails.
  bot::set_discord_volume(*call.state.controller, volume);
  {
    std::lock_guard lock(call.state.settings_mutex);
    call.state.settings.volume = volume;
  }
  return saved_then_status(call.state);
}

Result<json::Value> save_method(const Call& call) {
  const json::Value* given = member(call.params, "token", &json::Value::is_string);
  // The conditional makes a temporary string that ends with this statement, so `token` takes its
  // own copy of the trimmed text here. A missing or non-text member gives the empty text.
  const std::string token(
      varnell_core::util::trim_white_space(given ? given->get_ref<const std::string&>() : ""));
  // The count is noted before the check and compared after it: noted as 2 and found as 3, a reset
  // fell in between and the result is dropped.
  std::uint64_t resets = 0;
  {
    std::lock_guard lock(call.state.settings_mutex);
    resets = call.state.resets;
  }
  // Up to 15 s, with no lock held: the other methods answer meanwhile.
  auto application = bot::validate_discord_token(*call.state.controller, token);
  if (!application) return fail(std::move(application).error());
  {
    std::lock_guard lock(call.state.settings_mutex);
    // A reset of the user's data during the check forgot the bot: its token stays forgotten.
    if (call.state.resets != resets) return fail(std::string(kResetMeanwhile));
    // These fields change in one locked step, so a copy taken by another request does not pair the
    // new token with the old bot's name. The volume is left alone.
    call.state.settings.token = token;
    call.state.settings.appId = application->id;
    call.state.settings.botName = application->name;
    call.state.settings.enabled = true;
  }
  if (auto saved = save_discord_state(call.state); !saved) return fail(std::move(saved).error());
  // Comes after the save, so when the start fails the checked token is already stored and enabled,
  // and the next program start tries it again.
  if (auto failed = bot::start_discord_bot(*call.state.controller, token))
    return fail(std::move(*failed));
  return discord_status_json(call.state);
}

Result<json::Value> test_method(const Call& call) {
  // Names the clip by language folder, "pt-BR/volta_01" unless the language was set to English.
  return bot::test_discord_bot(*call.state.controller, discord_language(call.state) + "/volta_01");
}

Result<json::Value> forget_method(const Call& call) {
  // Stopped before the settings are cleared, so the bot is told to stop even if the save then
  // fails.
  bot::stop_discord_bot(*call.state.controller);
  {
    std::lock_guard lock(call.state.settings_mutex);
    DiscordSettings& s = call.state.settings;
    // The values follow the field order of DiscordSettings and must move with it. Only the volume
    // is carried over; the right side is built whole before the assignment, so reading `s.volume`
    // here gives the old value.
    s = DiscordSettings{"", false, s.volume, 0, ""};
  }
  return saved_then_status(call.state);
}

Result<json::Value> open_method(const Call& call) {
  const json::Value* page = member(call.params, "page", &json::Value::is_string);
  const std::string& web = bot::discord_web_host(*call.state.controller);
  std::string link;
  if (page && page->get_ref<const std::string&>() == "portal") {
    link = "https://" + web + "/developers/applications";
  } else if (page && page->get_ref<const std::string&>() == "invite") {
    std::uint64_t app_id = 0;
    {
      std::lock_guard lock(call.state.settings_mutex);
      app_id = call.state.settings.appId;
    }
    // An id of 0 stands for no application, and an invite link needs one to name.
    if (app_id == 0) return fail(std::string(kNoBotYet));
    link = bot::bot_invite_url(app_id, web);
  } else {
    return fail(std::string(kUnknownPage));
  }
  if (auto failed = call.open_in_browser(link)) return fail(std::move(*failed));
  return json::Value();
}

using Method = Result<json::Value> (*)(const Call& call);

// By name: looked up once a request.
constexpr std::pair<std::string_view, Method> kMethods[] = {
    {"discord_enable", enable_method}, {"discord_forget", forget_method},
    {"discord_open", open_method},     {"discord_save", save_method},
    {"discord_status", status_method}, {"discord_test", test_method},
    {"discord_volume", volume_method},
};

}  // namespace

json::Value discord_status_json(DiscordState& state) {
  // The two copies can be a moment apart: during an enable request the settings may already say
  // enabled while the bot has not started.
  const DiscordSettings settings = discord_settings_copy(state);
  const bot::BotStatus status = bot::discord_status_copy(*state.controller);
  json::Value out = json::Value::object();
  out["configured"] = !settings.token.empty();
  out["enabled"] = settings.enabled;
  // JSON has no number for infinity or NaN. Widening shows the float's exact value, so a stored
  // 0.3 appears as about 0.30000001.
  out["volume"] = std::isfinite(settings.volume) ? json::Value(static_cast<double>(settings.volume))
                                                 : json::Value();
  out["botName"] = text_or_null(settings.botName);
  out["inviteUrl"] = settings.appId == 0
                         ? json::Value()
                         : json::Value(bot::bot_invite_url(
                               settings.appId, bot::discord_web_host(*state.controller)));
  out["bot"] = bot::bot_status_json(status);
  return out;
}

Result<json::Value> discord_dispatch(DiscordState& state, const OpenInBrowser& open_in_browser,
                                     std::string_view method, const json::Value& params) {
  const auto* found = std::find_if(std::begin(kMethods), std::end(kMethods),
                                   [method](const auto& row) { return row.first == method; });
  if (found == std::end(kMethods)) return fail("unknown method " + std::string(method));
  return found->second(Call{state, open_in_browser, params});
}

}  // namespace varnell_app::discord

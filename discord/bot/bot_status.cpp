/*
 * Turns a BotStatus into the JSON the web interface reads. It takes no lock, so a status shared
 * between threads must be copied or locked by the caller.
 */
#include "discord/bot/bot_status.h"

namespace varnell_discord::bot {

namespace json = varnell_core::json;

namespace {
json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value();
}
}  // namespace

json::Value bot_status_json(const BotStatus& status) {
  json::Value out = json::Value::object();
  out["state"] = status.state;
  out["botName"] = text_or_null(status.botName);
  out["channel"] = text_or_null(status.channel);
  out["error"] = text_or_null(status.error);
  out["servers"] = status.servers;
  return out;
}

}  // namespace varnell_discord::bot

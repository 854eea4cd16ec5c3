/*
 * Turns the loosely typed JSON of an engineer's request into bounded values, and builds the events
 * and the reply that result. The readers report no errors: a missing member or a wrong type falls
 * back to a default. The event builders share one envelope, and a reply passes a size check before
 * it is framed. No state is kept between calls.
 */
#include "remote/share/relay_rules.h"

#include <span>

#include "json/json.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "util/unicode.h"

namespace varnell_core::remote::share {

namespace {

// Null when the value is no object or lacks the key. The pointer leads into the given object and
// is valid only while that lives unchanged.
const json::Value* member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string event_text(std::string_view kind, json::Value payload) {
  json::Value event = json::Value::object();
  event["d"] = std::move(payload);
  event["t"] = kind;
  return json::dump(event);
}

LinkBuffer frame_reply_text(const std::string& text) {
  return wire::encode_link_message(
      wire::LinkKind::Reply,
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

unsigned engineer_screen(const json::Value& params) {
  const json::Value* screen = member(params, "screen");
  if (screen == nullptr) return 0;
  // Asked before the signed case, so that a number above the int64 range is capped at 3; read as
  // int64 it could turn negative and give 0.
  if (screen->is_number_unsigned()) {
    const auto value = screen->get<std::uint64_t>();
    return value > kLastScreen ? kLastScreen : static_cast<unsigned>(value);
  }
  if (screen->is_number_integer()) {
    // Negative numbers end at 0 and large ones at the last screen: -2 gives 0, 2 stays 2 and 7
    // gives 3.
    const auto value = screen->get<std::int64_t>();
    if (value < 0) return 0;
    return value > kLastScreen ? kLastScreen : static_cast<unsigned>(value);
  }
  return 0;  // fractional, a string, anything else
}

EngineerMessage engineer_message(const json::Value& params) {
  // These defaults stand unless the member is a string. An empty `kind` string counts as given and
  // does not become "info".
  EngineerMessage message{.text = "", .kind = "info"};
  const json::Value* text = member(params, "text");
  if (text != nullptr && text->is_string())
    message.text = util::cut_chars(text->get<std::string>(), kMaxMessageChars);
  const json::Value* kind = member(params, "kind");
  if (kind != nullptr && kind->is_string())
    message.kind = util::cut_chars(kind->get<std::string>(), kMaxMessageKindChars);
  return message;
}

// An empty result is not among the allowed command types, so a request without a usable `cmd` is
// refused by the relay.
std::string engine_command_type(const json::Value& params) {
  const json::Value* cmd = member(params, "cmd");
  if (cmd == nullptr) return "";
  const json::Value* type = member(*cmd, "type");
  return type != nullptr && type->is_string() ? type->get<std::string>() : "";
}

std::string engineer_screen_event(unsigned screen) {
  json::Value payload = json::Value::object();
  payload["screen"] = screen;
  return event_text("engineerScreen", std::move(payload));
}

std::string engineer_message_event(const EngineerMessage& message) {
  json::Value payload = json::Value::object();
  payload["kind"] = message.kind;
  payload["text"] = message.text;
  return event_text("engineerMessage", std::move(payload));
}

std::string remote_document_event(const json::Value& params) {
  json::Value payload = json::Value::object();
  const json::Value* game = member(params, "game");
  // The key is written even without a game, so the event keeps its shape.
  payload["game"] = game != nullptr ? *game : json::Value();
  return event_text("remoteDocument", std::move(payload));
}

LinkBuffer frame_engineer_reply(const json::Value& id, const Result<json::Value>& outcome) {
  std::string text = wire::write_engineer_reply(id, outcome);
  // With a limit of L bytes, a text of L - 1 still goes out and one of L is replaced by the error.
  if (text.size() + 1 > wire::kAdmittedLimit) {
    text = wire::write_engineer_reply(id, fail(std::string(kAnswerTooLarge)));
    // An id that large alone cannot travel either; the reply still answers, unmatched.
    if (text.size() + 1 > wire::kAdmittedLimit)
      text = wire::write_engineer_reply(json::Value(), fail(std::string(kAnswerTooLarge)));
  }
  return frame_reply_text(text);
}

}  // namespace varnell_core::remote::share

/*
 * Answers one request message from a page. The message is parsed leniently into id, method and
 * params, the method name decides whether it is acknowledged, forwarded through the link or
 * refused, and the outcome becomes one reply text. A bad message or a failing link therefore still
 * gets a reply.
 */
#include <exception>
#include <utility>

#include "bridge/method_index.h"
#include "json/json.h"
#include "overlay/overlay_ws.h"

namespace varnell_core::overlay {
namespace {

constexpr std::string_view kNotInOverlay = " is not available in the overlay";
constexpr std::string_view kUnavailable = "unavailable";

// The overlay's answer: a result, or an error text.
struct Outcome {
  bool ok = false;
  json::Value result;
  std::string error;
};

// A missing link and an answer of NotHandled both give "unavailable"; an exception from the link
// becomes the error text, so it doesn't reach the session's read handler.
Outcome forwarded(std::string_view method, const json::Value& params, const RequestLink& requests) {
  if (!requests) return {.ok = false, .result = nullptr, .error = std::string(kUnavailable)};
  bridge::BridgeOutcome answer;
  try {
    answer = requests(method, params);
  } catch (const std::exception& e) {
    // The core's entry catches its handlers' throws itself; this is a link's own failure.
    return {.ok = false, .result = nullptr, .error = std::string("internal error: ") + e.what()};
  }
  switch (answer.kind) {
    case bridge::BridgeOutcome::Kind::Value:
      return {.ok = true, .result = std::move(answer.value), .error = {}};
    case bridge::BridgeOutcome::Kind::Error:
      return {.ok = false, .result = nullptr, .error = std::move(answer.error)};
    case bridge::BridgeOutcome::Kind::NotHandled: break;
  }
  return {.ok = false, .result = nullptr, .error = std::string(kUnavailable)};
}

}  // namespace

bridge::Overlay overlay_method_use(std::string_view method) {
  // The core's row decides first; the two names below count only when the core has no row for
  // them.
  if (const bridge::Method* row = bridge::find_method(method)) return row->marks.overlay;
  if (method == "frame_ack") return bridge::Overlay::WithoutEffect;
  if (method == "channels") return bridge::Overlay::Forwarded;
  return bridge::Overlay::Refused;
}

std::string answer_overlay_request(std::string_view message, const RequestLink& requests) {
  auto parsed = json::parse(message);
  const json::Value request = parsed ? std::move(parsed).value() : json::Value(nullptr);
  json::Value id;
  // Views the string inside `request`, which must stay alive and unchanged until the reply is
  // built; empty when the message has no string "method".
  std::string_view method;
  json::Value params = json::Value::object();
  if (request.is_object()) {
    if (const auto found = request.find("id"); found != request.end()) id = *found;
    if (const auto found = request.find("method"); found != request.end() && found->is_string())
      method = found->get_ref<const std::string&>();
    if (const auto found = request.find("params"); found != request.end()) params = *found;
  }

  Outcome outcome;
  switch (overlay_method_use(method)) {
    case bridge::Overlay::WithoutEffect:
      outcome = {.ok = true, .result = nullptr, .error = {}};
      break;
    case bridge::Overlay::Forwarded: outcome = forwarded(method, params, requests); break;
    case bridge::Overlay::Refused:
      outcome = {
          .ok = false, .result = nullptr, .error = std::string(method).append(kNotInOverlay)};
      break;
  }

  json::Value reply = json::Value::object();
  reply["t"] = "reply";
  // Still null when the message was no object or had no "id".
  reply["id"] = std::move(id);
  reply["ok"] = outcome.ok;
  if (outcome.ok) {
    reply["result"] = std::move(outcome.result);
  } else {
    reply["error"] = std::move(outcome.error);
  }
  return json::dump(reply);
}

}  // namespace varnell_core::overlay

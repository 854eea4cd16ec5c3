#pragma once

// The code a failed request answers with beside its message ({"code", "message"}): a closed
// list, so that a page matches a refusal by its code and never by its English text. The web
// interface gets the same list in web/generated/events.ts (`varnell-devtools gen-events`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::bridge {

enum class ErrorCode : std::uint8_t {
  UnknownRequest,     // no method of that name
  BadParams,          // a parameter missing, of the wrong type or out of range
  NotWhileFollowing,  // refused while the page follows the game's own values
  Busy,               // another operation holds what this one needs
  Denied,             // not allowed: a path outside the allowed places, a closed door
  NotFound,           // what the request names is not there
  Unavailable,        // the service or source is not there now
  Failed,             // anything else: the work itself went wrong
};

inline constexpr std::array<std::string_view, 8> kErrorCodeTexts = {
    "unknownRequest", "badParams", "notWhileFollowing", "busy",
    "denied",         "notFound",  "unavailable",       "failed"};

constexpr std::string_view error_code_text(ErrorCode code) {
  return kErrorCodeTexts[static_cast<std::size_t>(code)];
}

// A failed request as it crosses to a page: its code and its message, the text the request
// answered with, unchanged.
struct RequestError {
  ErrorCode code = ErrorCode::Failed;
  std::string message;
};

// The code of a failure's text. The families answer with the texts their callers know; they
// are told apart once here, at the edge, so that a page matches the code and never the
// sentence. A text no entry knows is `Failed`.
ErrorCode error_code_of(std::string_view message);

inline RequestError request_error(std::string message) {
  const ErrorCode code = error_code_of(message);
  return {code, std::move(message)};
}

// {"code": "...", "message": "..."} as the next value.
void write_request_error(json::Writer& out, const RequestError& error);

// The reply text of a page's request over the desktop bridge: {"value": ANSWER} with the
// answer's JSON text, or {"error": {"code", "message"}}.
std::string bridge_reply_text(const Result<std::string>& answer);

}  // namespace varnell_core::bridge

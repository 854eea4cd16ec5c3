#pragma once

// The code a failed request answers with beside its message ({"code", "message"}): a closed
// list, so that a page matches a refusal by its code and never by its English text. The web
// interface gets the same list in web/generated/events.ts (`varnell-devtools gen-events`).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

}  // namespace varnell_core::bridge

#pragma once

// The driver's answer to one of the engineer's requests (a kind-7 link message): which
// waiting call it ends and how. Pure; any thread.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace varnell_core::remote::follow {

// The failure of a reply whose `ok` is not the boolean true and whose `error` is no text.
inline constexpr std::string_view kReplyErrorFallback = "error";

struct EngineerReplyRead {
  // The `id` member when it is a non-negative integer that fits 64 bits, else 0, which no
  // call is ever registered under (ids start at 1).
  std::uint64_t id = 0;
  // `ok` exactly true: the compact JSON text of `result` ("null" without one). Otherwise the
  // `error` member when it is a text (an empty one stays empty), else "error".
  Result<std::string> outcome = fail(std::string(kReplyErrorFallback));
};

// Reads a reply payload. A payload that is not JSON counts as null: id 0.
EngineerReplyRead read_engineer_reply(std::span<const std::uint8_t> payload);

}  // namespace varnell_core::remote::follow

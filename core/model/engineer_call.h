#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::model {

// How urgent a call of the race engineer is.
enum class CallTier : std::uint8_t { Info = 0, Important = 1, Critical = 2 };

// "info", "important", "critical".
std::string_view call_tier_text(CallTier tier);

// One call of the race engineer: a callout's clip, or a spoken answer of several clips.
struct EngineerCall {
  std::string id;  // the clip id of a callout
  CallTier tier = CallTier::Info;
  std::vector<std::string> clips;   // an answer's clips, in playing order; may be empty
  std::optional<std::string> note;  // a text to show with the call
  friend bool operator==(const EngineerCall&, const EngineerCall&) = default;
};

}  // namespace varnell_core::model

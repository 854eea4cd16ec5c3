#pragma once

// The telemetry frame: one published sample of all 258 channels in catalogue order.

#include <array>
#include <cstdint>
#include <limits>

#include "normalized/channel_ids.h"

namespace varnell_core::normalized {

// An absent value. Writers turn every non-finite result into this; no channel holds an
// infinity.
inline constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

using Values = std::array<double, kChannelCount>;

// 258 absent values.
constexpr Values absent_values() {
  Values v{};
  v.fill(kAbsent);
  return v;
}

// Data source of a frame; the same number is channel `session.source`.
enum class FrameSource : std::uint8_t { None = 0, Live = 1, Replay = 2, Demo = 3 };

// One published sample. The engine thread builds it from its working vector; consumers
// get it by value and never write back. A default-constructed frame is a cleared frame.
struct Frame {
  std::uint64_t seq = 0;       // publication counter, +1 per published frame
  double t = 0;                // engine session clock, ms
  std::uint8_t cap = 0;        // 0 no packet; 1..4 GT7 layout A, B, ~, C; 4 for other games
  std::uint8_t source = 0;     // FrameSource as a number
  Values v = absent_values();  // channel values by catalogue position; NaN = absent

  // All values absent and cap 0 (after a disconnect or when live packets stop); seq, t
  // and source are the publisher's to set.
  void clear() {
    v.fill(kAbsent);
    cap = 0;
  }
};

}  // namespace varnell_core::normalized

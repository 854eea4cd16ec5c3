#pragma once

// Conversions shared by the page parsers of ACC, Assetto Corsa and AC EVO.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "games/packet_fields.h"
#include "model/session_input.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "util/nan.h"

namespace varnell_core::games::acc {

using util::kNaN;
inline constexpr double kKpaPerPsi = 6.894757;

inline double flag(bool on) { return on ? 1 : 0; }

// A 0..1 fraction clamped to 0..1; NaN stays NaN.
inline double unit_clamped(double v) { return std::isnan(v) ? kNaN : std::clamp(v, 0.0, 1.0); }

// A clamped fraction as a snapshot pedal byte, truncated; NaN gives 0.
inline std::uint8_t pedal_byte(double clamped) {
  return std::isnan(clamped) ? 0 : static_cast<std::uint8_t>(std::trunc(clamped * 255));
}

inline double positive_or_nan(double v) { return v > 0 ? v : kNaN; }

// A lap time in ms that the game means: 1..2,147,483,646 (its "no time" is the maximum).
inline std::optional<std::int32_t> valid_time(std::optional<std::int32_t> ms) {
  if (ms && *ms >= 1 && *ms <= std::numeric_limits<std::int32_t>::max() - 1) return ms;
  return std::nullopt;
}

// A front brake share 0..1 as a percentage with one decimal.
inline double brake_bias_percent(double fraction) { return std::round(fraction * 1000) / 10; }

inline float finite_or_zero(double v) {
  const auto f = static_cast<float>(v);
  return std::isfinite(f) ? f : 0.0F;
}

// v + 1 without overflow.
inline std::int32_t plus_one(std::int32_t v) {
  return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1;
}

// The car's world position (x, y, z, m) into the channels and the snapshot when all three
// are finite; otherwise none of them.
inline void set_position(const std::array<double, 3>& xyz, ValueWriter& out,
                         model::SessionInput& in) {
  if (!std::all_of(xyz.begin(), xyz.end(), [](double v) { return std::isfinite(v); })) return;
  out.set(normalized::channel_index("motion.position.x"), xyz[0]);
  out.set(normalized::channel_index("motion.position.y"), xyz[1]);
  out.set(normalized::channel_index("motion.position.z"), xyz[2]);
  in.position = std::array<float, 3>{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]),
                                     static_cast<float>(xyz[2])};
}

}  // namespace varnell_core::games::acc

/*
 * Turns measured numbers into clip names by rounding, limiting and then joining a family prefix to
 * a whole number. Finiteness is tested before any rounding or conversion, and limits are applied
 * while the value is still a double. The makers share no state and can be called in any order;
 * `remaining_clip` alone reads the frame itself.
 */
#include "max/clip_makers.h"

#include <algorithm>
#include <cmath>

#include "normalized/channel_ids.h"
#include "normalized/frame_reading.h"

namespace varnell_core::max {
namespace {

using normalized::channel_index;
using normalized::present;

constexpr double kHottestSpokenC = 1'210;

std::string named(std::string_view prefix, long long value) {
  std::string out(prefix);
  out += std::to_string(value);
  return out;
}

// Clamped in floating point first, so that a huge value converts without overflow.
long long clamped(double x, long long lo, long long hi) {
  return static_cast<long long>(std::clamp(x, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

long long round_clamped(double x, long long lo, long long hi) {
  return clamped(std::round(x), lo, hi);
}

// Works on the size of the gap only; the sign is the caller's to express. The family is chosen
// after rounding: 9,940 ms is 99 tenths, "gp99", while 9,950 ms rounds to 100 and becomes "gs10".
std::optional<std::string> gap_clip(double ms) {
  if (!std::isfinite(ms)) return std::nullopt;
  const double tenths = std::round(std::abs(ms) / 100);
  if (tenths < 100) return named("gp", clamped(tenths, 1, 99));
  return named("gs", round_clamped(std::abs(ms) / 1000, 10, 60));
}

std::optional<std::array<std::string, 2>> lap_time_clips(double ms) {
  if (!std::isfinite(ms)) return std::nullopt;
  // Rounded once to tenths and only then split, so a carry reaches the seconds: 83,456 ms is 835
  // tenths, "lt83" and "ltd5", and 59,960 ms is 600, "lt60" and "ltd0".
  const double tenths = std::round(ms / 100);
  if (tenths < 200 || tenths >= 2400) return std::nullopt;
  const auto t = static_cast<long long>(tenths);
  return std::array<std::string, 2>{named("lt", t / 10), named("ltd", t % 10)};
}

std::optional<std::string> fuel_liters_clip(double liters) {
  if (!std::isfinite(liters)) return std::nullopt;
  if (liters < 1) return std::string("f_liters_under1");
  return named("li", round_clamped(liters, 1, 100));
}

std::optional<std::string> fuel_laps_clip(double laps) {
  if (!std::isfinite(laps)) return std::nullopt;
  if (laps < 1) return std::string("f_fuel_none");
  // Rounded down because a part of a lap can't be finished: 4.9 gives "fl4".
  return named("fl", clamped(std::floor(laps), 1, 60));
}

std::optional<std::string> temperature_clip(double celsius) {
  if (!std::isfinite(celsius)) return std::nullopt;
  const double a = std::round(celsius);
  // The top recording stands for everything that rounds to it by twenties, up to 1,210 °C.
  if (a < 0 || a > kHottestSpokenC) return std::nullopt;
  const auto whole = static_cast<long long>(a);
  if (whole <= 150) return named("tp", whole);
  // 167 gives 177 - 17 = 160 and 170 gives 180. 1,210 would give 1,220, which the clamp below
  // brings back to 1200.
  const long long nearest = whole + 10 - (whole + 10) % 20;  // halves up
  return named("tp", std::clamp(nearest, 160LL, 1200LL));
}

std::optional<std::string> percent_clip(double percent) {
  if (!std::isfinite(percent)) return std::nullopt;
  return named("pc", round_clamped(percent, 0, 100));
}

std::optional<std::string> remaining_clip(std::span<const double> values) {
  if (const auto laps = present(values, channel_index("session.raceLapsRemaining"));
      laps && *laps > 0) {
    // Laps round up, as a started lap must still be driven: 3.2 gives "rl4". Minutes below round
    // down: 150,000 ms gives "rm2".
    const double c = std::ceil(*laps);
    if (c <= 1) return std::string("f_final_lap");
    return named("rl", clamped(c, 2, 70));
  }
  if (const auto ms = present(values, channel_index("session.timeRemaining")); ms && *ms > 0) {
    const double minutes = std::floor(*ms / 60'000);
    if (minutes <= 0) return std::string("f_last_minute");
    return named("rm", clamped(minutes, 1, 60));
  }
  return std::nullopt;
}

}  // namespace varnell_core::max

// One driver's standing from the per-car arrays.
#include <algorithm>
#include <cmath>

#include "games/iracing/iracing_frame.h"

namespace varnell_core::games::iracing {
namespace {

// Truncated after clamping to 0 .. 2^32 - 1.
std::uint32_t truncated_u32(double v) {
  // Converting a double outside the target range is undefined behaviour, so the clamp must come
  // first: 3.9 gives 3 and 5e9 gives 4294967295.
  return static_cast<std::uint32_t>(std::clamp(v, 0.0, 4'294'967'295.0));
}

// s × 1000 rounded, halves away from zero; none when that is not finite (a double far out).
std::optional<double> ms_of(double seconds) {
  const double ms = std::round(seconds * 1000);
  // The input is finite, yet the product can overflow: 1e306 s × 1000 is infinite.
  if (!std::isfinite(ms)) return std::nullopt;
  return ms;
}

}  // namespace

std::optional<model::CarStanding> build_iracing_standing(
    const IracingDriver& driver, const IracingVarMap& vars, std::span<const std::uint8_t> buffer,
    bool multi_class, std::optional<std::uint64_t> player_car_idx) {
  // The car index selects the same element in each per-car array read below.
  const std::uint64_t c = driver.car_idx;
  const auto var = [&](std::string_view name) { return iracing_var_value(vars, buffer, name, c); };
  const auto position = var("CarIdxPosition");
  // A driver without a position above 0 gets no standing at all; the later fields are optional and
  // are just left unset when their value is missing or out of range.
  if (!position || !(*position > 0)) return std::nullopt;

  model::CarStanding s;
  s.position = truncated_u32(*position);
  s.name = driver.user_name;
  if (!driver.car_name.empty()) s.team = driver.car_name;
  if (!driver.car_number.empty()) s.number = driver.car_number;
  if (multi_class && !driver.class_short_name.empty()) s.class_ = driver.class_short_name;
  if (const auto v = var("CarIdxClassPosition"); v && *v > 0) s.classPosition = truncated_u32(*v);
  // Zero counts here and for the gap below, whereas a lap time must be above 0.
  if (const auto v = var("CarIdxLapCompleted"); v && *v >= 0) s.laps = truncated_u32(*v);
  if (const auto v = var("CarIdxLastLapTime"); v && *v > 0) s.lastLapMs = ms_of(*v);
  if (const auto v = var("CarIdxBestLapTime"); v && *v > 0) s.bestLapMs = ms_of(*v);
  if (const auto v = var("CarIdxF2Time"); v && *v >= 0) s.gapMs = ms_of(*v);
  const auto pit = var("CarIdxOnPitRoad");
  s.inPit = pit && *pit != 0;
  // Without a known player index no car is marked as the player.
  s.player = player_car_idx && *player_car_idx == c;
  if (const auto v = var("CarIdxLapDistPct"); v && *v >= 0 && *v <= 1)
    s.lapFraction = static_cast<float>(*v);
  return s;
}

}  // namespace varnell_core::games::iracing

#pragma once

// How the readers of a published frame (the race engineer, Max) take its values: a channel is
// present when the frame carries it and its value is finite; a frame shorter than the
// catalogue lacks the channels past its end.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "normalized/channel_ids.h"

namespace varnell_core::normalized {

// The four wheels' channels of a kind, in the order fl, fr, rl, rr.
inline constexpr std::array<std::size_t, 4> kTyreTemperatures = {
    channel_index("tyres.fl.temperature"), channel_index("tyres.fr.temperature"),
    channel_index("tyres.rl.temperature"), channel_index("tyres.rr.temperature")};
inline constexpr std::array<std::size_t, 4> kTyreWear = {
    channel_index("tyres.fl.wear"), channel_index("tyres.fr.wear"), channel_index("tyres.rl.wear"),
    channel_index("tyres.rr.wear")};
inline constexpr std::array<std::size_t, 4> kTyrePressures = {
    channel_index("tyres.fl.pressure"), channel_index("tyres.fr.pressure"),
    channel_index("tyres.rl.pressure"), channel_index("tyres.rr.pressure")};
inline constexpr std::array<std::size_t, 4> kBrakeTemperatures = {
    channel_index("brakes.fl.temperature"), channel_index("brakes.fr.temperature"),
    channel_index("brakes.rl.temperature"), channel_index("brakes.rr.temperature")};

// The value at `index`, or none when the frame is shorter or the value not finite.
inline std::optional<double> present(std::span<const double> values, std::size_t index) {
  if (index >= values.size() || !std::isfinite(values[index])) return std::nullopt;
  return values[index];
}

// The four wheels' values (the ids in the order fl, fr, rl, rr), when all four are present.
inline std::optional<std::array<double, 4>> present_four(std::span<const double> values,
                                                         const std::array<std::size_t, 4>& ids) {
  std::array<double, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = present(values, ids[i]);
    if (!v) return std::nullopt;
    out[i] = *v;
  }
  return out;
}

}  // namespace varnell_core::normalized

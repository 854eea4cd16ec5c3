#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "normalized/channel_ids.h"

// The catalogue channels a live lap trace records, and their frame positions.
namespace varnell_core::analysis {

// The 72 channels of a live trace, in the order of a taken trace's channels (after
// "lap.distance"). "motion.position.y" is deliberately absent: only rebuilt traces carry it.
inline constexpr std::array<std::string_view, 72> TRACE_CHANNELS = {
    "vehicle.speed",
    "engine.rpm",
    "engine.rpmRatio",
    "transmission.gear",
    "inputs.throttle",
    "inputs.brake",
    "inputs.clutch",
    "inputs.steering",
    "steering.wheelRotation",
    "timing.lapProgress",
    "delta.live",
    "motion.position.x",
    "motion.position.z",
    "motion.pitch",
    "motion.yaw",
    "motion.roll",
    "motion.angularVelocity.y",
    "motion.gLateral",
    "motion.gLongitudinal",
    "motion.gVertical",
    "vehicle.bodyHeight",
    "road.banking",
    "road.inclination",
    "engine.boost",
    "engine.oilPressure",
    "engine.waterTemp",
    "engine.oilTemp",
    "fuel.level",
    "tyres.fl.temperature",
    "tyres.fr.temperature",
    "tyres.rl.temperature",
    "tyres.rr.temperature",
    "tyres.fl.pressure",
    "tyres.fr.pressure",
    "tyres.rl.pressure",
    "tyres.rr.pressure",
    "tyres.fl.wear",
    "tyres.fr.wear",
    "tyres.rl.wear",
    "tyres.rr.wear",
    "tyres.fl.slip",
    "tyres.fr.slip",
    "tyres.rl.slip",
    "tyres.rr.slip",
    "brakes.fl.temperature",
    "brakes.fr.temperature",
    "brakes.rl.temperature",
    "brakes.rr.temperature",
    "suspension.fl.height",
    "suspension.fr.height",
    "suspension.rl.height",
    "suspension.rr.height",
    "surface.fl",
    "surface.fr",
    "surface.rl",
    "surface.rr",
    "alerts.wheelspin",
    "alerts.lockup",
    "alerts.offTrackSurface",
    "flags.absActive",
    "flags.tcsActive",
    "flags.asmActive",
    "flags.drsActive",
    "flags.inPitLane",
    "car.brakeBias",
    "car.tcLevel",
    "car.absLevel",
    "car.engineMap",
    "hybrid.ersStore",
    "hybrid.ersMode",
    "hybrid.battery",
    "extended.energyRecovery",
};

struct TraceIndexEntry {
  std::size_t position;  // index of the channel's value in a frame
  std::string_view id;
};

namespace detail {
template <std::size_t... I>
consteval std::array<TraceIndexEntry, sizeof...(I)> make_trace_index(std::index_sequence<I...>) {
  // channel_index refuses an id the catalogue lacks at compile time, so every entry is present.
  return {TraceIndexEntry{normalized::channel_index(TRACE_CHANNELS[I]), TRACE_CHANNELS[I]}...};
}
}  // namespace detail

inline constexpr std::array<TraceIndexEntry, TRACE_CHANNELS.size()> kTraceChannelIndex =
    detail::make_trace_index(std::make_index_sequence<TRACE_CHANNELS.size()>{});

// For each id of TRACE_CHANNELS in list order, its catalogue position. Fixed at compile time,
// so every thread shares it read-only without any initialisation.
constexpr std::span<const TraceIndexEntry> trace_channel_index() { return kTraceChannelIndex; }

}  // namespace varnell_core::analysis

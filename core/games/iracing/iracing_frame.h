#pragma once

// iRacing's variables to a game frame: one copied variable buffer, with the variable map and
// the current session info, becomes the 258 channel values, the session snapshot, the text
// channels (session type, car, class, track) and the standings. Pure: every call reads
// everything again by name and keeps nothing.

#include <cstdint>
#include <optional>
#include <span>

#include "games/game_frame.h"
#include "games/iracing/iracing_session_info.h"
#include "games/iracing/iracing_vars.h"
#include "model/car_standing.h"

namespace varnell_core::games::iracing {

inline constexpr double kIracingGravity = 9.80665;            // m/s² per G
inline constexpr double kIracingSessionTimeLimitS = 604'800;  // 7 days, exclusive
inline constexpr double kIracingLapCountLimit = 32'766;       // largest usable lap total
inline constexpr int kIracingHighestGear = 15;
inline constexpr std::uint64_t kIracingCarSlots = 64;
inline constexpr double kIracingBrakeBiasMin = 30;  // %, inclusive
inline constexpr double kIracingBrakeBiasMax = 80;
inline constexpr double kIracingPedalScale = 255;

// Never fails: a variable that is absent or unusable leaves its channels NaN and its
// snapshot fields at their absent values.
GameFrame parse_iracing_memory(const IracingVarMap& vars, std::span<const std::uint8_t> buffer,
                               const IracingSessionInfo& session_info);

// The standing of one driver from the per-car arrays at its car index; none when the car
// has no position above 0. Classes only when `multi_class`.
std::optional<model::CarStanding> build_iracing_standing(
    const IracingDriver& driver, const IracingVarMap& vars, std::span<const std::uint8_t> buffer,
    bool multi_class, std::optional<std::uint64_t> player_car_idx);

}  // namespace varnell_core::games::iracing

#pragma once

// Le Mans Ultimate shared memory into game frames. The game publishes the same records in
// its own "LMU_Data" block or in the two maps of the rFactor 2 plugin; the two readers
// reduce a copy of either form to one `LmuRecord`, and `parse_lmu_memory` turns that into
// a `GameFrame`. The consistent copying of the live maps belongs to the shared-memory
// source; everything here works on copies the caller owns, keeps no state and may be
// called from any thread (the engine thread in practice).

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "games/game_frame.h"
#include "games/lmu/lmu_layout.h"
#include "model/car_standing.h"

namespace varnell_core::games::lmu {

using model::CarStanding;

// What both readers give: the player's records, the scoring header and the standings.
struct LmuRecord {
  std::array<std::uint8_t, kTelemetrySize> telemetry{};  // the player's telemetry record
  std::array<std::uint8_t, kScoringHeaderSize> scoring_info{};
  std::optional<std::array<std::uint8_t, kVehicleScoringSize>> player_scoring;
  std::optional<std::vector<CarStanding>> standings;
  // The block's version (gates the extended fields); 0 for the plugin pair.
  std::int32_t game_version = 0;
};

// A copy of "LMU_Data" (any length; the first 324,820 bytes are read). None when the copy
// is shorter than that or its ready flag is 0.
std::optional<LmuRecord> read_lmu_block(std::span<const std::uint8_t> block);

// Copies of "$rFactor2SMMP_Telemetry$" and "$rFactor2SMMP_Scoring$" (any lengths). None
// when the scoring copy cannot hold its header, no vehicle is the player's, or the
// player's telemetry record is not in the telemetry copy.
std::optional<LmuRecord> read_rf2_maps(std::span<const std::uint8_t> telemetry,
                                       std::span<const std::uint8_t> scoring);

// The standings of the vehicle scoring records in their order (each record a span of its
// bytes), completed by `finish_standings`; none when no record gives a standing. A field
// of a single class (or of empty class names only) carries no classes.
std::optional<std::vector<CarStanding>> build_lmu_standings(
    std::span<const std::span<const std::uint8_t>> vehicles,
    std::span<const std::uint8_t> scoring_info);

// One vehicle's standing; none for a record shorter than 200 bytes or not classified
// (position 0). Gaps, intervals and laps down only when `race`. The record's class name
// (an empty one included) goes into `class_names` when it gives a standing.
std::optional<CarStanding> lmu_car_standing(std::span<const std::uint8_t> vehicle,
                                            std::span<const std::uint8_t> scoring_info, bool race,
                                            std::set<std::string>& class_names);

// The frame of one record: 258 channel values, the session snapshot, the texts and the
// standings (moved out of the record, which the caller drops afterwards). Never fails:
// missing or unusable values stay NaN or absent.
GameFrame parse_lmu_memory(LmuRecord record);

}  // namespace varnell_core::games::lmu

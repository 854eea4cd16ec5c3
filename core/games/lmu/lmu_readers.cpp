// The two readers: a copy of the "LMU_Data" block, or the copies of the rFactor 2 plugin
// maps, to one `LmuRecord`.
#include <algorithm>
#include <cstring>

#include "games/lmu/lmu_memory.h"

namespace varnell_core::games::lmu {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A shorter source leaves the rest of the array 0, and a longer one is cut at N. `read_lmu_block`
// relies on the cut, as it passes a span that runs on to the end of the block.
template <std::size_t N>
std::array<std::uint8_t, N> copy_of(Bytes record) {
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), record.data(), std::min(N, record.size()));
  return out;
}

// The game's vehicle count: 0 when negative, at most `max`.
std::size_t clamped_count(std::int32_t count, std::size_t max) {
  // Tested before the cast, because a negative count would turn into a huge unsigned number.
  if (count <= 0) return 0;
  return std::min(static_cast<std::size_t>(count), max);
}

// The records of `stride` bytes from `first` on, as many of `count` as lie completely
// within `bytes`.
std::vector<Bytes> records_within(Bytes bytes, std::size_t first, std::size_t stride,
                                  std::size_t count) {
  std::vector<Bytes> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto record = record_at(bytes, first + stride * i, stride);
    if (!record) break;  // later records lie further out
    out.push_back(*record);
  }
  return out;
}

// A field that lies outside the record reads as 0, so such a record is not the player's.
bool is_player(Bytes vehicle) { return field_or<std::uint8_t>(vehicle, veh::kIsPlayer, 0) != 0; }

}  // namespace

// The length is tested first, as reading the ready byte depends on it. Past this line the fixed
// offsets of the block lie inside the copy.
std::optional<LmuRecord> read_lmu_block(Bytes block) {
  if (block.size() < block::kSize || block[block::kReady] == 0) return std::nullopt;
  // An index beyond the last slot is held at that slot, so the telemetry slice stays inside the
  // array of records.
  const std::size_t player =
      std::min<std::size_t>(block[block::kPlayerIndex], block::kMaxVehicles - 1);
  LmuRecord out;
  out.telemetry =
      copy_of<kTelemetrySize>(block.subspan(block::kTelemetry + kTelemetrySize * player));
  const Bytes header = block.subspan(block::kScoringHeader, kScoringHeaderSize);
  out.scoring_info = copy_of<kScoringHeaderSize>(header);

  const std::size_t n =
      clamped_count(field_or<std::int32_t>(header, hdr::kVehicleCount, 0), block::kMaxVehicles);
  const std::vector<Bytes> vehicles =
      records_within(block, block::kVehicleScoring, kVehicleScoringSize, n);
  // The player flag decides first. If no record carries it, the id of the telemetry record already
  // chosen is looked up in the scoring records.
  auto found = std::find_if(vehicles.begin(), vehicles.end(), is_player);
  if (found == vehicles.end()) {
    const std::int32_t id = field_or<std::int32_t>(out.telemetry, tel::kId, 0);
    found = std::find_if(vehicles.begin(), vehicles.end(),
                         [id](Bytes v) { return field<std::int32_t>(v, veh::kId) == id; });
  }
  // No match is not a failure here: the record goes out without the player's scoring, and the
  // parser falls back to telemetry where it can.
  if (found != vehicles.end()) out.player_scoring = copy_of<kVehicleScoringSize>(*found);
  out.standings = build_lmu_standings(vehicles, header);
  out.game_version = field_or<std::int32_t>(block, block::kGameVersion, 0);
  return out;
}

// Works from scoring to telemetry: the flagged vehicle gives the id, and the id finds the
// telemetry record. Without a flagged vehicle there is nothing to look up, so the result is none,
// unlike in `read_lmu_block`.
std::optional<LmuRecord> read_rf2_maps(Bytes telemetry, Bytes scoring) {
  const auto header = record_at(scoring, rf2::kScoringHeader, kScoringHeaderSize);
  if (!header || scoring.size() < rf2::kVehicleScoring) return std::nullopt;
  const std::size_t n =
      clamped_count(field_or<std::int32_t>(*header, hdr::kVehicleCount, 0), rf2::kMaxVehicles);
  const std::vector<Bytes> vehicles =
      records_within(scoring, rf2::kVehicleScoring, kVehicleScoringSize, n);
  const auto player = std::find_if(vehicles.begin(), vehicles.end(), is_player);
  if (player == vehicles.end()) return std::nullopt;

  const auto m = field<std::int32_t>(telemetry, rf2::kTelemetryCount);
  // The telemetry map has its own vehicle count, which need not equal the one in the scoring
  // header.
  if (!m || telemetry.size() < rf2::kTelemetry) return std::nullopt;
  const std::int32_t id = field_or<std::int32_t>(*player, veh::kId, 0);
  const std::vector<Bytes> cars = records_within(telemetry, rf2::kTelemetry, kTelemetrySize,
                                                 clamped_count(*m, rf2::kMaxVehicles));
  // Matched by id and not by index, so the two maps may list the cars in different orders.
  const auto car = std::find_if(cars.begin(), cars.end(),
                                [id](Bytes t) { return field<std::int32_t>(t, tel::kId) == id; });
  if (car == cars.end()) return std::nullopt;

  LmuRecord out;
  out.telemetry = copy_of<kTelemetrySize>(*car);
  out.scoring_info = copy_of<kScoringHeaderSize>(*header);
  out.player_scoring = copy_of<kVehicleScoringSize>(*player);
  out.standings = build_lmu_standings(vehicles, *header);
  // `extended` accepts version 0, so the parser reads the extended fields of plugin records as
  // well.
  out.game_version = 0;
  return out;
}

}  // namespace varnell_core::games::lmu

#pragma once

// Le Mans Ultimate memory images for tests, benchmarks and fuzz seeds: a writer of fields
// into a block or plugin map, the rFactor 2 plugin pair holding the same records as a
// block, and a block with a full field of classified vehicles. Header-only: include it
// from programs that link the games/lmu module.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "games/demo_car/demo_step.h"
#include "games/lmu/demo/lmu_demo_block.h"
#include "games/lmu/lmu_layout.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_test {

namespace lmu = varnell_core::games::lmu;

// Little-endian writes into an image; writes past its end are dropped (a test bug, not a
// case under test, so the image is never grown).
class ImageWriter {
 public:
  explicit ImageWriter(std::vector<std::uint8_t>& image) : image_(image) {}

  template <class T>
  ImageWriter& put(std::size_t offset, T value) {
    if (offset + sizeof(T) <= image_.size())
      varnell_core::gt7::protocol::raw::store_le<T>(image_.data() + offset, value);
    return *this;
  }
  // NUL-terminated text within `max` bytes; the rest of the field is zeroed.
  ImageWriter& text(std::size_t offset, std::size_t max, std::string_view text) {
    if (offset + max > image_.size()) return *this;
    std::memset(image_.data() + offset, 0, max);
    std::memcpy(image_.data() + offset, text.data(), std::min(text.size(), max - 1));
    return *this;
  }

 private:
  std::vector<std::uint8_t>& image_;
};

// Offsets of the block's records.
inline std::size_t block_vehicle(std::size_t i) {
  return lmu::block::kVehicleScoring + lmu::kVehicleScoringSize * i;
}
inline std::size_t block_telemetry(std::size_t i) {
  return lmu::block::kTelemetry + lmu::kTelemetrySize * i;
}
inline std::size_t block_header(std::size_t field) { return lmu::block::kScoringHeader + field; }

// The demo block of step `n` (a running lap from step 2 on).
inline std::vector<std::uint8_t> demo_lmu_block(std::uint32_t n = 120) {
  return lmu::demo::build_demo_lmu_block(varnell_core::games::demo_car::demo_step_at(n));
}

struct Rf2Pair {
  std::vector<std::uint8_t> telemetry;
  std::vector<std::uint8_t> scoring;
};

// The plugin maps holding the block's header, its first `vehicles` scoring records and its
// first `cars` telemetry records, with equal begin and end counters; the counts written
// are the block's vehicle count and `cars`.
inline Rf2Pair rf2_pair_from_block(std::span<const std::uint8_t> block, std::size_t vehicles,
                                   std::size_t cars) {
  Rf2Pair pair;
  pair.telemetry.assign(lmu::rf2::kTelemetry + lmu::kTelemetrySize * cars, 0);
  ImageWriter(pair.telemetry)
      .put<std::uint32_t>(lmu::rf2::kBeginCounter, 5)
      .put<std::uint32_t>(lmu::rf2::kEndCounter, 5)
      .put<std::int32_t>(lmu::rf2::kTelemetryCount, static_cast<std::int32_t>(cars));
  std::memcpy(pair.telemetry.data() + lmu::rf2::kTelemetry, block.data() + lmu::block::kTelemetry,
              lmu::kTelemetrySize * cars);
  pair.scoring.assign(lmu::rf2::kVehicleScoring + lmu::kVehicleScoringSize * vehicles, 0);
  std::memcpy(pair.scoring.data() + lmu::rf2::kScoringHeader,
              block.data() + lmu::block::kScoringHeader, lmu::kScoringHeaderSize);
  std::memcpy(pair.scoring.data() + lmu::rf2::kVehicleScoring,
              block.data() + lmu::block::kVehicleScoring, lmu::kVehicleScoringSize * vehicles);
  return pair;
}

// The demo's records as a plugin pair: its three scoring records and three telemetry
// records (the player's is the third).
inline Rf2Pair demo_rf2_pair(std::uint32_t n = 120) {
  return rf2_pair_from_block(demo_lmu_block(n), 3, 3);
}

// Writes vehicle `i` of a race field: position i + 1, driver "Driver <i>", class
// "Hypercar" for even i and "LMGT3" for odd i, 1.25 s per place behind the leader, the
// player at `player`.
inline void put_field_vehicle(ImageWriter out, std::size_t at, std::size_t i, std::size_t player) {
  const auto place = static_cast<double>(i);
  out.put<std::int32_t>(at + lmu::veh::kId, static_cast<std::int32_t>(100 + i))
      .text(at + lmu::veh::kDriverName, 32, "Driver " + std::to_string(i))
      .text(at + lmu::veh::kVehicleName, 64, i % 2 == 0 ? "Demo Hypercar" : "Demo GT3")
      .put<std::int16_t>(at + lmu::veh::kLapsCompleted, 5)
      .put<double>(at + lmu::veh::kLapDistance, 1000 + 10 * place)
      .put<double>(at + lmu::veh::kBestLap, 210 + place / 8)
      .put<double>(at + lmu::veh::kLastLap, 211 + place / 8)
      .put<std::int16_t>(at + lmu::veh::kPitStops, 1)
      .put<std::uint8_t>(at + lmu::veh::kIsPlayer, i == player ? 1 : 0)
      .put<std::uint8_t>(at + lmu::veh::kPosition, static_cast<std::uint8_t>(i + 1))
      .text(at + lmu::veh::kClassName, 32, i % 2 == 0 ? "Hypercar" : "LMGT3")
      .put<double>(at + lmu::veh::kTimeBehindNext, i == 0 ? 0.0 : 1.25)
      .put<double>(at + lmu::veh::kTimeBehindLeader, 1.25 * place)
      .put<double>(at + lmu::veh::kWorldX, 10 + place)
      .put<double>(at + lmu::veh::kWorldZ, -20 - place);
}

// The demo block with a full field of 104 classified vehicles of two classes.
inline std::vector<std::uint8_t> full_field_lmu_block() {
  std::vector<std::uint8_t> block = demo_lmu_block();
  ImageWriter out(block);
  out.put<std::int32_t>(block_header(lmu::hdr::kVehicleCount), 104);
  for (std::size_t i = 0; i < lmu::block::kMaxVehicles; ++i)
    put_field_vehicle(out, block_vehicle(i), i, 1);
  out.put<std::int32_t>(block_telemetry(2) + lmu::tel::kId, 101);  // the player's id
  return block;
}

// A plugin pair with 128 classified vehicles of two classes and 128 telemetry records, the
// player's (vehicle 1) being the last.
inline Rf2Pair full_field_rf2_pair() {
  const std::vector<std::uint8_t> block = demo_lmu_block();
  Rf2Pair pair = rf2_pair_from_block(block, 0, 0);
  pair.scoring.resize(lmu::rf2::kVehicleScoring + lmu::kVehicleScoringSize * 128, 0);
  ImageWriter scoring(pair.scoring);
  scoring.put<std::int32_t>(lmu::rf2::kScoringHeader + lmu::hdr::kVehicleCount, 128);
  for (std::size_t i = 0; i < 128; ++i)
    put_field_vehicle(scoring, lmu::rf2::kVehicleScoring + lmu::kVehicleScoringSize * i, i, 1);
  pair.telemetry.resize(lmu::rf2::kTelemetry + lmu::kTelemetrySize * 128, 0);
  ImageWriter telemetry(pair.telemetry);
  telemetry.put<std::int32_t>(lmu::rf2::kTelemetryCount, 128);
  for (std::size_t j = 0; j < 128; ++j) {
    const std::size_t at = lmu::rf2::kTelemetry + lmu::kTelemetrySize * j;
    std::memcpy(pair.telemetry.data() + at, block.data() + block_telemetry(2), lmu::kTelemetrySize);
    telemetry.put<std::int32_t>(at, static_cast<std::int32_t>(j == 127 ? 101 : 1000 + j));
  }
  return pair;
}

}  // namespace varnell_test

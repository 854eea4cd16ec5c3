/*
 * Builds one zero-filled block and writes a demo step into it at the offsets of the shared layout.
 * The scoring header, two vehicle scoring records and one telemetry record are each filled through
 * a bounded writer over their own part of the block. Values come partly from the step, such as the
 * clock, speed and fuel, and partly from constants, such as the weather and the gaps. The player's
 * scoring and telemetry records sit at different indexes and are tied together by the same vehicle
 * id.
 */
#include "games/lmu/demo/lmu_demo_block.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "games/demo_car/demo_drivers.h"
#include "games/lmu/lmu_layout.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::lmu::demo {
namespace {

using gt7::protocol::raw::store_le;

constexpr double kKelvin = 273.15;

// Writes into one record of the block; every write stays inside the record.
class RecordWriter {
 public:
  // Keeps a raw pointer into the vector, so the block must outlive the writer and must not be
  // resized meanwhile. The caller has to pass a record that lies inside the block, since only
  // writes relative to the record are checked.
  RecordWriter(std::vector<std::uint8_t>& block, std::size_t offset, std::size_t size)
      : at_(block.data() + offset), size_(size) {}

  template <class T>
  void put(std::size_t offset, T value) {
    // A value that would cross the record's end is dropped whole, not cut.
    if (offset + sizeof(T) <= size_) store_le<T>(at_ + offset, value);
  }
  // ASCII text, NUL-terminated within `max` bytes.
  void text(std::size_t offset, std::size_t max, std::string_view text) {
    if (max == 0 || offset + max > size_) return;
    // No terminator is written: it comes from the block's zero fill, and max - 1 keeps the last
    // byte free. An 18-byte field takes at most 17 characters.
    std::memcpy(at_ + offset, text.data(), std::min(text.size(), max - 1));
  }

 private:
  std::uint8_t* at_;
  std::size_t size_;
};

// The demo car's lap time in s, −1 when it has none.
double lap_seconds(std::int32_t ms) { return ms > 0 ? ms / 1000.0 : -1.0; }

void write_header(RecordWriter h, const demo_car::DemoStep& step) {
  h.text(hdr::kTrackName, 64, "Circuit de la Sarthe");
  h.put<std::int32_t>(hdr::kSession, 10);
  h.put<double>(hdr::kCurrentTime, step.elapsed_ms / 1000);
  h.put<double>(hdr::kEndTime, 0);
  h.put<std::int32_t>(hdr::kRaceLaps, 2'147'483'647);  // a timed race: no lap count
  h.put<double>(hdr::kLapLength, step.lap_length_m);
  // Must agree with the records in write_vehicles, where the untouched third one counts too.
  h.put<std::int32_t>(hdr::kVehicleCount, 3);
  h.put<std::uint8_t>(hdr::kPhase, 5);
  h.put<std::int8_t>(hdr::kYellow, 0);
  h.put<std::uint8_t>(hdr::kDriving, 1);
  h.put<double>(hdr::kRain, 0);
  h.put<double>(hdr::kAirTemp, 19);
  h.put<double>(hdr::kTrackTemp, 27);
  h.put<double>(hdr::kWetness, 0.1);
  h.put<float>(hdr::kTimeRemaining, 3'600.0F);
}

void write_vehicles(std::vector<std::uint8_t>& block, const demo_car::DemoStep& step) {
  const auto& car = step.car;
  // The lap being driven is not complete: lap 5 gives 4 completed laps, and lap 0 is held at 0
  // instead of -1.
  const auto laps_completed = static_cast<std::int16_t>(std::max(car.lap_count - 1, 0));

  RecordWriter leader(block, block::kVehicleScoring, kVehicleScoringSize);
  leader.put<std::int32_t>(veh::kId, kDemoLmuLeaderId);
  leader.text(veh::kDriverName, 32, demo_car::kDemoDriverNames[0]);
  leader.put<std::int16_t>(veh::kLapsCompleted, laps_completed);
  leader.put<double>(veh::kBestLap, 211.4);
  leader.put<double>(veh::kLastLap, 212);
  leader.put<std::uint8_t>(veh::kPosition, 1);
  leader.text(veh::kClassName, 32, "Hypercar");
  // Placed relative to the demo car, so the leader stays 3 m and 2 m away from it on the two axes
  // wherever it drives.
  leader.put<double>(veh::kWorldX, car.position[0] + 3.0);
  leader.put<double>(veh::kWorldZ, car.position[2] + 2.0);

  // The second record, at 2,192 + 584 = 2,776.
  RecordWriter player(block, block::kVehicleScoring + kVehicleScoringSize, kVehicleScoringSize);
  player.put<std::int32_t>(veh::kId, kDemoLmuPlayerId);
  player.text(veh::kDriverName, 32, demo_car::kDemoDriverNames[demo_car::kDemoPlayerCarIndex]);
  player.text(veh::kVehicleName, 64, "Demo Hypercar");
  player.put<std::int16_t>(veh::kLapsCompleted, laps_completed);
  player.put<double>(veh::kLapDistance, step.lap_distance_m);
  player.put<double>(veh::kBestLap, lap_seconds(car.best_lap_ms));
  player.put<double>(veh::kLastLap, lap_seconds(car.last_lap_ms));
  player.put<std::int16_t>(veh::kPitStops, 1);
  player.put<std::uint8_t>(veh::kIsPlayer, 1);
  player.put<std::uint8_t>(veh::kPosition, 2);
  player.text(veh::kClassName, 32, "Hypercar");
  // The car ahead is also the leader, so both gaps are the same.
  player.put<double>(veh::kTimeBehindNext, 1.4);
  player.put<double>(veh::kTimeBehindLeader, 1.4);
  // The third record stays zero: position 0, not classified.
}

void write_telemetry(RecordWriter t, const demo_car::DemoStep& step) {
  const auto& car = step.car;
  const double now_s = step.elapsed_ms / 1000;
  t.put<std::int32_t>(tel::kId, kDemoLmuPlayerId);
  t.put<double>(tel::kElapsedTime, now_s);
  t.put<std::int32_t>(tel::kLapNumber, car.lap_count);
  const auto lap_ms = demo_car::demo_current_lap_ms(car);
  // Counts back from the session clock: at 100 s with 30,000 ms of the lap driven, the lap began
  // at 70 s. A lap time longer than the clock is held at 0, as is a missing one.
  t.put<double>(tel::kLapStartTime, lap_ms ? std::max(now_s - *lap_ms / 1000, 0.0) : 0.0);
  t.text(tel::kVehicleName, 64, "Demo LMH");
  t.text(tel::kTrackName, 64, "Le Mans");
  for (std::size_t i = 0; i < 3; ++i) t.put<double>(tel::kPosition + 8 * i, car.position[i]);
  // The third velocity component, 16 bytes in; forward motion is negative on this axis.
  t.put<double>(tel::kLocalVelocity + 16, -static_cast<double>(car.speed));
  t.put<double>(tel::kAccelLateral, 9.80665);
  t.put<double>(tel::kAccelLongitudinal, 4.903325);
  // Only the low four bits carry the gear written here: 0x53 gives 3.
  t.put<std::int32_t>(tel::kGear, car.gear & 0x0F);
  t.put<double>(tel::kEngineRpm, car.engine_rpm);
  t.put<double>(tel::kWaterTemp, 85);
  t.put<double>(tel::kOilTemp, 98);
  // Scales 0 to 255 onto 0 to 1, so 51 gives 0.2; the brake below is treated alike.
  t.put<double>(tel::kThrottle, car.throttle / 255.0);
  t.put<double>(tel::kBrake, car.brake / 255.0);
  t.put<double>(tel::kSteering, 0.2);
  t.put<double>(tel::kFuel, car.fuel_level);
  t.put<double>(tel::kMaxRpm, car.rpm_alert_max);
  t.put<double>(tel::kFuelCapacity, car.fuel_capacity);
  t.text(tel::kCompound, 18, "Medium");
  t.put<double>(tel::kRearBrakeBias, 0.46);
  t.put<double>(tel::kDelta, 0.31);
  // Settings, each followed by its non-zero "present" byte.
  const std::uint8_t settings[] = {4, 11, 0, 0, 0, 0, 2, 9, 3, 5};
  // The bytes run from offset 750 to 759, so their order is tied to the layout: 4 and 11 land at
  // 750 and 751, 2 and 9 at 756 and 757, 3 and 5 at 758 and 759.
  for (std::size_t i = 0; i < sizeof settings; ++i)
    t.put<std::uint8_t>(tel::kTcSetting + i, settings[i]);
  t.put<float>(tel::kBatteryFraction, 0.62F);
  t.put<float>(tel::kGapAhead, 1.4F);
  t.put<float>(tel::kGapBehind, 0.9F);
  t.text(tel::kCarName, 30, "Demo Hypercar");
  for (std::size_t w = 0; w < 4; ++w) {
    // The last wheel starts at 848 + 3 × 260 = 1,628 and ends at 1,888, exactly the record's size.
    const std::size_t at = tel::kWheels + kWheelSize * w;
    t.put<double>(at + wheel::kBrakeTemp, 873.15);
    // The record stores rotation with the opposite sign to the car's own value.
    t.put<double>(at + wheel::kRotation, -static_cast<double>(car.wheel_angular_velocity[w]));
    t.put<double>(at + wheel::kPressure, 165);
    // The layout holds kelvin: a tyre at 80 °C is written as 353.15, the same across the tread.
    const double tread_k = car.tyre_temp[w] + kKelvin;
    t.put<double>(at + wheel::kTreadLeft, tread_k);
    t.put<double>(at + wheel::kTreadCentre, tread_k);
    t.put<double>(at + wheel::kTreadRight, tread_k);
    t.put<double>(at + wheel::kWear, 0.95);
    t.put<std::uint8_t>(at + wheel::kRadius, 34);
  }
}

}  // namespace

std::vector<std::uint8_t> build_demo_lmu_block(const demo_car::DemoStep& step) {
  // A telemetry index, unlike the player's scoring index 1; the player index byte and the
  // telemetry offset must both use it.
  constexpr std::size_t kPlayerSlot = 2;
  std::vector<std::uint8_t> block(block::kSize, 0);
  RecordWriter whole(block, 0, block.size());
  whole.put<std::int32_t>(block::kGameVersion, kDemoLmuGameVersion);
  write_header(RecordWriter(block, block::kScoringHeader, kScoringHeaderSize), step);
  write_vehicles(block, step);
  whole.put<std::uint8_t>(block::kChangeMarker, 3);
  whole.put<std::uint8_t>(block::kPlayerIndex, kPlayerSlot);
  whole.put<std::uint8_t>(block::kReady, 1);
  write_telemetry(
      RecordWriter(block, block::kTelemetry + kTelemetrySize * kPlayerSlot, kTelemetrySize), step);
  return block;
}

}  // namespace varnell_core::games::lmu::demo

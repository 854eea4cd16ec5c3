#pragma once

// The record layouts of Le Mans Ultimate's shared memory as far as the program reads them:
// the "LMU_Data" block and the two maps of the rFactor 2 plugin carry the same telemetry
// record, scoring header and vehicle scoring record. Offsets are bytes from the start of
// their record; all data is little-endian. Reads give none when any byte of the field lies
// outside the bytes they are given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::lmu {

inline constexpr std::size_t kTelemetrySize = 1'888;
inline constexpr std::size_t kScoringHeaderSize = 548;
inline constexpr std::size_t kVehicleScoringSize = 584;
inline constexpr std::size_t kWheelSize = 260;

// The "LMU_Data" block, as much of it as is read.
namespace block {
inline constexpr std::size_t kSize = 324'820;
inline constexpr std::size_t kGameVersion = 64;  // i32
inline constexpr std::size_t kScoringHeader = 1'632;
inline constexpr std::size_t kVehicleScoring = 2'192;
inline constexpr std::size_t kMaxVehicles = 104;
inline constexpr std::size_t kChangeMarker = 128'464;  // byte
inline constexpr std::size_t kPlayerIndex = 128'465;   // byte, capped at kMaxVehicles - 1
inline constexpr std::size_t kReady = 128'466;         // byte, 0 = nothing usable
inline constexpr std::size_t kTelemetry = 128'468;
}  // namespace block

// The rFactor 2 plugin maps "$rFactor2SMMP_Telemetry$" and "$rFactor2SMMP_Scoring$".
namespace rf2 {
inline constexpr std::size_t kBeginCounter = 0;      // u32, telemetry map
inline constexpr std::size_t kEndCounter = 4;        // u32, telemetry map
inline constexpr std::size_t kTelemetryCount = 12;   // i32, telemetry map
inline constexpr std::size_t kTelemetry = 16;        // telemetry records
inline constexpr std::size_t kScoringHeader = 12;    // scoring map
inline constexpr std::size_t kVehicleScoring = 560;  // scoring map
inline constexpr std::size_t kMaxVehicles = 128;
}  // namespace rf2

// Telemetry record.
namespace tel {
inline constexpr std::size_t kId = 0;               // i32
inline constexpr std::size_t kElapsedTime = 12;     // f64, s
inline constexpr std::size_t kLapNumber = 20;       // i32
inline constexpr std::size_t kLapStartTime = 24;    // f64, s
inline constexpr std::size_t kVehicleName = 32;     // 64-byte text
inline constexpr std::size_t kTrackName = 96;       // 64-byte text
inline constexpr std::size_t kPosition = 160;       // 3 × f64, m
inline constexpr std::size_t kLocalVelocity = 184;  // 3 × f64, m/s
inline constexpr std::size_t kAccelLateral = 208;   // f64, m/s²
inline constexpr std::size_t kAccelVertical = 216;
inline constexpr std::size_t kAccelLongitudinal = 224;
inline constexpr std::size_t kRotationRate = 304;  // 3 × f64, rad/s
inline constexpr std::size_t kGear = 352;          // i32: < 0 reverse, 0 neutral
inline constexpr std::size_t kEngineRpm = 356;
inline constexpr std::size_t kWaterTemp = 364;  // °C
inline constexpr std::size_t kOilTemp = 372;    // °C
inline constexpr std::size_t kThrottle = 388;   // 0..1
inline constexpr std::size_t kBrake = 396;      // 0..1
inline constexpr std::size_t kSteering = 404;   // -1..1
inline constexpr std::size_t kClutch = 412;     // 0..1
inline constexpr std::size_t kFuel = 524;       // L
inline constexpr std::size_t kMaxRpm = 532;
inline constexpr std::size_t kSector = 600;         // i32, sign bit = in the pit lane
inline constexpr std::size_t kPitLimiter = 604;     // byte
inline constexpr std::size_t kFuelCapacity = 608;   // L
inline constexpr std::size_t kCompound = 620;       // 18-byte text
inline constexpr std::size_t kRearBrakeBias = 664;  // 0..1
// The extended fields, read only for game versions 0 and 13,000 on.
inline constexpr std::size_t kDelta = 696;  // f64, s
inline constexpr std::size_t kLapInvalid = 745;
inline constexpr std::size_t kAbsActive = 746;
inline constexpr std::size_t kTcActive = 747;
inline constexpr std::size_t kTcSetting = 750;  // each setting byte followed by its "present" byte
inline constexpr std::size_t kAbsSetting = 756;
inline constexpr std::size_t kEngineMap = 758;
inline constexpr std::size_t kBatteryPercent = 772;   // f32
inline constexpr std::size_t kBatteryFraction = 776;  // f32
inline constexpr std::size_t kGapAhead = 780;         // f32, s
inline constexpr std::size_t kGapBehind = 784;        // f32, s
inline constexpr std::size_t kCarName = 796;          // 30-byte text
inline constexpr std::size_t kWheels = 848;           // 4 × wheel record, FL FR RL RR
}  // namespace tel

// Wheel record, within the telemetry record.
namespace wheel {
inline constexpr std::size_t kBrakeTemp = 24;   // f64, K
inline constexpr std::size_t kRotation = 40;    // f64, rad/s, opposite sign to the channel
inline constexpr std::size_t kPressure = 120;   // f64, kPa
inline constexpr std::size_t kTreadLeft = 128;  // 3 × f64, K: left edge, centre, right edge
inline constexpr std::size_t kTreadCentre = 136;
inline constexpr std::size_t kTreadRight = 144;
inline constexpr std::size_t kWear = 152;    // f64, 1 = new
inline constexpr std::size_t kRadius = 179;  // byte, cm
}  // namespace wheel

// Scoring header.
namespace hdr {
inline constexpr std::size_t kTrackName = 0;       // 64-byte text
inline constexpr std::size_t kSession = 64;        // i32, 10..13 race sessions
inline constexpr std::size_t kCurrentTime = 68;    // f64, s
inline constexpr std::size_t kEndTime = 76;        // f64, s
inline constexpr std::size_t kRaceLaps = 84;       // i32
inline constexpr std::size_t kLapLength = 88;      // f64, m
inline constexpr std::size_t kVehicleCount = 104;  // i32
inline constexpr std::size_t kPhase = 108;  // byte: 5 green, 6 caution, 7 stopped, 8 over, 9 paused
inline constexpr std::size_t kYellow = 109;   // i8, > 0 yellow
inline constexpr std::size_t kDriving = 115;  // byte
inline constexpr std::size_t kRain = 220;     // f64, 0..1
inline constexpr std::size_t kAirTemp = 228;  // °C
inline constexpr std::size_t kTrackTemp = 236;
inline constexpr std::size_t kWetness = 276;        // f64, 0..1
inline constexpr std::size_t kTimeRemaining = 340;  // f32, s (extended)
}  // namespace hdr

// Vehicle scoring record.
namespace veh {
inline constexpr std::size_t kId = 0;
inline constexpr std::size_t kDriverName = 4;       // 32-byte text
inline constexpr std::size_t kVehicleName = 36;     // 64-byte text
inline constexpr std::size_t kLapsCompleted = 100;  // i16
inline constexpr std::size_t kFinishStatus = 103;   // byte: 2, 3 out of the race
inline constexpr std::size_t kLapDistance = 104;    // f64, m
inline constexpr std::size_t kBestLap = 144;        // f64, s
inline constexpr std::size_t kLastLap = 168;        // f64, s
inline constexpr std::size_t kPitStops = 192;       // i16
inline constexpr std::size_t kIsPlayer = 196;
inline constexpr std::size_t kInPits = 198;
inline constexpr std::size_t kPosition = 199;        // byte, 0 = not classified
inline constexpr std::size_t kClassName = 200;       // 32-byte text
inline constexpr std::size_t kTimeBehindNext = 232;  // f64, s
inline constexpr std::size_t kLapsBehindNext = 240;  // i32
inline constexpr std::size_t kTimeBehindLeader = 244;
inline constexpr std::size_t kLapsBehindLeader = 252;
inline constexpr std::size_t kWorldX = 264;  // f64, m
inline constexpr std::size_t kWorldZ = 280;
inline constexpr std::size_t kFlag = 504;  // byte, 6 = blue
}  // namespace veh

// The field of type T at `offset`; none when it does not lie completely within `bytes`.
template <class T>
std::optional<T> field(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  return gt7::protocol::raw::load_le<T>(bytes.data() + offset);
}

// The field, or `fallback` when it lies outside.
template <class T>
T field_or(std::span<const std::uint8_t> bytes, std::size_t offset, T fallback) {
  return field<T>(bytes, offset).value_or(fallback);
}

// An f64 (or an f32 widened), NaN when it lies outside.
double f64_at(std::span<const std::uint8_t> bytes, std::size_t offset);
double f32_at(std::span<const std::uint8_t> bytes, std::size_t offset);

// The `size` bytes at `offset` when they lie completely within `bytes`, else none.
std::optional<std::span<const std::uint8_t>> record_at(std::span<const std::uint8_t> bytes,
                                                       std::size_t offset, std::size_t size);

}  // namespace varnell_core::games::lmu

#pragma once

// The engine's settings record, replaced as a whole by the engine command `setSettings`.
// Owned and read by the engine thread.

#include <cstdint>
#include <vector>

namespace varnell_core::engine::settings {

// Smoothing of the derived G-force channels, in the order of its texts.
enum class GSmoothing : std::uint8_t { Off = 0, Low = 1, Medium = 2, High = 3 };

// The lap the live session's delta compares against, in the order of its texts
// ("best", "previous", "selected").
enum class ReferenceMode : std::uint8_t { Best = 0, Previous = 1, Selected = 2 };

// Field names are the record's JSON keys.
struct EngineSettings {
  double slipDeadZoneMs = 3.0;       // m/s: below this speed wheel slip is not measured
  double wheelspinThreshold = 0.15;  // slip ratio
  double lockupThreshold = -0.2;     // slip ratio (negative)
  GSmoothing gSmoothing = GSmoothing::Medium;
  std::uint64_t heartbeatIntervalMs = 5000;  // ms between GT7 heartbeats; clamped at use
  bool autoReconnect = true;
  std::uint64_t fuelWindow = 3;    // laps in the rolling fuel average; 0 acts as 1
  bool excludeInvalidLaps = true;  // invalid laps stay out of the per-lap averages
  ReferenceMode referenceMode = ReferenceMode::Best;
  // Sector boundaries as lap fractions, used when no learned track gives sectors.
  std::vector<double> defaultSectors{1.0 / 3.0, 2.0 / 3.0};
};

}  // namespace varnell_core::engine::settings

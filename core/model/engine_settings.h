#pragma once

// The engine's settings record, replaced as a whole by the engine command `setSettings`.
// Owned and read by the engine thread; read from JSON on the sender's thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_core::json {
struct Node;
class Writer;
}  // namespace varnell_core::json

namespace varnell_core::model {

// Smoothing of the derived G-force channels, in the order of its texts.
enum class GSmoothing : std::uint8_t { Off = 0, Low = 1, Medium = 2, High = 3 };
inline constexpr std::array<std::string_view, 4> kGSmoothingTexts = {"off", "low", "medium",
                                                                     "high"};

// The lap the live session's delta compares against, in the order of its texts.
enum class ReferenceMode : std::uint8_t { Best = 0, Previous = 1, Selected = 2 };
inline constexpr std::array<std::string_view, 3> kReferenceModeTexts = {"best", "previous",
                                                                        "selected"};

// How much the race engineer talks, in the order of its texts.
enum class EngineerLevel : std::uint8_t { Essential = 0, Normal = 1 };
inline constexpr std::array<std::string_view, 2> kEngineerLevelTexts = {"essential", "normal"};

// Field names are the record's JSON keys, in their JSON order (also the array form's order).
// The engine accepts any value of the right type; ranges are applied where a value is used.
struct EngineSettings {
  double slipDeadZoneMs = 3.0;       // m/s (despite the name): below it wheel slip is not measured
  double wheelspinThreshold = 0.15;  // slip ratio
  double lockupThreshold = -0.2;     // slip ratio (negative)
  std::uint64_t fuelWindow = 3;      // laps in the rolling fuel average; 0 acts as 1
  bool excludeInvalidLaps = true;    // invalid laps stay out of the per-lap averages
  GSmoothing gSmoothing = GSmoothing::Medium;
  ReferenceMode referenceMode = ReferenceMode::Best;
  // Sector boundaries as lap fractions, used when no learned track gives sectors.
  std::vector<double> defaultSectors{1.0 / 3.0, 2.0 / 3.0};
  std::uint64_t heartbeatIntervalMs = 5000;  // ms between GT7 heartbeats; clamped at use
  bool autoReconnect = true;
  bool engineerEnabled = false;
  EngineerLevel engineerLevel = EngineerLevel::Normal;

  friend bool operator==(const EngineSettings&, const EngineSettings&) = default;
};

// The JSON keys in declaration order; a key's position is its field number.
inline constexpr std::size_t kEngineSettingsFieldCount = 12;
inline constexpr std::array<std::string_view, kEngineSettingsFieldCount> kEngineSettingsKeys = {
    "slipDeadZoneMs",      "wheelspinThreshold", "lockupThreshold", "fuelWindow",
    "excludeInvalidLaps",  "gSmoothing",         "referenceMode",   "defaultSectors",
    "heartbeatIntervalMs", "autoReconnect",      "engineerEnabled", "engineerLevel"};

// The field number of a key (exact, case-sensitive), or kEngineSettingsFieldCount for any
// other key, which the reader skips.
std::size_t engine_settings_field(std::string_view key);
std::size_t engine_settings_field_bytes(std::span<const std::uint8_t> key);

// Reads a `settings` value inside a kit reader (throws the kit's ReadError). An object takes
// its keys in any order: an unknown key is skipped, a repeated one is "duplicate field `k`".
// An array gives the keys in declaration order; missing trailing elements take their
// defaults, a thirteenth element is "invalid length". Anything else is "invalid type: ...,
// expected struct EngineSettings". No key accepts null; keys not given keep their defaults.
EngineSettings deserialize_engine_settings(const json::Node& node);

// The enumeration readers. An unknown text is "unknown variant `x`, expected one of ...".
ReferenceMode deserialize_reference_mode(const json::Node& node);  // throws ReadError
Result<ReferenceMode> reference_mode_from_str(std::string_view text);
Result<GSmoothing> g_smoothing_from_str(std::string_view text);
Result<GSmoothing> g_smoothing_from_bytes(std::span<const std::uint8_t> text);

constexpr std::string_view g_smoothing_text(GSmoothing v) {
  return kGSmoothingTexts[static_cast<std::size_t>(v)];
}
constexpr std::string_view reference_mode_text(ReferenceMode v) {
  return kReferenceModeTexts[static_cast<std::size_t>(v)];
}
constexpr std::string_view engineer_level_text(EngineerLevel v) {
  return kEngineerLevelTexts[static_cast<std::size_t>(v)];
}

// The record as one JSON object: the twelve keys in declaration order, enumerations as texts.
void write_engine_settings(json::Writer& out, const EngineSettings& settings);
std::string engine_settings_json(const EngineSettings& settings);

}  // namespace varnell_core::model

#pragma once

// The number clips of Max's vocabulary made from measured values. Each maker returns a name
// of `vocabulary.h` or nothing; a value outside a family's range is clamped, replaced by a
// phrase or left out, never spoken as a name that has no recording. Rounding is half away
// from zero. Non-finite values make nothing.

#include <array>
#include <optional>
#include <span>
#include <string>

namespace varnell_core::max {

// A gap (or a time lost) in ms: "gp" + tenths (1 to 99) under 9.95 s, else "gs" + seconds
// (10 to 60).
std::optional<std::string> gap_clip(double ms);
// A lap time in ms: "lt" + whole seconds (20 to 239) and "ltd" + tenths; nothing outside.
std::optional<std::array<std::string, 2>> lap_time_clips(double ms);
// Litres: "f_liters_under1" below 1, else "li" + round(x) up to 100.
std::optional<std::string> fuel_liters_clip(double liters);
// Laps of fuel: "f_fuel_none" below 1, else "fl" + the whole laps up to 60.
std::optional<std::string> fuel_laps_clip(double laps);
// °C: "tp" + a up to 150, then the nearest multiple of 20 (halves up) up to 1200; nothing
// below 0 or above 1,210 (after rounding), so 1,210 is still "tp1200" and 1,211 nothing.
std::optional<std::string> temperature_clip(double celsius);
// Percent: "pc" + round(x) within 0 to 100.
std::optional<std::string> percent_clip(double percent);
// From the frame: race laps remaining ("rl" + laps up to 70, "f_final_lap" at one or less),
// else the time remaining ("rm" + minutes up to 60, "f_last_minute" under one); nothing when
// neither is usable and above 0.
std::optional<std::string> remaining_clip(std::span<const double> values);

// Half away from zero, then clamped to lo..hi, as a whole number (a finite `x`).
long long round_clamped(double x, long long lo, long long hi);

}  // namespace varnell_core::max

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "track/world/world_document.h"

// Circuits from the public racetrack database: its table of 25 keys and the conversion of
// their CSV files (lines "x_m,y_m,w_tr_right_m,w_tr_left_m") into a world-tracks document.
// The refresh and the generator of the built-in document share this conversion. Pure
// functions, safe on any thread.
namespace varnell_core::track::world {

struct CircuitKey {
  std::string_view key;   // file name without ".csv", matched exactly
  std::string_view name;  // display name
};

// The 25 circuits a refresh accepts, in ascending key order.
std::span<const CircuitKey> circuit_keys();

// The display name of a key, or none for a key not in the table (case matters).
std::optional<std::string_view> circuit_display_name(std::string_view key);

// Rows stop being read after this many; the rest of the text is ignored.
inline constexpr std::size_t kMaxCircuitRows = 50'000;
// A circuit needs this many rows.
inline constexpr std::size_t kMinCircuitRows = 50;
// Widths (m) outside 0..60 reject the circuit.
inline constexpr double kMaxCircuitWidthM = 60.0;
// First and last rows nearer than this (m) make a loop.
inline constexpr double kClosedCircuitGapM = 40.0;

// The circuit of one CSV text: id "rcd:" + key, the given name, one centre point and two
// widths per row, every value rounded to 0.1 m. None with fewer than 50 rows or a width
// outside 0..60 m. A row is a line of exactly four finite numbers after dropping fields that
// are no number; a row whose rounded values are not finite as 32-bit floats is skipped too.
std::optional<WorldTrack> parse_world_circuit(std::string_view key, std::string_view name,
                                              std::string_view text);

// The document of the circuits that the (key, CSV text) pairs give, in pair order; unknown
// keys and unreadable files are skipped. Error: "no circuit could be read".
Result<WorldPack> build_world_pack(std::span<const std::pair<std::string, std::string>> files,
                                   std::string_view built);

}  // namespace varnell_core::track::world

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The export channel table: the name, short name, unit and scale under which both exports
// (CSV and MoTeC) show a trace channel. Pure functions over the constant channel catalogue;
// any thread.
namespace varnell_core::exports {

struct LdChannel {
  std::string id;          // the trace channel id
  std::string name;        // MoTeC's channel name and the CSV heading
  std::string short_name;  // MoTeC's abbreviation
  std::string unit;        // may be empty
  float scale = 1;         // every value is multiplied by it on export
};

// One LdChannel per id, in the same order, duplicates kept. Eleven ids have fixed texts
// (speed turned into km/h); every other id takes the catalogue's English label and unit,
// or, unknown to the catalogue, the id itself and no unit.
std::vector<LdChannel> ld_channel_table(std::span<const std::string_view> ids);

// The short name of a label: split into words at every character that is no letter or
// digit (of any script); with two words or more the first three characters of each,
// joined, else the label's letters and digits; then at most seven characters
// ("Position X" gives "PosX", "Fuel level" "Fuelev", "Fuel %" "Fuel").
std::string ld_short_name(std::string_view label);

}  // namespace varnell_core::exports

/*
 * Gives each channel id the name, short name, unit and scale that an export writes. The fixed
 * table is searched first, then the catalogue, and an id found in neither serves as its own label,
 * so every id yields exactly one row, in the order given.
 */
#include "exports/ld_channels.h"

#include <array>
#include <cstddef>

#include "normalized/channel_catalogue.h"
#include "util/unicode.h"

namespace varnell_core::exports {
namespace {

// The unit of a fixed row is the catalogue's unless the row names one.
struct FixedRow {
  std::string_view id;
  std::string_view name;
  std::string_view short_name;
  std::string_view unit;  // empty: the catalogue's
  // Multiplies the trace value on export: 50 m/s times 3.6 is written as 180 km/h.
  float scale;
};

constexpr std::array<FixedRow, 11> kFixedRows = {{
    {"vehicle.speed", "Ground Speed", "Speed", "km/h", 3.6f},  // m/s to km/h
    {"engine.rpm", "Engine RPM", "RPM", {}, 1},
    {"inputs.throttle", "Throttle Pos", "Thr", {}, 1},
    {"inputs.brake", "Brake Pos", "Brk", {}, 1},
    {"inputs.clutch", "Clutch Pos", "Clutch", {}, 1},
    {"inputs.steering", "Steering Pos", "Steer", {}, 1},
    {"transmission.gear", "Gear", "Gear", {}, 1},
    {"motion.gLateral", "G Force Lat", "GLat", {}, 1},
    {"motion.gLongitudinal", "G Force Long", "GLong", {}, 1},
    {"motion.gVertical", "G Force Vert", "GVert", {}, 1},
    {"lap.distance", "Lap Distance", "LapDist", "m", 1},  // no catalogue channel
}};

constexpr std::size_t kShortNameCharacters = 7;
constexpr std::size_t kWordPrefix = 3;

// Empty for an id the catalogue lacks; the CSV heading then shows no unit.
std::string_view catalogue_unit(std::string_view id) {
  const normalized::ChannelDef* def = normalized::find_channel_def(id);
  return def ? def->unit : std::string_view{};
}

LdChannel channel_of(std::string_view id) {
  for (const FixedRow& row : kFixedRows)
    if (row.id == id)
      return {std::string(id), std::string(row.name), std::string(row.short_name),
              std::string(row.unit.empty() ? catalogue_unit(id) : row.unit), row.scale};
  const normalized::ChannelDef* def = normalized::find_channel_def(id);
  const std::string_view label = def ? def->label : id;
  return {std::string(id), std::string(label), ld_short_name(label),
          std::string(def ? def->unit : std::string_view{}), 1};
}

}  // namespace

// Joins the first three characters of each word, or takes a lone word whole, then cuts to seven:
// "Brake Temp FL" gives "BraTemF" and "Temperature" gives "Tempera".
std::string ld_short_name(std::string_view label) {
  std::vector<std::u32string> words(1);
  for (char32_t c : util::decode_utf8(label)) {
    if (util::is_letter_or_digit(c))
      words.back().push_back(c);
    else if (!words.back().empty())
      words.emplace_back();
  }
  // A trailing separator leaves an empty last word. Kept, it would make "Fuel " count as two words
  // and shorten it to "Fue".
  if (words.back().empty()) words.pop_back();
  std::u32string joined;
  if (words.size() >= 2) {
    for (const std::u32string& word : words) joined += word.substr(0, kWordPrefix);
  } else if (!words.empty()) {
    joined = words.front();
  }
  std::string out;
  for (char32_t c : joined.substr(0, kShortNameCharacters)) util::append_utf8(out, c);
  return out;
}

std::vector<LdChannel> ld_channel_table(std::span<const std::string_view> ids) {
  std::vector<LdChannel> out;
  out.reserve(ids.size());
  // Repeated ids give repeated rows, so a caller that needs unique channels filters them first.
  for (std::string_view id : ids) out.push_back(channel_of(id));
  return out;
}

}  // namespace varnell_core::exports

/*
 * Parses small comma-separated tables into maps from ordinal to display text and answers lookups
 * from them. parse_id_list splits the lines and checks the ordinal, while the formatter passed in
 * decides how a row reads and can drop it by returning none. The track and car lookups differ only
 * in the map they search.
 */
#include "games/forza/forza_lists.h"

#include <cstddef>
#include <vector>

#include "util/decimal.h"
#include "util/words.h"

namespace varnell_core::games::forza {
namespace {

// The rows this program knows so far: the first, the last and the demo's row of each list.
// Ordinals the game maker uses beyond these have no text yet.
constexpr std::string_view kTrackRows =
    "0,WeatherTech Raceway Laguna Seca,California,usa,Full Circuit,3.60\n"
    "1640,Hakone,Hakone,jpn,Grand Prix Circuit,4.28\n"
    "1663,Eaglerock Speedway,Iowa,usa,Club Circuit Reverse,1.72\n";

// The row of 269 ends in a comma, which gives a fourth, empty field; without that comma
// format_forza_car_row would drop the row.
constexpr std::string_view kCarRows =
    "247,1969,Toyota,2000GT\n"
    "3072,2019,Porsche,911 GT3 RS\n"
    "269,1987,Porsche,\n"
    "9007,1994,Ford,Supervan 3 'Donut Media Edition'\n";

// Returns a copy, so a caller may move from the result without touching the shared map.
std::optional<std::string> look_up(const ForzaIdMap& list, std::int32_t ordinal) {
  const auto it = list.find(ordinal);
  if (it == list.end()) return std::nullopt;
  return it->second;
}

}  // namespace

ForzaIdMap parse_id_list(std::string_view text, const RowFormatter& format) {
  ForzaIdMap out;
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline. Then end is npos, and npos + 1 would wrap to 0 and parse
    // the same text forever, so the rest is emptied instead.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    fields.clear();
    // Runs at least once even for a blank line, so fields.front() below has an element to read.
    while (true) {
      const std::size_t comma = line.find(',');
      fields.push_back(util::trim_white_space(line.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      line.remove_prefix(comma + 1);
    }
    const auto ordinal = util::parse_decimal_i32(fields.front());
    if (!ordinal) continue;
    auto row = format(fields);
    if (!row) continue;
    out.insert_or_assign(*ordinal, std::move(*row));
  }
  return out;
}

std::optional<std::string> format_forza_track_row(std::span<const std::string_view> fields) {
  if (fields.size() < 2) return std::nullopt;
  std::string out(fields[1]);
  // The row of 1640 gives "Hakone (Grand Prix Circuit)"; a short row or an empty layout leaves the
  // name alone.
  if (fields.size() >= 5 && !fields[4].empty()) {
    out += " (";
    out += fields[4];
    out += ')';
  }
  return out;
}

std::optional<std::string> format_forza_car_row(std::span<const std::string_view> fields) {
  if (fields.size() < 4) return std::nullopt;
  std::string out(fields[1]);
  out += ' ';
  out += fields[2];
  out += ' ';
  out += fields[3];
  return out;
}

// Function-local statics: built once, and the first callers on several threads wait for it.
const ForzaIdMap& forza_track_list() {
  static const ForzaIdMap kList = parse_id_list(kTrackRows, format_forza_track_row);
  return kList;
}

const ForzaIdMap& forza_car_list() {
  static const ForzaIdMap kList = parse_id_list(kCarRows, format_forza_car_row);
  return kList;
}

std::optional<std::string> forza_track_name(std::int32_t ordinal) {
  return look_up(forza_track_list(), ordinal);
}

std::optional<std::string> forza_car_name(std::int32_t ordinal) {
  return look_up(forza_car_list(), ordinal);
}

}  // namespace varnell_core::games::forza

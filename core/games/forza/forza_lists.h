#pragma once

// The built-in Forza Motorsport car and track lists: the game reports cars and tracks by
// ordinal only, and these lists turn the ordinals into display texts. Each list is a plain
// comma-separated text (no header, no quoting, one row a line) parsed into a map once per
// process, on first use; the maps are read-only afterwards and safe to share between
// threads.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnell_core::games::forza {

using ForzaIdMap = std::unordered_map<std::int32_t, std::string>;

// The text of one row from its fields (trimmed, in order), or none to skip the row.
using RowFormatter = std::function<std::optional<std::string>(std::span<const std::string_view>)>;

// Every line whose first field is a signed 32-bit decimal (optional '+' or '-', digits
// only) and for which `format` gives a text; a later row with the same ordinal wins.
ForzaIdMap parse_id_list(std::string_view text, const RowFormatter& format);

// Track rows (ordinal, name, region, country, layout, length km): "Name (Layout)", or the
// name alone without a layout; none with fewer than 2 fields.
std::optional<std::string> format_forza_track_row(std::span<const std::string_view> fields);

// Car rows (ordinal, year, make, model): "year make model" joined by single blanks (an empty
// model leaves a trailing blank); none with fewer than 4 fields.
std::optional<std::string> format_forza_car_row(std::span<const std::string_view> fields);

// The two built-in maps, built on first use.
const ForzaIdMap& forza_track_list();
const ForzaIdMap& forza_car_list();

// The display texts of a track and a car ordinal; none for an ordinal the list lacks.
std::optional<std::string> forza_track_name(std::int32_t ordinal);
std::optional<std::string> forza_car_name(std::int32_t ordinal);

}  // namespace varnell_core::games::forza

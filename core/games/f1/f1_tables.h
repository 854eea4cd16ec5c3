#pragma once

// The F1 25 code tables: team and track names, surface types, tyre compounds and session
// types. Pure lookups over constant tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnell_core::games::f1 {

// The team of a team id (0 and 185 "Mercedes", ...); none for an unknown id.
std::optional<std::string_view> f1_team_name(std::uint8_t team_id);

// The circuit of a track id (0 "Melbourne", ... 41 "Zandvoort (reverse)"); none for ids
// without a name (33-38, 42 and above, negative).
std::optional<std::string_view> f1_track_name(int track_id);

// The catalogue surface code (1 TARMAC, 2 KERB, 3 DIRT, 4 GRASS, 5 SAND) of a wire surface
// type; NaN for water and for codes 12 and above.
double f1_surface_code(std::uint8_t wire);

// "Medium (C4)" from the visual and actual compound codes; one name alone when only one is
// known; empty when neither is.
std::string f1_compound_text(std::uint8_t actual, std::uint8_t visual);

// The `session.type` text of a session type: "practice", "qualifying", "race",
// "timeTrial" or "unknown".
std::string_view f1_session_type_text(std::uint8_t session_type);

}  // namespace varnell_core::games::f1

#pragma once

#include <string>
#include <string_view>

// Readable names for the identifiers that games without display names report
// ("ks_red_bull_ring" -> "Red Bull Ring", "bmw_m4_gt3" -> "BMW M4 GT3"). Pure functions.
namespace varnell_core::games {

// A display text for a car or track identifier; texts that already look like names (with
// a blank, or with capitals and no '_') come back trimmed but otherwise unchanged.
std::string display_name_from_id(std::string_view id);

// "Name" or "Name (Layout)" from a track and layout identifier; a layout equal to the name
// (ignoring ASCII case) is dropped.
std::string track_display_name(std::string_view track, std::string_view layout);

// The stable track id: "track (layout)", or the track alone without a layout; both trimmed,
// case and form kept.
std::string track_id_with_layout(std::string_view track, std::string_view layout);

}  // namespace varnell_core::games

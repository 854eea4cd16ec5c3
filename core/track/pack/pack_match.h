#pragma once

#include <optional>

#include "track/geometry/track_line.h"
#include "track/pack/pack_geometry.h"

// Which pack layout a learned track or a driven path is. Pure reads of an immutable pack and
// a line: no lock, any thread (the engine through its library, requests through the map).
namespace varnell_core::track::pack {

struct PackMatch {
  const LoadedPackTrack* track = nullptr;  // into the pack; lives as long as the pack
  double score = 0;                        // mean distance between the lines, m
};

// The best layout for the line: lines under 200 m or 10 points never match; a candidate's
// centre line is within 10 % of the line's length and its bounds grown by 60 m hold the
// line's box; the lowest score wins, the first in pack order on a tie.
std::optional<PackMatch> match_track_to_pack(const LoadedPack& pack,
                                             const geometry::TrackLine& line);

// The candidate with its score when the lines lie within 15 m of each other on average and
// the line runs the layout's way (fewer than half as many backward as forward steps).
std::optional<PackMatch> score_pack_candidate(const geometry::TrackLine& line,
                                              const LoadedPackTrack& track);

}  // namespace varnell_core::track::pack

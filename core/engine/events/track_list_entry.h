#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "track/geometry/track_record.h"

namespace varnell_core::engine::events {

// One learned track of the current game as the "tracks" event lists it. Members are the
// JSON keys.
struct TrackListEntry {
  std::string id;
  std::string name;
  std::string layout;
  std::int64_t created = 0;  // as the track file stores it (Unix ms)
  double lengthM = 0;
  std::uint64_t sampleCount = 0;
  std::vector<double> sectors;                 // lap fractions
  std::vector<track::geometry::Point> points;  // the track line, x and z in m
  bool current = false;                        // the live session's track
  friend bool operator==(const TrackListEntry&, const TrackListEntry&) = default;
};

// The entry of a stored track; `current` when its id is the live session's track id.
TrackListEntry track_list_entry(const track::geometry::TrackRecord& track, bool current);

}  // namespace varnell_core::engine::events

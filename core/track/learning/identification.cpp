/*
 * Decides which stored track a car is on, from single positions while driving and from a whole lap
 * afterwards, and builds a new record when a lap belongs to none. Position identification works on
 * candidates prepared once from the library and keeps its hit counts inside them, so the caller
 * passes the same vector on each call. Lap matching works on the records themselves, first by
 * length and then by mean line distance. Both paths apply the same hint rule.
 */
#include "track/learning/identification.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace varnell_core::track::learning {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Excludes only on a real contradiction: a track without a game track stays eligible under any
// hint. A hint that is present but empty still excludes each track that has a game track.
bool hint_excludes(const std::string& game_track, std::optional<std::string_view> hint) {
  return hint && !game_track.empty() && game_track != *hint;
}

}  // namespace

std::vector<TrackCandidate> track_candidates(const std::vector<TrackRecord>& tracks) {
  std::vector<TrackCandidate> out;
  out.reserve(tracks.size());
  // The line lengths are computed here once, so that identification does not rebuild them for each
  // position. Hits start at 0, so rebuilding candidates also restarts the count.
  for (const TrackRecord& t : tracks)
    out.push_back({t.id, geometry::track_line_lengths(t.points), 0, t.gameTrack});
  return out;
}

std::optional<std::string> identify_track_by_position(std::vector<TrackCandidate>& candidates,
                                                      Point position,
                                                      std::optional<std::string_view> hint) {
  for (TrackCandidate& c : candidates) {
    if (hint_excludes(c.game_track, hint)) {
      c.hits = 0;
      continue;
    }
    // The infinite bounds leave the search unrestricted along the line, since nothing is known yet
    // about where on the track the car is.
    const auto hit = geometry::project_on_track_line(c.line, position, -kInfinity, kInfinity);
    if (hit && hit->lateral < kIdentificationRadiusM) {
      ++c.hits;
    } else {
      // One miss costs the whole run: 239 hits followed by a position 12 m or more away start
      // again from 0.
      c.hits = 0;
    }
    // The winner's count is not reset, so the next nearby position returns it again at once unless
    // the caller clears the hits.
    if (c.hits >= kIdentificationHits) return c.track_id;
  }
  return std::nullopt;
}

namespace {

// The wheel points in FL, FR, RL, RR order, each with the flags of its surface.
template <class Marks>
void mark_wheels(Marks&& mark, Point p, Point d, Point s, const std::array<double, 4>& surfaces) {
  // With p (0, 0), d (0, 1) and s (1, 0) the wheels land at (0.8, 1.3), (-0.8, 1.3), (0.8, -1.2)
  // and (-0.8, -1.2). A zero s puts left and right on the same point of the car's axis.
  const Point f{p.x + kFrontWheelOffsetM * d.x, p.z + kFrontWheelOffsetM * d.z};
  const Point r{p.x - kRearWheelOffsetM * d.x, p.z - kRearWheelOffsetM * d.z};
  const Point o{kHalfTrackM * s.x, kHalfTrackM * s.z};
  const std::array<Point, 4> wheels = {Point{f.x + o.x, f.z + o.z}, Point{f.x - o.x, f.z - o.z},
                                       Point{r.x + o.x, r.z + o.z}, Point{r.x - o.x, r.z - o.z}};
  for (std::size_t i = 0; i < wheels.size(); ++i)
    mark(wheels[i], geometry::surface_kind_flags(surfaces[i]));
}

}  // namespace

void record_surface_samples(SurfaceGrid& grid, Point p, Point d, Point s,
                            const std::array<double, 4>& surfaces) {
  mark_wheels([&](Point at, std::uint8_t flags) { geometry::mark_surface_cell(grid, at, flags); },
              p, d, s, surfaces);
}

void record_surface_samples(LapSurfaceMarks& marks, Point p, Point d, Point s,
                            const std::array<double, 4>& surfaces) {
  mark_wheels([&](Point at, std::uint8_t flags) { marks.mark(at, flags); }, p, d, s, surfaces);
}

bool lap_matches_track(const TrackRecord& track, const TrackLine& lap) {
  const double length = lap.total_length();
  // The negated comparison also turns away a lap whose length is NaN.
  if (lap.points.empty() || !(length > 0)) return false;
  // Written so that a NaN or zero track length never matches.
  if (!(std::fabs(length - track.lengthM) / track.lengthM <= kLengthTolerance)) return false;
  // The cheap length test has run by now, so lines are compared only for tracks of similar length.
  // For a 5000 m track, a lap of 5150 m (3 %) gets here and one of 5250 m (5 %) does not.
  return track_line_distance(lap, track) < kMatchDistanceM;
}

double track_line_distance(const TrackLine& lap, const TrackRecord& track) {
  return geometry::mean_line_distance(geometry::track_line_lengths(track.points), lap,
                                      kLineSamples);
}

std::optional<std::size_t> find_matching_track(const std::vector<TrackRecord>& tracks,
                                               const TrackLine& lap,
                                               std::optional<std::string_view> hint) {
  std::optional<std::size_t> best;
  double best_distance = kInfinity;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const TrackRecord& t = tracks[i];
    if (hint_excludes(t.gameTrack, hint) || !lap_matches_track(t, lap)) continue;
    // lap_matches_track answers only yes or no, so the distance is taken again to rank the
    // matches.
    const double d = track_line_distance(lap, t);
    // The strict comparison keeps the earlier track on a tie: distances 7, 5 and 5 give index 1.
    if (!best || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

TrackRecord build_track_from_lap(std::string id, std::string name, std::vector<Point> points,
                                 std::uint64_t sample_count, std::int64_t created,
                                 std::vector<double> sectors) {
  TrackRecord t;
  // Length, extents and start are all read from points before it is moved into the record below.
  t.lengthM = geometry::track_line_lengths(points).total_length();
  // Reversed infinities mark an axis without a usable coordinate: max stays below min, and the
  // extent becomes 0 instead of minus infinity.
  double min_x = kInfinity, max_x = -kInfinity, min_z = kInfinity, max_z = -kInfinity;
  for (Point p : points) {
    if (!std::isnan(p.x)) min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    if (!std::isnan(p.z)) min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
  }
  t.fingerprint.lengthM = t.lengthM;
  t.fingerprint.widthM = max_x >= min_x ? max_x - min_x : 0;
  t.fingerprint.heightM = max_z >= min_z ? max_z - min_z : 0;
  if (!points.empty()) t.fingerprint.start = points.front();
  t.schemaVersion = geometry::kTrackSchemaVersion;
  t.id = std::move(id);
  t.name = std::move(name);
  t.created = created;
  t.sampleCount = sample_count;
  t.points = std::move(points);
  t.sectors = std::move(sectors);
  return t;
}

bool apply_track_hint(TrackRecord& track, const std::optional<model::TrackHint>& hint) {
  // Once a game track is set, later hints change nothing, the name included.
  if (!hint || !track.gameTrack.empty()) return false;
  // An empty hint id leaves gameTrack empty and does not count as a change, but the hint's name
  // may still be taken.
  bool changed = !hint->id.empty();
  track.gameTrack = hint->id;
  if (hint->name && (track.name.empty() || track.name == geometry::kUnknownTrackName)) {
    std::string name = geometry::clean_track_name(*hint->name);
    // A name of nothing but white space cleans to an empty string and leaves the old name in
    // place.
    if (!name.empty() && name != track.name) {
      track.name = std::move(name);
      changed = true;
    }
  }
  return changed;
}

}  // namespace varnell_core::track::learning

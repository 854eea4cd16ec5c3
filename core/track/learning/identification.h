#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/track_hint.h"
#include "track/geometry/surface_grid.h"
#include "track/geometry/track_line.h"
#include "track/geometry/track_record.h"
#include "track/learning/lap_surface_marks.h"

// Recognising tracks by their shape: per-frame identification by position, surface marks
// under the wheels, lap-to-track comparison and new tracks from laps. Pure functions over
// their arguments; the caller (live session tracking, through TrackLearner) owns the state.
namespace varnell_core::track::learning {

using geometry::Point;
using geometry::SurfaceGrid;
using geometry::TrackLine;
using geometry::TrackRecord;

inline constexpr double kIdentificationRadiusM = 12.0;
inline constexpr std::uint64_t kIdentificationHits = 240;
inline constexpr double kLengthTolerance = 0.04;  // relative, lap length vs track length
inline constexpr double kMatchDistanceM = 12.0;
inline constexpr std::size_t kLineSamples = 120;
inline constexpr double kFrontWheelOffsetM = 1.3;
inline constexpr double kRearWheelOffsetM = 1.2;
inline constexpr double kHalfTrackM = 0.8;
inline constexpr double kLapMinSpacingM = 2.0;
inline constexpr double kLapMaxJumpM = 30.0;
inline constexpr double kLapToleranceM = 0.6;
inline constexpr std::size_t kMinLapLinePoints = 20;

// One learned track watched by identification; built once per library change.
struct TrackCandidate {
  std::string track_id;
  TrackLine line;
  std::uint64_t hits = 0;  // consecutive calls with the position near the line
  std::string game_track;  // empty: considered with or without a hint
};

std::vector<TrackCandidate> track_candidates(const std::vector<TrackRecord>& tracks);

// Counts a hit for each candidate whose line lies within 12 m of the position (whole-line
// projection) and returns the first to reach 240 consecutive hits; later candidates keep
// their counts for this call. With a hint, candidates of another game track are reset.
std::optional<std::string> identify_track_by_position(std::vector<TrackCandidate>& candidates,
                                                      Point position,
                                                      std::optional<std::string_view> hint);

// Marks the four wheel points (FL, FR, RL, RR) around the car: front 1.3 m ahead along the
// unit direction `dir`, rear 1.2 m behind, each 0.8 * `side` to the left (+) or right (-).
void record_surface_samples(SurfaceGrid& grid, Point position, Point dir, Point side,
                            const std::array<double, 4>& surfaces);
void record_surface_samples(LapSurfaceMarks& marks, Point position, Point dir, Point side,
                            const std::array<double, 4>& surfaces);

// Within 4 % of the track's length and a mean line distance below 12 m.
bool lap_matches_track(const TrackRecord& track, const TrackLine& lap);

// Mean line distance (m) of the track's line and the lap's over 120 samples.
double track_line_distance(const TrackLine& lap, const TrackRecord& track);

// The matching track nearest the lap (ties to the earlier), skipping tracks of another
// game track when a hint is given; the index into `tracks`.
std::optional<std::size_t> find_matching_track(const std::vector<TrackRecord>& tracks,
                                               const TrackLine& lap,
                                               std::optional<std::string_view> hint);

TrackRecord build_track_from_lap(std::string id, std::string name, std::vector<Point> points,
                                 std::uint64_t sample_count, std::int64_t created,
                                 std::vector<double> sectors);

// Sets gameTrack from the hint when the track has none, and takes the hint's trimmed name
// (first 80 characters) when the track is unnamed or "Unknown Track". Whether it changed.
bool apply_track_hint(TrackRecord& track, const std::optional<model::TrackHint>& hint);

}  // namespace varnell_core::track::learning

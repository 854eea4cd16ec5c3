/*
 * Narrows a pack's layouts down to the one a line follows: length and bounds are compared first
 * because they are cheap, then mean distance, and last the driving direction, which tells a layout
 * from its reversal on the same ground. The score is the mean distance, so the lowest survivor
 * wins.
 */
#include "track/pack/pack_match.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace varnell_core::track::pack {
namespace {

constexpr double kMinMatchLengthM = 200;
constexpr std::size_t kMinMatchPoints = 10;
constexpr double kLengthTolerance = 0.1;  // share of the layout's length
constexpr double kBoundsMarginM = 60;
constexpr std::size_t kDistanceSamples = 150;
constexpr double kMaxMeanDistanceM = 15;
constexpr std::size_t kDirectionSamples = 80;

bool is_candidate(const LoadedPackTrack& track, double length, Point min, Point max) {
  const double t = track.line.total_length();
  // A 5000 m layout takes lines from 4500 to 5500 m; the negated test also turns away a NaN
  // length.
  if (t == 0 || !(std::abs((length - t) / t) <= kLengthTolerance)) return false;
  return min.x >= track.min.x - kBoundsMarginM && min.z >= track.min.z - kBoundsMarginM &&
         max.x <= track.max.x + kBoundsMarginM && max.z <= track.max.z + kBoundsMarginM;
}

}  // namespace

std::optional<PackMatch> score_pack_candidate(const geometry::TrackLine& line,
                                              const LoadedPackTrack& track) {
  const double d = geometry::mean_line_distance(track.line, line, kDistanceSamples);
  if (!(d < kMaxMeanDistanceM)) return std::nullopt;

  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> along;
  for (const Point p : geometry::resample_track_line(line, kDirectionSamples))
    if (const auto proj = geometry::project_on_track_line(track.line, p, -kInf, kInf))
      along.push_back(proj->along);

  const double total = track.line.total_length();
  std::size_t forward = 0, backward = 0;
  for (std::size_t i = 1; i < along.size(); ++i) {
    // The advance along the layout between neighbouring samples. On a 5000 m loop, going from 4990
    // to 10 gives -4980, which becomes 20, a forward step.
    double step = along[i] - along[i - 1];
    // On a loop, crossing the start line is a short step, not a lap's worth.
    if (track.closed) {
      if (step > 0.5 * total)
        step -= total;
      else if (step < -0.5 * total)
        step += total;
    }
    if (step > 0)
      ++forward;
    else if (step < 0)
      ++backward;
  }
  // With 30 forward steps, 14 backward ones pass and 15 do not. Without a single step either way
  // the test is 0 < 0, so the line is refused.
  if (!(2 * backward < forward)) return std::nullopt;
  return PackMatch{&track, d};
}

std::optional<PackMatch> match_track_to_pack(const LoadedPack& pack,
                                             const geometry::TrackLine& line) {
  const double length = line.total_length();
  if (line.points.empty() || length < kMinMatchLengthM || line.points.size() < kMinMatchPoints)
    return std::nullopt;
  Point min = line.points.front(), max = min;
  for (const Point p : line.points) {
    min = {std::min(min.x, p.x), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.z, p.z)};
  }
  std::optional<PackMatch> best;
  for (const auto& track : pack.tracks) {
    if (!is_candidate(track, length, min, max)) continue;
    const auto scored = score_pack_candidate(line, track);
    if (scored && (!best || scored->score < best->score)) best = scored;
  }
  return best;
}

}  // namespace varnell_core::track::pack

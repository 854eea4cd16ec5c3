/*
 * Places real-world circuits on a driven path by trying many pairings of evenly spaced points and
 * solving each for its best rotation and shift. align_world_track filters by length, keeps the
 * trial with the smallest mean point error, then measures the path against the full fitted centre
 * line and accepts or refuses. world_track_map runs that for each circuit of a set, keeps the
 * closest and builds its centre line and edges in the game's plane. Circuit points travel as Point
 * with the circuit's y held in z.
 */
#include "track/world/world_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "track/pack/pack_geometry.h"

namespace varnell_core::track::world {
namespace {

using geometry::TrackLine;

// Point pairs per trial fit, and checking samples of the path.
constexpr std::size_t kFitPoints = 160;
constexpr std::size_t kCheckSamples = 300;
// 300 * 95 / 100 = 285. In the ascending distances, at most the 14 samples after that index may
// reach the limit or pass it.
constexpr std::size_t kP95Index = kCheckSamples * 95 / 100;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Widens the floats to double before any lengths or sums are taken; the circuit's y goes into z.
std::vector<Point> widened_center(const WorldTrack& track) {
  std::vector<Point> points;
  points.reserve(track.center.size());
  for (const auto& c : track.center) points.push_back({c.x, c.y});
  return points;
}

// The first kFitPoints of kFitPoints + 1 evenly spaced points: a closed loop's end is
// (nearly) its start, so it is left out.
std::vector<Point> fit_samples(const TrackLine& line) {
  auto points = geometry::resample_track_line(line, kFitPoints + 1);
  points.resize(kFitPoints);
  return points;
}

Point mean_of(const std::array<Point, kFitPoints>& points) {
  Point sum;
  for (const auto& p : points) sum = {sum.x + p.x, sum.z + p.z};
  return {sum.x / kFitPoints, sum.z / kFitPoints};
}

struct TrialFit {
  WorldAlignment alignment;
  // Starts infinite so that the first finite trial replaces it; a NaN error compares false and is
  // never chosen.
  double error = kInf;
};

// The closed-form rigid fit of P onto Q and its mean point error.
TrialFit fit_pairs(const std::array<Point, kFitPoints>& p, const std::array<Point, kFitPoints>& q,
                   bool mirrored) {
  const Point cp = mean_of(p);
  const Point cq = mean_of(q);
  double dot = 0;
  double cross = 0;
  for (std::size_t i = 0; i < kFitPoints; ++i) {
    const double px = p[i].x - cp.x, pz = p[i].z - cp.z;
    const double qx = q[i].x - cq.x, qz = q[i].z - cq.z;
    dot += px * qx + pz * qz;
    cross += px * qz - pz * qx;
  }
  // The angle that minimises the summed squared distances once both centroids are at the origin. A
  // point at (1, 0) paired with (0, 1) gives dot 0 and cross 1, so a quarter turn: cos 0, sin 1.
  const double angle = std::atan2(cross, dot);
  TrialFit fit;
  fit.alignment.cos = std::cos(angle);
  fit.alignment.sin = std::sin(angle);
  fit.alignment.mirrored = mirrored;
  const double c = fit.alignment.cos, s = fit.alignment.sin;
  // Sends the rotated centroid of P exactly onto the centroid of Q.
  fit.alignment.translation = {cq.x - (cp.x * c - cp.z * s), cq.z - (cp.x * s + cp.z * c)};
  double error = 0;
  for (std::size_t i = 0; i < kFitPoints; ++i) {
    const double x = p[i].x * c - p[i].z * s + fit.alignment.translation.x;
    const double z = p[i].x * s + p[i].z * c + fit.alignment.translation.z;
    error += std::hypot(x - q[i].x, z - q[i].z);
  }
  fit.error = error / kFitPoints;
  return fit;
}

}  // namespace

Point WorldAlignment::apply(double x, double y) const {
  // The mirror comes before the rotation, as in the trials, where p is negated before fit_pairs
  // sees it. With no rotation or shift, (3, 4) mirrored lands on (-3, 4).
  const double a = mirrored ? -x : x;
  return {a * cos - y * sin + translation.x, a * sin + y * cos + translation.z};
}

std::optional<WorldAlignment> align_world_track(const WorldTrack& track,
                                                const std::vector<Point>& path) {
  const TrackLine circuit = geometry::track_line_lengths(widened_center(track));
  const TrackLine driven = geometry::track_line_lengths(path);
  const double length = circuit.total_length();
  // Written as a negation so that a NaN length is refused too; it also keeps the division below
  // away from zero.
  if (!(length > 0) || !track.closed) return std::nullopt;
  // A 5000 m circuit accepts paths of 4600 m to 5400 m.
  if (!(std::fabs(driven.total_length() - length) / length <= kFitLengthTolerance))
    return std::nullopt;

  const auto a = fit_samples(circuit);
  const auto b = fit_samples(driven);
  TrialFit best;
  std::array<Point, kFitPoints> p{};
  std::array<Point, kFitPoints> q{};
  // 2 mirrorings, 2 directions and 160 start points make 640 trials of 160 pairs each. The strict
  // comparison keeps the earlier trial on a tie, so unmirrored goes before mirrored and forward
  // before reversed.
  for (bool mirrored : {false, true}) {
    for (std::size_t i = 0; i < kFitPoints; ++i) p[i] = {mirrored ? -a[i].x : a[i].x, a[i].z};
    for (bool reversed : {false, true}) {
      for (std::size_t s = 0; s < kFitPoints; ++s) {
        // Reversed pairs step backwards from s; adding kFitPoints first keeps the unsigned index
        // from wrapping below zero. With s = 0 and i = 1 the index is 159.
        for (std::size_t i = 0; i < kFitPoints; ++i)
          q[i] = reversed ? b[(s + kFitPoints - i) % kFitPoints] : b[(s + i) % kFitPoints];
        const TrialFit fit = fit_pairs(p, q, mirrored);
        if (fit.error < best.error) best = fit;
      }
    }
  }
  if (!std::isfinite(best.error)) return std::nullopt;

  std::vector<Point> placed;
  placed.reserve(track.center.size());
  for (const auto& c : track.center) placed.push_back(best.alignment.apply(c.x, c.y));
  const TrackLine fitted = geometry::track_line_lengths(std::move(placed));
  std::vector<double> distances;
  distances.reserve(kCheckSamples);
  for (const Point& sample : geometry::resample_track_line(driven, kCheckSamples)) {
    const auto hit = geometry::project_on_track_line(fitted, sample, -kInf, kInf);
    // A sample without a projection counts as infinitely far, which makes the mean infinite and
    // refuses the fit.
    distances.push_back(hit ? hit->lateral : kInf);
  }
  std::sort(distances.begin(), distances.end());
  double sum = 0;
  for (double d : distances) sum += d;
  const double mean = sum / static_cast<double>(distances.size());
  if (!(mean < kFitMeanLimitM) || !(distances[kP95Index] < kFitP95LimitM)) return std::nullopt;
  best.alignment.mean_distance = mean;
  return best.alignment;
}

std::optional<WorldTrackGeometry> world_track_map(const WorldPack& set,
                                                  const std::vector<Point>& path) {
  const WorldTrack* best = nullptr;
  WorldAlignment fit;
  for (const auto& track : set.tracks) {
    const auto aligned = align_world_track(track, path);
    // The null test is needed: `fit` starts with a mean distance of 0, which no real fit could
    // beat.
    if (aligned && (best == nullptr || aligned->mean_distance < fit.mean_distance)) {
      best = &track;
      fit = *aligned;
    }
  }
  if (best == nullptr) return std::nullopt;

  const auto center = widened_center(*best);
  const auto normals = pack::line_normals(center, best->closed);
  WorldTrackGeometry map;
  map.track = best;
  map.center.reserve(center.size());
  for (const auto& c : center) map.center.push_back(fit.apply(c.x, c.z));
  // Offsets are made in the circuit's own frame and placed afterwards, so a mirrored fit carries
  // left and right over with the centre line. Left goes along the normal and right against it;
  // points without a width are dropped from that edge.
  const auto edge = [&](const std::vector<float>& widths, double side) {
    std::vector<Point> out;
    const std::size_t n = std::min(center.size(), widths.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double w = side * static_cast<double>(widths[i]);
      out.push_back(fit.apply(center[i].x + normals[i].x * w, center[i].z + normals[i].z * w));
    }
    return out;
  };
  map.left = edge(best->left, 1.0);
  map.right = edge(best->right, -1.0);
  return map;
}

}  // namespace varnell_core::track::world

#include "track/geometry/track_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "util/partition_from.h"

namespace varnell_core::track::geometry {
namespace {

constexpr double kTinySquared = 1e-12;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.z); }

double distance(Point a, Point b) {
  const double dx = a.x - b.x;
  const double dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Distance from p to the segment a-b; to a itself when the segment has no length.
double distance_to_chord(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dz = b.z - a.z;
  const double len2 = dx * dx + dz * dz;
  if (len2 < kTinySquared) return distance(p, a);
  const double t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0);
  return distance(p, Point{a.x + t * dx, a.z + t * dz});
}

// Mean lateral distance of n resampled points of `from` projected onto `onto`.
double directed_mean(const TrackLine& from, const TrackLine& onto, std::size_t n) {
  const std::vector<Point> samples = resample_track_line(from, n);
  if (samples.empty()) return kInfinity;
  double sum = 0;
  double near = kInfinity;  // consecutive samples project close together: the last answer
  ProjectionHint hint;
  for (Point p : samples) {
    const auto hit = project_on_track_line_near(onto, p, -kInfinity, kInfinity, near, hint);
    sum += hit ? hit->lateral : kInfinity;
    near = hit ? hit->along : kInfinity;
  }
  return sum / static_cast<double>(samples.size());
}

// A circle's radius `r` widened by far more than the rounding of the distances compared with
// it, so that rounding never puts one of its points outside.
double widened(const LineBound& b, double r) {
  return r + 1e-6 + 1e-9 * (std::abs(b.x) + std::abs(b.z) + r);
}

// The bound of points first..last: the middle of their box and the farthest of them, widened
// by far more than the rounding of the distances compared with it. Infinite over a point off
// every number, which then rules nothing out.
LineBound bound_of(const std::vector<Point>& points, std::size_t first, std::size_t last) {
  double x0 = points[first].x, x1 = x0, z0 = points[first].z, z1 = z0;
  bool all_finite = true;
  for (std::size_t i = first; i <= last; ++i) {
    const Point q = points[i];
    all_finite = all_finite && finite(q);
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    z0 = std::min(z0, q.z);
    z1 = std::max(z1, q.z);
  }
  LineBound b{(x0 + x1) / 2, (z0 + z1) / 2, kInfinity};
  if (!all_finite) return b;
  double far2 = 0;
  for (std::size_t i = first; i <= last; ++i) {
    const double dx = points[i].x - b.x;
    const double dz = points[i].z - b.z;
    far2 = std::max(far2, dx * dx + dz * dz);
  }
  const double r = std::sqrt(far2);
  b.radius = widened(b, r);
  return b;
}

// The bound of segment a-b of length `len`: its middle and half its length, widened alike.
LineBound segment_bound(Point a, Point b, double len) {
  LineBound s{(a.x + b.x) / 2, (a.z + b.z) / 2, kInfinity};
  if (!finite(a) || !finite(b)) return s;
  const double r = len / 2;
  s.radius = widened(s, r);
  return s;
}

// One bound per `per` segments.
std::vector<LineBound> bounds_of(const std::vector<Point>& points, std::size_t per) {
  std::vector<LineBound> out;
  if (points.size() < 2) return out;
  const std::size_t segments = points.size() - 1;
  out.reserve((segments + per - 1) / per);
  for (std::size_t k = 0; k < segments; k += per)
    out.push_back(bound_of(points, k, std::min(k + per, segments)));
  return out;
}

// One bound per `per` chunks, around the chunks' circles: every point inside one of them is
// inside it too.
std::vector<LineBound> bounds_of_chunks(const std::vector<LineBound>& chunks, std::size_t per) {
  std::vector<LineBound> out;
  out.reserve((chunks.size() + per - 1) / per);
  for (std::size_t first = 0; first < chunks.size(); first += per) {
    const std::size_t end = std::min(first + per, chunks.size());
    double x0 = kInfinity, x1 = -kInfinity, z0 = kInfinity, z1 = -kInfinity;
    bool all_finite = true;
    for (std::size_t i = first; i < end; ++i) {
      const LineBound& c = chunks[i];
      all_finite = all_finite && std::isfinite(c.radius);
      x0 = std::min(x0, c.x - c.radius);
      x1 = std::max(x1, c.x + c.radius);
      z0 = std::min(z0, c.z - c.radius);
      z1 = std::max(z1, c.z + c.radius);
    }
    LineBound b{(x0 + x1) / 2, (z0 + z1) / 2, kInfinity};
    if (all_finite) {
      double r = 0;
      for (std::size_t i = first; i < end; ++i)
        r = std::max(r, distance({b.x, b.z}, {chunks[i].x, chunks[i].z}) + chunks[i].radius);
      b.radius = widened(b, r);
    }
    out.push_back(b);
  }
  return out;
}

}  // namespace

TrackLine track_line_lengths(std::vector<Point> points) {
  TrackLine line;
  line.cumulative.reserve(points.size());
  if (points.size() > 1) line.segment_bounds.reserve(points.size() - 1);
  double running = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) {
      const double len = distance(points[i - 1], points[i]);
      running += len;
      line.segment_bounds.push_back(segment_bound(points[i - 1], points[i], len));
    }
    line.cumulative.push_back(running);
  }
  line.chunk_bounds = bounds_of(points, kChunkSegments);
  line.group_bounds = bounds_of_chunks(line.chunk_bounds, kGroupSegments / kChunkSegments);
  line.points = std::move(points);
  return line;
}

namespace {

// The nearest point of segment k to p: its squared distance and where along the segment.
struct SegmentHit {
  double sq = 0;
  double t = 0;
  double len2 = 0;
};

// Inlined: the projections call it for a handful of segments per frame.
[[gnu::always_inline]] inline SegmentHit segment_hit(const TrackLine& line, std::size_t k,
                                                     Point p) {
  const Point a = line.points[k];
  const double dx = line.points[k + 1].x - a.x;
  const double dz = line.points[k + 1].z - a.z;
  SegmentHit hit;
  hit.len2 = dx * dx + dz * dz;
  if (hit.len2 >= kTinySquared)
    hit.t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / hit.len2, 0.0, 1.0);
  const double ex = p.x - (a.x + hit.t * dx);
  const double ez = p.z - (a.z + hit.t * dz);
  hit.sq = ex * ex + ez * ez;
  return hit;
}

// The first index in lo..hi - 1 whose value fails `pred` (hi when none), for a `pred` that
// holds up to some index and fails from there on: looked for at `lo + guess` first (a close
// guess finds it in a few steps), widening the step each time.
template <class Pred>
std::size_t first_failing(const std::vector<double>& v, std::size_t lo, std::size_t hi,
                          std::ptrdiff_t guess, Pred pred) {
  const auto first = v.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto last = v.begin() + static_cast<std::ptrdiff_t>(hi);
  return static_cast<std::size_t>(util::partition_point_from(first, last, guess, pred) - v.begin());
}

// Where the searches of the running distances start: at the last projection's indexes when
// there is one, else over the whole range as a binary search does.
struct Searches {
  ProjectionHint* hint = nullptr;

  template <class Pred>
  [[gnu::always_inline]] std::size_t partition(const std::vector<double>& v, std::size_t lo,
                                               std::size_t hi, std::size_t guess, Pred pred) const {
    if (hint) {
      // Mostly the answer is the guess or the one after it, as a car moves a segment or less
      // from frame to frame: those two are tried first, inline.
      if (guess >= lo && guess <= hi && (guess == lo || pred(v[guess - 1]))) {
        if (guess == hi || !pred(v[guess])) return guess;
        if (guess + 1 == hi || !pred(v[guess + 1])) return guess + 1;
      }
      return first_failing(
          v, lo, hi, static_cast<std::ptrdiff_t>(guess) - static_cast<std::ptrdiff_t>(lo), pred);
    }
    return static_cast<std::size_t>(
        std::partition_point(v.begin() + static_cast<std::ptrdiff_t>(lo),
                             v.begin() + static_cast<std::ptrdiff_t>(hi), pred) -
        v.begin());
  }
};

// The first segment of the window and the checks every projection makes; none when the
// window holds no segment.
[[gnu::always_inline]] inline std::optional<std::size_t> first_window_segment(
    const TrackLine& line, double from, double to, const Searches& searches = {}) {
  const std::size_t n = line.points.size();
  if (n < 2) return std::nullopt;
  const auto& cum = line.cumulative;
  std::size_t k0 = 0;
  if (!std::isnan(from)) {
    const std::size_t below =
        searches.partition(cum, 0, cum.size(), searches.hint ? searches.hint->from : 0,
                           [from](double c) { return c < from; });
    if (searches.hint) searches.hint->from = below;
    k0 = below > 0 ? below - 1 : 0;
  }
  if (k0 + 1 >= n) return std::nullopt;
  if (std::isnan(to) || to < cum[k0]) return std::nullopt;
  return k0;
}

// The nearest segment so far. Squared distances choose the best; the square root is taken
// only on improvement, and a strictly smaller root implies a strictly smaller square, so ties
// go to the earlier segment: the first segment offered is always taken, a later one only
// when strictly nearer.
struct Nearest {
  bool any = false;
  std::size_t segment = 0;
  double sq = kInfinity;
  double lateral = kInfinity;
  double along = 0;

  void offer(const TrackLine& line, std::size_t k, const SegmentHit& hit) {
    if (any && !(hit.sq < sq)) return;
    const double l = std::sqrt(hit.sq);
    if (any && !(l < lateral)) return;
    any = true;
    sq = hit.sq;
    lateral = l;
    segment = k;
    along = line.cumulative[k] + hit.t * std::sqrt(hit.len2);
  }
};

// Slack on the skipping bound for rounding in the distances compared (m): far above the few
// ulps each carries, far below any distance that matters.
double skip_slack(Point p, double lateral, double along) {
  return 1e-5 + 1e-9 * (std::abs(p.x) + std::abs(p.z) + lateral + std::abs(along));
}

}  // namespace

std::optional<LineProjection> project_on_track_line(const TrackLine& line, Point p, double from,
                                                    double to) {
  const auto first = first_window_segment(line, from, to);
  if (!first) return std::nullopt;
  const std::size_t n = line.points.size();
  const auto& cum = line.cumulative;
  Nearest best;
  for (std::size_t k = *first; k + 1 < n && (k == *first || cum[k] <= to); ++k)
    best.offer(line, k, segment_hit(line, k, p));
  return LineProjection{best.segment, best.along, best.lateral};
}

namespace {

// Whether the line's bounds are those track_line_lengths makes for its points.
bool has_bounds(const TrackLine& line) {
  const std::size_t segments = line.points.size() - 1;
  return line.segment_bounds.size() == segments &&
         line.chunk_bounds.size() == (segments + kChunkSegments - 1) / kChunkSegments &&
         line.group_bounds.size() == (segments + kGroupSegments - 1) / kGroupSegments;
}

// The nearest of segments k0..last, scanned in order as the plain scan does, but every group,
// chunk and segment whose bound lies farther than the nearest segment so far passed over with
// one compare of squares. The slack exceeds the rounding in both distances compared: a segment
// passed over is strictly farther than one offered, so neither the answer nor a tie with it.
// The first bound is the distance of the segment at `near` (m along the line).
LineProjection scan_bounded(const TrackLine& line, Point p, std::size_t k0, std::size_t last,
                            double near, const Searches& searches) {
  double bound = kInfinity;  // rules nothing out
  if (std::isfinite(near)) {
    const std::size_t at = searches.partition(line.cumulative, k0 + 1, last + 1,
                                              searches.hint ? searches.hint->near : 0,
                                              [near](double c) { return c < near; });
    if (searches.hint) searches.hint->near = at;
    bound = std::sqrt(segment_hit(line, at - 1, p).sq);
  }
  const double base_slack = 1e-5 + 1e-9 * (std::abs(p.x) + std::abs(p.z));
  const auto reach_of = [base_slack](double nearest) {
    return nearest + 1e-9 * nearest + base_slack;
  };
  double reach = reach_of(bound);
  auto far = [&](const LineBound& b) {
    const double dx = p.x - b.x;
    const double dz = p.z - b.z;
    const double r = reach + b.radius;
    return dx * dx + dz * dz > r * r;
  };
  Nearest best;
  const std::size_t end = last + 1;
  for (std::size_t g = k0 / kGroupSegments; g * kGroupSegments < end; ++g) {
    if (far(line.group_bounds[g])) continue;
    const std::size_t group_end = std::min(end, (g + 1) * kGroupSegments);
    for (std::size_t c = std::max(k0, g * kGroupSegments) / kChunkSegments;
         c * kChunkSegments < group_end; ++c) {
      if (far(line.chunk_bounds[c])) continue;
      const std::size_t chunk_end = std::min(group_end, (c + 1) * kChunkSegments);
      for (std::size_t k = std::max(k0, c * kChunkSegments); k < chunk_end; ++k) {
        if (far(line.segment_bounds[k])) continue;
        best.offer(line, k, segment_hit(line, k, p));
        if (best.lateral < bound) {
          bound = best.lateral;
          reach = reach_of(bound);
        }
      }
    }
  }
  return LineProjection{best.segment, best.along, best.lateral};
}

std::optional<LineProjection> project_near(const TrackLine& line, Point p, double from, double to,
                                           double near, const Searches& searches) {
  const auto first = first_window_segment(line, from, to, searches);
  if (!first) return std::nullopt;
  if (!finite(p)) return project_on_track_line(line, p, from, to);
  const std::size_t n = line.points.size();
  const auto& cum = line.cumulative;
  const std::size_t k0 = *first;
  // The window's last segment: every later one starts past `to` (the first always counts).
  const std::size_t last_end =
      searches.partition(cum, k0 + 1, n - 1, searches.hint ? searches.hint->to : 0,
                         [to](double c) { return !(to < c); });
  if (searches.hint) searches.hint->to = last_end;
  const std::size_t last = last_end - 1;
  if (has_bounds(line)) return scan_bounded(line, p, k0, last, near, searches);

  // A bound to skip by: the segments at `near` (the car moves little between frames). They
  // are offered again in the scan below, which alone decides the answer and its ties; their
  // hits are kept for it.
  double bound = kInfinity;
  std::array<SegmentHit, 3> near_hits;
  std::size_t near_first = 0;
  std::size_t near_count = 0;
  if (std::isfinite(near)) {
    const std::size_t at =
        searches.partition(cum, k0 + 1, last + 1, searches.hint ? searches.hint->near : 0,
                           [near](double c) { return c < near; });
    if (searches.hint) searches.hint->near = at;
    near_first = at - 1;
    for (std::size_t k = near_first; near_count < near_hits.size() && k <= last; ++k) {
      near_hits[near_count] = segment_hit(line, k, p);
      bound = std::min(bound, std::sqrt(near_hits[near_count++].sq));
    }
  }

  // Every point of a segment j >= k lies within cum[j + 1] - cum[k] of point k along the
  // line, so at most that far from it in a straight line: segment j is at least
  // gap(k) - (cum[j + 1] - cum[k]) from p, gap(k) being point k's distance. While that
  // exceeds the bound (a distance some segment of the window has), segment j can be neither
  // the answer nor a tie with it, and is skipped. The same holds looking back from the
  // window's end point: once it is far enough, every segment still ahead is skipped at once.
  const double end_gap = distance(p, line.points[last + 1]);
  const double end_cum = cum[last + 1];
  const double end_slack = skip_slack(p, end_gap, end_cum);
  // Segments per metre over the window, for where a skip of so many metres ends (a guess).
  const double per_metre = static_cast<double>(last + 1 - k0) / (end_cum - cum[k0]);
  const double guess_scale = std::isfinite(per_metre) ? per_metre : 0.0;
  // The first segment from point j on that the skip from point j leaves (j when it proves
  // none farther).
  auto skip_from = [&](std::size_t j) {
    const double base = cum[j];
    const double gap = distance(p, line.points[j]);
    const double reach = gap - bound - skip_slack(p, gap, base);
    if (!(reach > 0) || !std::isfinite(reach)) return j;
    // The last of the skipped segments ends less than the reach beyond point j.
    const double ahead = std::min(reach * guess_scale, static_cast<double>(last + 2 - j));
    return first_failing(cum, j + 1, last + 2, static_cast<std::ptrdiff_t>(ahead) - 1,
                         [&](double c) { return c - base < reach; }) -
           1;
  };
  // The window mostly starts well behind the car: skipping from its first point as well
  // spares measuring its first segments.
  std::size_t k = std::isfinite(bound) ? skip_from(k0) : k0;
  Nearest best;
  while (k <= last) {
    const std::size_t kept = k - near_first;  // past near_count when below near_first too
    best.offer(line, k, kept < near_count ? near_hits[kept] : segment_hit(line, k, p));
    bound = std::min(bound, best.lateral);
    ++k;
    if (k > last || !std::isfinite(bound)) continue;
    if (end_cum - cum[k] < end_gap - bound - end_slack) break;
    k = skip_from(k);
  }
  return LineProjection{best.segment, best.along, best.lateral};
}

}  // namespace

std::optional<LineProjection> project_on_track_line_near(const TrackLine& line, Point p,
                                                         double from, double to, double near) {
  return project_near(line, p, from, to, near, {});
}

std::optional<LineProjection> project_on_track_line_near(const TrackLine& line, Point p,
                                                         double from, double to, double near,
                                                         ProjectionHint& hint) {
  return project_near(line, p, from, to, near, {&hint});
}

std::optional<Point> track_line_point_at(const TrackLine& line, double d) {
  const std::size_t n = line.points.size();
  if (n == 0) return std::nullopt;
  if (n == 1) return line.points.front();
  if (std::isnan(d)) return Point{d, d};
  const auto& cum = line.cumulative;
  d = std::clamp(d, 0.0, line.total_length());
  const auto upto =
      static_cast<std::size_t>(std::upper_bound(cum.begin(), cum.end(), d) - cum.begin());
  const std::size_t k = std::min(upto > 0 ? upto - 1 : 0, n - 2);
  const double len = cum[k + 1] - cum[k];
  const double t = len < 1e-12 ? 0.0 : (d - cum[k]) / len;
  const Point a = line.points[k];
  const Point b = line.points[k + 1];
  return Point{a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)};
}

std::vector<Point> resample_track_line(const TrackLine& line, std::size_t n) {
  std::vector<Point> out;
  if (n == 0 || line.points.empty()) return out;
  out.reserve(n);
  const double total = line.total_length();
  const double steps = static_cast<double>(std::max<std::size_t>(n, 2) - 1);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(*track_line_point_at(line, static_cast<double>(i) * total / steps));
  return out;
}

double mean_line_distance(const TrackLine& a, const TrackLine& b, std::size_t n) {
  return (directed_mean(a, b, n) + directed_mean(b, a, n)) / 2;
}

std::vector<Point> smooth_track_line(const std::vector<Point>& points, double min_spacing,
                                     double max_jump, double tolerance) {
  std::vector<Point> kept;
  for (Point p : points) {
    if (!finite(p)) continue;
    if (kept.empty()) {
      kept.push_back(p);
      continue;
    }
    const double step = distance(kept.back(), p);
    if (step >= min_spacing && step <= max_jump) kept.push_back(p);
  }
  if (kept.size() > 4) {
    std::vector<Point> smoothed = kept;
    for (std::size_t i = 1; i + 1 < kept.size(); ++i) {
      smoothed[i].x = (kept[i - 1].x + 2 * kept[i].x + kept[i + 1].x) / 4;
      smoothed[i].z = (kept[i - 1].z + 2 * kept[i].z + kept[i + 1].z) / 4;
    }
    kept = std::move(smoothed);
  }
  return simplify_track_line(kept, tolerance);
}

std::vector<Point> simplify_track_line(const std::vector<Point>& points, double tolerance) {
  if (points.size() <= 2) return points;
  std::vector<bool> keep(points.size(), false);
  keep.front() = keep.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, points.size() - 1}};
  while (!stack.empty()) {
    const auto [s, e] = stack.back();
    stack.pop_back();
    double farthest = -1;
    std::size_t index = s;
    for (std::size_t i = s + 1; i < e; ++i) {
      const double d = distance_to_chord(points[i], points[s], points[e]);
      if (d > farthest) {
        farthest = d;
        index = i;
      }
    }
    if (index != s && farthest > tolerance) {
      keep[index] = true;
      stack.emplace_back(s, index);
      stack.emplace_back(index, e);
    }
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (keep[i]) out.push_back(points[i]);
  return out;
}

std::vector<Point> resample_line_by_spacing(const std::vector<Point>& points, double spacing,
                                            bool closed) {
  std::vector<Point> kept;
  for (Point p : points) {
    if (!finite(p)) continue;
    if (kept.empty() || distance(kept.back(), p) > 1e-6) kept.push_back(p);
  }
  if (closed && kept.size() > 2) kept.push_back(kept.front());
  const TrackLine line = track_line_lengths(kept);
  const double total = line.total_length();
  if (spacing >= total) return line.points;
  const auto m = std::max<long long>(std::llround(total / spacing), 2);
  const long long count = closed ? m : m + 1;
  std::vector<Point> out;
  out.reserve(static_cast<std::size_t>(count));
  for (long long j = 0; j < count; ++j)
    out.push_back(
        *track_line_point_at(line, static_cast<double>(j) * total / static_cast<double>(m)));
  return out;
}

}  // namespace varnell_core::track::geometry

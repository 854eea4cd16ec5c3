/*
 * Turns scattered boundary observations into signed offsets, one per centre line point. JSON
 * entries become samples, each sample is matched to one centre point and one of six bins, and each
 * bin keeps a median per point. fit_track_edges then borrows run-off or wall medians for missing
 * edges, settles which sign means left, and cleans the two edges before the bands, because the
 * bands are compared with cleaned edges. NaN means unknown at each stage, so values are tested for
 * finiteness before they are used.
 */
#include "track/pack/build/edge_fitting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/json.h"
#include "track/pack/pack_geometry.h"
#include "util/nan.h"

namespace varnell_core::track::pack::build {
namespace {

using util::kNaN;
constexpr double kSearchM = 60;
constexpr std::int64_t kSearchCells = 3;  // ceil(60 m / 20 m cells)
constexpr double kMinDirection = 0.1;     // shorter directions are "not given"
constexpr double kMinCos = 0.6;
constexpr double kMaxOffsetM = 40;
constexpr double kWrongSideM = 1.5;
constexpr double kMinOffsetM = 0.5;
constexpr std::size_t kMaxBandGap = 5;  // g: at most 4 missing points are filled
constexpr double kRunoffMarginM = 0.5;
constexpr double kWallMarginM = -0.8;

// Bins per centre point.
enum Bin : std::size_t { kLeftEdge, kRightEdge, kLeftRunoff, kRightRunoff, kLeftWall, kRightWall };
// Must equal the number of Bin values: median_profiles packs point and bin into one number with it
// and unpacks them by division and remainder.
constexpr std::size_t kBins = 6;

std::optional<double> number_member(const json::Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return json::number_of(*it);
}

// The returned pointer refers into `object`, so it must not outlive that value.
const std::string* text_member(const json::Value& object, std::string_view key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Automatic and straddling observations count as plain edges. Unknown text gives none, which makes
// sample_of drop the entry.
std::optional<EdgeKind> kind_of(const std::string& text) {
  if (text == "edge" || text == "auto" || text == "straddle") return EdgeKind::edge;
  if (text == "wall") return EdgeKind::wall;
  if (text == "runoff") return EdgeKind::runoff;
  return std::nullopt;
}

std::optional<EdgeSample> sample_of(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const std::string* kind_text = text_member(entry, "kind");
  const std::string* side = text_member(entry, "side");
  if (kind_text == nullptr || side == nullptr) return std::nullopt;
  const auto kind = kind_of(*kind_text);
  if (!kind || (*side != "L" && *side != "R")) return std::nullopt;
  const auto x = number_member(entry, "x");
  const auto z = number_member(entry, "z");
  if (!x || !z) return std::nullopt;
  // A missing direction part becomes 0. With both missing the length is 0, and nearest_point then
  // skips its direction test.
  return EdgeSample{*x,
                    *z,
                    number_member(entry, "hx").value_or(0),
                    number_member(entry, "hz").value_or(0),
                    *kind,
                    *side == "L"};
}

Bin bin_of(const EdgeSample& s) {
  switch (s.kind) {
    case EdgeKind::edge: return s.left ? kLeftEdge : kRightEdge;
    case EdgeKind::runoff: return s.left ? kLeftRunoff : kRightRunoff;
    case EdgeKind::wall: return s.left ? kLeftWall : kRightWall;
  }
  return kLeftEdge;
}

// The cell `offset` cells from `c`, or none past the 64-bit range.
std::optional<GridCell> neighbour(GridCell c, std::int64_t dx, std::int64_t dz) {
  GridCell out;
  // The builtins report overflow instead of performing a signed overflow, which would be undefined
  // behaviour.
  if (__builtin_add_overflow(c.cx, dx, &out.cx) || __builtin_add_overflow(c.cz, dz, &out.cz))
    return std::nullopt;
  return out;
}

// The nearest qualifying centre point of a sample (the first met on a tie), or none.
std::optional<std::size_t> nearest_point(const EdgeSample& s, std::span<const Point> points,
                                         std::span<const Point> tangents, const PointGrid& grid) {
  const GridCell home = point_grid_cell({s.x, s.z});
  const double h = std::hypot(s.hx, s.hz);
  std::optional<std::size_t> best;
  double best_d = 0;
  // Scans 7 x 7 cells around the sample. With 20 m cells, a point within 60 m is at most 3 cells
  // away on either axis, so none in range is missed.
  for (std::int64_t dx = -kSearchCells; dx <= kSearchCells; ++dx) {
    for (std::int64_t dz = -kSearchCells; dz <= kSearchCells; ++dz) {
      const auto cell = neighbour(home, dx, dz);
      if (!cell) continue;
      for (std::size_t i : grid.at(*cell)) {
        const double d = std::hypot(s.x - points[i].x, s.z - points[i].z);
        // Written as a negation so that a NaN distance is skipped too.
        if (!(d <= kSearchM)) continue;
        // The tangent has unit length, so dividing by h alone gives the cosine. At least 0.6 means
        // within about 53 degrees, which keeps a sample off a nearby stretch that runs the other
        // way.
        if (h > kMinDirection && !((tangents[i].x * s.hx + tangents[i].z * s.hz) / h >= kMinCos))
          continue;
        if (!best || d < best_d) {
          best = i;
          best_d = d;
        }
      }
    }
  }
  return best;
}

}  // namespace

std::optional<EdgeSample> parse_edge_sample(std::span<const json::Value>& entries) {
  while (!entries.empty()) {
    const json::Value& entry = entries.front();
    // Advancing before the entry is examined means a rejected entry is not met again, so the loop
    // ends.
    entries = entries.subspan(1);
    if (auto sample = sample_of(entry)) return sample;
  }
  return std::nullopt;
}

std::vector<EdgeSample> read_edge_samples(const json::Value& bundle) {
  std::vector<EdgeSample> out;
  if (!bundle.is_object()) return out;
  const auto edges = bundle.find("edges");
  if (edges == bundle.end() || !edges->is_array()) return out;
  const auto& items = edges->get_ref<const json::Value::array_t&>();
  std::span<const json::Value> rest(items);
  while (auto sample = parse_edge_sample(rest)) out.push_back(*sample);
  return out;
}

EdgeProfiles fit_track_edges(std::span<const Point> points, bool closed,
                             std::span<const EdgeSample> samples) {
  const std::size_t n = points.size();
  auto b = detail::median_profiles(points, closed, samples);

  // Run-off and walls stand in for a missing edge; the bands below use the medians.
  std::vector<double> left_edge = b[kLeftEdge];
  std::vector<double> right_edge = b[kRightEdge];
  std::size_t both = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Run-off is preferred to a wall. If both are NaN, the point stays unknown until cleaning
    // fills it.
    if (!std::isfinite(left_edge[i]))
      left_edge[i] = std::isfinite(b[kLeftRunoff][i]) ? b[kLeftRunoff][i] : b[kLeftWall][i];
    if (!std::isfinite(right_edge[i]))
      right_edge[i] = std::isfinite(b[kRightRunoff][i]) ? b[kRightRunoff][i] : b[kRightWall][i];
    // Counted after the substitution, so a point with an edge on one side and just a wall on the
    // other counts as covered.
    if (std::isfinite(left_edge[i]) && std::isfinite(right_edge[i])) ++both;
  }

  // The left edge lies on the side of the normal where most of its observations are.
  std::size_t finite = 0;
  std::size_t negative = 0;
  for (double v : left_edge) {
    if (!std::isfinite(v)) continue;
    ++finite;
    if (v < 0) ++negative;
  }
  // With 3 negatives among 10 finite values, 6 < 10 makes left positive. A tie, or no finite value
  // at all, gives -1.
  const double sign = 2 * negative < finite ? 1.0 : -1.0;

  EdgeProfiles out;
  out.coverage = n == 0 ? 0.0 : static_cast<double>(both) / static_cast<double>(n);
  out.left = clean_width_profile(left_edge, closed, sign, WidthMode::edge);
  out.right = clean_width_profile(right_edge, closed, -sign, WidthMode::edge);
  out.runoffLeft = fit_outer_band(b[kLeftRunoff], out.left, closed, sign, kRunoffMarginM);
  out.runoffRight = fit_outer_band(b[kRightRunoff], out.right, closed, -sign, kRunoffMarginM);
  out.wallLeft = fit_outer_band(b[kLeftWall], out.left, closed, sign, kWallMarginM);
  out.wallRight = fit_outer_band(b[kRightWall], out.right, closed, -sign, kWallMarginM);
  return out;
}

std::vector<double> clean_width_profile(std::span<const double> values, bool closed, double sign,
                                        WidthMode mode) {
  const std::size_t n = values.size();
  std::vector<double> v(n, kNaN);
  std::vector<std::size_t> known;
  for (std::size_t i = 0; i < n; ++i) {
    // Dropped values stay NaN and are absent from `known`, so the gap filling below treats them
    // like points that had no observation.
    if (!std::isfinite(values[i]) || std::abs(values[i]) > kMaxOffsetM) continue;
    // Multiplying by the sign turns the offset into a distance outward on the expected side. With
    // sign -1, a value of 0.8 becomes -0.8, passes the 1.5 m tolerance and is stored as -0.5,
    // while 2.0 becomes -2.0 and is dropped.
    const double o = values[i] * sign;
    if (o < -kWrongSideM) continue;
    v[i] = std::max(o, kMinOffsetM) * sign;
    known.push_back(i);
  }
  // The steps below read known.front() and known.back(), which need at least one entry.
  if (known.empty()) return v;

  // Interpolates strictly between two known points, going forward from a and wrapping past the end
  // when b is not after a. With n = 10, a = 8 and b = 2 the gap is 4, and points 9, 0 and 1 are
  // filled. A single known point on a loop gives a == b and a gap of n, so in edge mode its value
  // spreads round the whole loop.
  auto fill = [&](std::size_t a, std::size_t b) {
    const std::size_t g = b > a ? b - a : b + n - a;
    if (g < 2 || (mode == WidthMode::band && g > kMaxBandGap)) return;
    const double va = v[a];
    const double vb = v[b];
    for (std::size_t m = 1; m < g; ++m)
      v[(a + m) % n] = va + (static_cast<double>(m) / static_cast<double>(g)) * (vb - va);
  };
  for (std::size_t k = 1; k < known.size(); ++k) fill(known[k - 1], known[k]);
  // Bridges the seam between the last and first known points of a loop.
  if (closed) fill(known.back(), known.front());
  if (mode == WidthMode::edge && !closed) {
    // Beyond the outermost known points there is nothing to interpolate towards, so the nearest
    // known value is held. Bands stay unknown there.
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(known.front()), v[known.front()]);
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(known.back()) + 1, v.end(), v[known.back()]);
  }

  // The mean reads this copy, since smoothing in place would feed already smoothed values into the
  // following points.
  const std::vector<double> before = v;
  for (std::size_t i = 0; i < n; ++i) {
    // Unknown points stay unknown, so smoothing does not widen a band into a gap that was left
    // open.
    if (!std::isfinite(before[i])) continue;
    double sum = 0;
    int count = 0;
    for (std::ptrdiff_t d = -2; d <= 2; ++d) {
      const auto j = static_cast<std::ptrdiff_t>(i) + d;
      std::size_t at;
      if (closed) {
        const auto sn = static_cast<std::ptrdiff_t>(n);
        // The remainder of a negative number is negative or zero in C++, hence the second step:
        // with n = 10, index -2 becomes 8.
        at = static_cast<std::size_t>(((j % sn) + sn) % sn);
      } else {
        if (j < 0 || j >= static_cast<std::ptrdiff_t>(n)) continue;
        at = static_cast<std::size_t>(j);
      }
      if (std::isfinite(before[at])) {
        sum += before[at];
        ++count;
      }
    }
    // The count is at least 1, because the point itself is finite.
    v[i] = sum / count;
  }
  return v;
}

std::vector<double> fit_outer_band(std::span<const double> band, std::span<const double> edge,
                                   bool closed, double sign, double margin) {
  const auto b = clean_width_profile(band, closed, sign, WidthMode::band);
  std::vector<double> out(std::min(b.size(), edge.size()), kNaN);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (!std::isfinite(b[i])) continue;
    const double bo = b[i] * sign;
    const double eo = edge[i] * sign;
    // Both distances are outward here. With the edge at 6 m and the wall margin of -0.8, a wall at
    // 5.5 passes the 5.2 limit and moves out to 6, while one at 5.1 is left out. An unknown edge
    // makes the comparison false, so the band stays NaN there.
    if (bo > eo + margin) out[i] = std::max(bo, eo) * sign;
  }
  return out;
}

namespace detail {

// The upper middle offset of an even count.
std::vector<std::vector<double>> median_profiles(std::span<const Point> points, bool closed,
                                                 std::span<const EdgeSample> samples) {
  const std::size_t n = points.size();
  const auto normals = line_normals(points, closed);
  std::vector<Point> tangents;
  tangents.reserve(n);
  // Turns the normal back into the direction of the line: direction (1, 0) has normal (0, 1),
  // which gives (1, 0) again.
  for (Point nv : normals) tangents.push_back({nv.z, -nv.x});
  const PointGrid grid = build_point_grid(points);

  struct Observation {
    std::size_t slot;  // point * kBins + bin
    double offset;
  };
  std::vector<Observation> seen;
  seen.reserve(samples.size());
  for (const EdgeSample& s : samples) {
    const auto i = nearest_point(s, points, tangents, grid);
    if (!i) continue;
    const double offset =
        (s.x - points[*i].x) * normals[*i].x + (s.z - points[*i].z) * normals[*i].z;
    seen.push_back({*i * kBins + bin_of(s), offset});
  }
  // Sorting by slot, then offset, puts each point and bin in one contiguous run whose middle
  // element is the median.
  std::sort(seen.begin(), seen.end(), [](const Observation& a, const Observation& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.offset < b.offset;
  });

  std::vector<std::vector<double>> bins(kBins, std::vector<double>(n, kNaN));
  for (std::size_t first = 0; first < seen.size();) {
    std::size_t end = first;
    while (end < seen.size() && seen[end].slot == seen[first].slot) ++end;
    const std::size_t slot = seen[first].slot;
    // A run from 4 to 8 picks index 6, the third of four. Slot 20 unpacks to bin 2 of point 3,
    // since 3 * 6 + 2 = 20.
    bins[slot % kBins][slot / kBins] = seen[first + (end - first) / 2].offset;
    first = end;
  }
  return bins;
}

}  // namespace detail
}  // namespace varnell_core::track::pack::build

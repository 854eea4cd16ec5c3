/*
 * Matches a driven path to a learned track and a pack layout, takes a centre line from one of them
 * or from a world circuit, and moves its points sideways along their normals to draw edges, walls
 * and run-off. track_map_edges runs the steps, and their order matters: the centre line must be
 * final before normals, grid and offsets are made, because these are all indexed by centre point.
 * Lateral offsets are signed metres along the normal, so the sign tells the side. The JSON
 * functions at the end only convert a finished map.
 */
#include "track/map/track_map.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <span>
#include <utility>

#include "json/json.h"
#include "track/geometry/surface_grid.h"
#include "track/learning/identification.h"
#include "track/pack/pack_geometry.h"
#include "track/pack/pack_match.h"
#include "track/world/world_fit.h"
#include "util/words.h"

namespace varnell_core::track::map {
namespace {

using geometry::TrackRecord;

// Serves both as the least number of points for a map and as the floor below which trimming a
// learned loop stops.
constexpr std::size_t kMinCentrePoints = 10;
constexpr double kLearnedClosedGapM = 40.0;  // ends nearer than this make a loop
constexpr double kTrailingDropM = 3.0;       // trailing points this near the start go
constexpr double kLearnedSpacingM = 3.0;
constexpr double kDefaultHalfWidthM = 6.0;  // edges of a road of typical width
constexpr double kMaxSurfaceOffsetM = 12.0;
constexpr double kSurfaceMarginM = 0.75;  // half a surface cell beyond its centre
// Sizes only the walk over grid cells; the limit on the distance itself is kSurfaceNearestM.
constexpr double kSurfaceSearchM = 15.0;
constexpr double kSurfaceNearestM = 12.0;

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.z - a.z); }

// The line that offsets are indexed by. When closed is set, the run, window and normal helpers
// treat the first point as following the last.
struct CentreLine {
  std::vector<Point> points;
  bool closed = false;
};

// The learned track the path matches most closely; the earlier on a tie. Distances are
// measured again only when a second track matches (each costs a few hundred thousand
// segment checks on a 5,000-point path).
const TrackRecord* matching_learned_track(const library::TrackLibrary& library,
                                          const geometry::TrackLine& path) {
  // The result points into the library's tracks, so it must not outlive them.
  const TrackRecord* best = nullptr;
  std::optional<double> best_distance;
  for (const TrackRecord& track : library.tracks()) {
    if (!learning::lap_matches_track(track, path)) continue;
    if (best == nullptr) {
      best = &track;
      continue;
    }
    if (!best_distance) best_distance = learning::track_line_distance(path, *best);
    const double d = learning::track_line_distance(path, track);
    // A total order also ranks NaN, a positive one above infinity, so a measurable distance can
    // replace it; a plain less-than would be false both ways. Equal distances keep the earlier
    // track.
    if (std::strong_order(d, *best_distance) < 0) {
      best = &track;
      best_distance = d;
    }
  }
  return best;
}

// The learned track's linked layout, else the layout the path matches.
const pack::LoadedPackTrack* matching_pack_track(const library::TrackLibrary& library,
                                                 const TrackRecord* learned,
                                                 const geometry::TrackLine& path) {
  const auto& loaded = library.pack();
  if (!loaded) return nullptr;
  if (learned != nullptr && learned->catalogId) {
    for (const auto& track : loaded->tracks)
      if (track.id == *learned->catalogId) return &track;
  }
  // Also reached when the learned track names a layout that the loaded pack does not hold.
  const auto match = pack::match_track_to_pack(*loaded, path);
  return match ? match->track : nullptr;
}

CentreLine pack_centre(const pack::LoadedPackTrack& track) {
  CentreLine c{track.line.points, track.closed};
  // Left in, the copy would put a zero-length step where the ring wraps from last to first.
  if (c.closed && c.points.size() > 1) c.points.pop_back();  // the closing copy
  return c;
}

CentreLine learned_centre(const TrackRecord& track) {
  std::vector<Point> points = track.points;
  bool closed = false;
  if (points.size() > kMinCentrePoints &&
      distance(points.front(), points.back()) < kLearnedClosedGapM) {
    closed = true;
    // Removes the overlap of a lap that ran on past its start. If the last points lie 7, 2.5 and 1
    // m from the first, two are dropped and the one at 7 m stays as the end of the loop.
    while (points.size() > kMinCentrePoints &&
           distance(points.back(), points.front()) < kTrailingDropM)
      points.pop_back();
  }
  return {geometry::resample_line_by_spacing(points, kLearnedSpacingM, closed), closed};
}

// Signed distances from the centre line along the normal, one per centre point. left_sign is the
// sign the left side has; the right side has the opposite one.
struct Offsets {
  std::vector<double> left, right;
  double left_sign = -1;
};

// Measured widths, unknown ones replaced by a typical half width on their side.
Offsets pack_offsets(const pack::LoadedPackTrack& track) {
  std::size_t finite = 0;
  std::size_t negative = 0;
  for (const double w : track.left) {
    if (!std::isfinite(w)) continue;
    ++finite;
    if (w < 0) ++negative;
  }
  Offsets o;
  // The majority of the known left widths decides the sign. With 10 known and 4 negative, 8 < 10
  // gives +1; with 5 negative, or none known at all, the test fails and the sign is -1. It must be
  // settled before the loops below, whose default widths use it: for -1 they fill in -6 on the
  // left and +6 on the right.
  o.left_sign = 2 * negative < finite ? 1.0 : -1.0;
  for (const double w : track.left)
    o.left.push_back(std::isfinite(w) ? w : kDefaultHalfWidthM * o.left_sign);
  for (const double w : track.right)
    o.right.push_back(std::isfinite(w) ? w : -kDefaultHalfWidthM * o.left_sign);
  return o;
}

// Edges widened to the driving-surface cells the learned laps touched, at least the typical
// half width and at most 12 m from the centre line.
Offsets surface_offsets(const CentreLine& centre, std::span<const Point> normals,
                        const pack::PointGrid& grid, const geometry::SurfaceGrid& surface) {
  const std::size_t n = centre.points.size();
  const double nan = std::nan("");
  // NaN marks a centre point that no surface cell has been assigned to yet.
  std::vector<double> left(n, nan);
  std::vector<double> right(n, nan);
  // With 20 m cells, 15 m rounds up to one cell each way, which still reaches every point within
  // the 12 m limit tested below.
  const auto radius = static_cast<std::int64_t>(std::ceil(kSurfaceSearchM / grid.cell_size));
  // Each cell widens only the centre point nearest to it. As only the outermost value is kept, the
  // result does not depend on the order of the cells.
  for (const auto& [key, flags] : surface.cells) {
    if ((flags & (geometry::kSurfaceTarmac | geometry::kSurfaceKerb)) == 0) continue;
    const Point c = surface_cell_centre(key);
    const Nearest nearest = nearest_grid_point(grid, centre.points, c, radius);
    // Written as a negation so that a NaN distance is rejected too, along with the infinite one
    // that means no point was found.
    if (!(nearest.distance <= kSurfaceNearestM)) continue;
    const std::size_t u = nearest.index;
    const Point p = centre.points[u];
    // Projecting the cell's offset onto the normal gives its signed distance from the centre line:
    // negative is left, zero or more counts as right.
    const double d = (c.x - p.x) * normals[u].x + (c.z - p.z) * normals[u].z;
    if (d < 0) {
      // NaN is tested first because std::min would hand it back and the point would stay unknown.
      // A cell at -7.5 gives -8.25, and a later one at -6 leaves that unchanged; a cell at -11.8
      // gives -12.55, which is cut to -12.
      const double v =
          std::isnan(left[u]) ? d - kSurfaceMarginM : std::min(left[u], d - kSurfaceMarginM);
      left[u] = std::max(-kMaxSurfaceOffsetM, v);
    } else {
      const double v =
          std::isnan(right[u]) ? d + kSurfaceMarginM : std::max(right[u], d + kSurfaceMarginM);
      right[u] = std::min(kMaxSurfaceOffsetM, v);
    }
  }
  Offsets o;
  // Points without cells of their own take the outermost value of their neighbours up to two
  // points away. Left offsets are negative, so outermost means smallest there and largest on the
  // right.
  o.left = window_extreme(left, centre.closed, Extreme::Smallest);
  o.right = window_extreme(right, centre.closed, Extreme::Largest);
  // Covers both unknown and too narrow values: NaN and -5.2 become -6, while -8.25 stays.
  for (double& v : o.left)
    if (!(std::isfinite(v) && v < -kDefaultHalfWidthM)) v = -kDefaultHalfWidthM;
  for (double& v : o.right)
    if (!(std::isfinite(v) && v > kDefaultHalfWidthM)) v = kDefaultHalfWidthM;
  o.left_sign = -1;
  return o;
}

// Both sides use the same normal; a negative offset simply goes the other way.
Point along_normal(const CentreLine& c, std::span<const Point> normals, std::size_t i,
                   double offset) {
  return {c.points[i].x + normals[i].x * offset, c.points[i].z + normals[i].z * offset};
}

std::vector<MapPoint> edge_line(const CentreLine& c, std::span<const Point> normals,
                                std::span<const double> offsets) {
  // The shortest input sets the length, so no array is read past its end.
  const std::size_t n = std::min({normals.size(), c.points.size(), offsets.size()});
  std::vector<MapPoint> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(round_point(along_normal(c, normals, i, offsets[i])));
  return out;
}

void add_walls(TrackMap& map, const CentreLine& c, std::span<const Point> normals,
               std::span<const double> wall) {
  // A wall value belongs to the centre point with the same index, so a list of another length
  // cannot be placed and is left out.
  if (wall.size() != c.points.size()) return;
  // An unknown stretch splits the wall into separate lines, while on a closed track a wall across
  // the start stays one line.
  for (const auto& run : split_finite_runs(wall, c.closed)) {
    std::vector<MapPoint> line;
    line.reserve(run.size());
    for (const std::size_t v : run)
      line.push_back(round_point(along_normal(c, normals, v, wall[v])));
    map.walls.push_back(std::move(line));
  }
}

void add_runoff(TrackMap& map, const CentreLine& c, std::span<const Point> normals,
                std::span<const double> runoff, std::span<const double> edge) {
  const std::size_t n = c.points.size();
  if (runoff.size() != n || edge.size() != n) return;
  // Runs are taken from the run-off values alone, so the edge values must be finite wherever
  // run-off is known; pack_offsets ensures this by filling unknown widths.
  for (const auto& run : split_finite_runs(runoff, c.closed)) {
    std::vector<MapPoint> polygon;
    polygon.reserve(2 * run.size());
    for (const std::size_t v : run)
      polygon.push_back(round_point(along_normal(c, normals, v, edge[v])));
    // Going back in reverse keeps the outline from crossing itself: run 4,5,6 gives edge 4,5,6 and
    // then run-off 6,5,4.
    for (auto v = run.rbegin(); v != run.rend(); ++v)
      polygon.push_back(round_point(along_normal(c, normals, *v, runoff[*v])));
    map.runoff.push_back(std::move(polygon));
  }
}

std::vector<SurfaceMark> surface_marks(const geometry::SurfaceGrid& surface, const CentreLine& c,
                                       const pack::PointGrid& grid) {
  const auto points = geometry::surface_points(surface);
  std::vector<SurfaceMark> marks;
  // The 30 m test uses the unrounded positions; rounding comes after it. The grid must index the
  // points of this same centre line.
  for (const auto& p : marks_near_line(points, c.points, grid)) {
    const MapPoint at = round_point({p.x, p.z});
    marks.push_back({at.x, at.z, static_cast<float>(p.flag)});
  }
  return marks;
}

json::Value coordinate(float v) { return json::number(json::f32_value(v)); }

json::Value points_json(const std::vector<MapPoint>& points) {
  // Starting from an array makes an empty list come out as [] and not as null.
  json::Value out = json::Value::array();
  for (const MapPoint& p : points)
    out.push_back(json::Value::array({coordinate(p.x), coordinate(p.z)}));
  return out;
}

json::Value lines_json(const std::vector<std::vector<MapPoint>>& lines) {
  json::Value out = json::Value::array();
  for (const auto& line : lines) out.push_back(points_json(line));
  return out;
}

json::Value optional_text(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

}  // namespace

std::string_view map_quality_text(MapQuality quality) {
  switch (quality) {
    case MapQuality::Surveyed: return "surveyed";
    case MapQuality::Reference: return "reference";
    case MapQuality::Approximate: return "approximate";
    // Shares the final return, which also gives a text to a value outside the enum.
    case MapQuality::Learned: break;
  }
  return "learned";
}

std::optional<TrackMap> track_map_edges(const library::TrackLibrary& library,
                                        const geometry::TrackLine& path,
                                        const world::WorldPack* world, model::GameId game) {
  // The learned track is looked up first because its link can name the layout directly.
  const TrackRecord* learned = matching_learned_track(library, path);
  const pack::LoadedPackTrack* layout = matching_pack_track(library, learned, path);
  // Past this point a missing layout means that learned is set, which the branches without a
  // layout rely on when they dereference it.
  if (layout == nullptr && learned == nullptr) return std::nullopt;
  CentreLine centre = layout != nullptr ? pack_centre(*layout) : learned_centre(*learned);
  if (centre.points.size() < kMinCentrePoints) return std::nullopt;
  // Implies that layout is set, so the code under this flag dereferences it without a further
  // test.
  const bool measured = layout != nullptr && layout->hasEdges;

  // Without a learned track the grid is empty, and surface_offsets then answers 6 m on both sides
  // throughout.
  const geometry::SurfaceGrid surface = learned != nullptr
                                            ? geometry::decode_surface_grid(learned->surface)
                                            : geometry::SurfaceGrid{};

  std::optional<world::WorldTrackGeometry> circuit;
  // A circuit is tried only where no measured edges exist, and it needs a closed line to compare
  // with.
  if (world != nullptr && !measured && centre.closed) {
    circuit = world::world_track_map(*world, centre.points);
    // The circuit's centre replaces the line here, before normals, grid and offsets are computed,
    // so that they all refer to the new points.
    if (circuit) centre = {circuit->center, true};
  }

  const auto normals = pack::line_normals(centre.points, centre.closed);
  const pack::PointGrid grid = pack::build_point_grid(centre.points);
  const Offsets offsets =
      measured ? pack_offsets(*layout) : surface_offsets(centre, normals, grid, surface);

  TrackMap map;
  if (game != model::GameId::Fh) {
    // left_sign is passed along because measured pack widths may have either sign on the left.
    const boards::BoardLine board_line{centre.points, centre.closed, normals,
                                       offsets.left,  offsets.right, offsets.left_sign};
    map.boards = boards::place_braking_boards(
        layout != nullptr ? std::optional<std::string_view>(layout->id) : std::nullopt, board_line);
  }

  // A circuit brings its own edges; the computed offsets then serve only the braking boards.
  if (circuit) {
    map.left = round_points(circuit->left);
    map.right = round_points(circuit->right);
  } else {
    map.left = edge_line(centre, normals, offsets.left);
    map.right = edge_line(centre, normals, offsets.right);
  }

  if (measured) {
    add_walls(map, centre, normals, layout->wallLeft);
    add_walls(map, centre, normals, layout->wallRight);
    // The inner side of each polygon is the drawn edge with its filled-in widths, so run-off also
    // meets the edge where the width was unknown.
    add_runoff(map, centre, normals, layout->runoffLeft, offsets.left);
    add_runoff(map, centre, normals, layout->runoffRight, offsets.right);
  }
  if (layout != nullptr) map.labels = layout->labels;
  map.marks = surface_marks(surface, centre, grid);

  // A real learned name wins over the layout's; an empty one or the unknown-track placeholder
  // gives way to it.
  const bool named =
      learned != nullptr && !learned->name.empty() && learned->name != geometry::kUnknownTrackName;
  if (named) {
    map.name = learned->name;
    map.layout = learned->layout;
  } else if (layout != nullptr) {
    map.name = layout->name;
    map.layout = layout->layout;
  } else if (circuit && circuit->track != nullptr && learned->name == geometry::kUnknownTrackName) {
    // No layout matched here, so map.layout stays empty.
    map.name = circuit->track->name;
  } else {
    map.name = learned->name;
    map.layout = learned->layout;
  }

  if (layout != nullptr) map.id = layout->id;
  if (game != model::GameId::Fh) {
    if (layout != nullptr) {
      map.key = layout->id;
    } else if (const auto own = util::trim_white_space(learned->gameTrack); !own.empty()) {
      // The game prefix keeps equal track names of different games apart. A name that is blank
      // after trimming leaves the map without a key.
      map.key = std::string(model::game_id_str(game)) + ":" + std::string(own);
    }
  }

  // Tested first because a circuit may also stand in for a matched layout without measured edges;
  // such a map keeps the layout's id and labels but is rated by its outline.
  if (circuit) {
    map.quality = MapQuality::Reference;
  } else if (layout != nullptr) {
    map.quality = measured ? MapQuality::Surveyed : MapQuality::Approximate;
  } else {
    map.quality = MapQuality::Learned;
  }
  map.closed = centre.closed;
  map.surfaceLaps = learned != nullptr ? learned->surfaceLaps : 0;
  return map;
}

json::Value labels_to_json(const std::vector<pack::PackLabel>& labels) {
  json::Value out = json::Value::array();
  for (const auto& label : labels)
    out.push_back({{"name", label.name}, {"x", coordinate(label.x)}, {"z", coordinate(label.z)}});
  return out;
}

json::Value track_map_to_json(const TrackMap& map) {
  // A mark is written as the triple [x, z, kind], so readers depend on the order of the values.
  json::Value marks = json::Value::array();
  for (const auto& m : map.marks)
    marks.push_back(json::Value::array({coordinate(m.x), coordinate(m.z), coordinate(m.kind)}));
  json::Value out = json::Value::object();
  // A missing id or key is written as null, so both members are present in every answer.
  out["id"] = optional_text(map.id);
  out["key"] = optional_text(map.key);
  out["name"] = map.name;
  out["layout"] = map.layout;
  out["quality"] = map_quality_text(map.quality);
  out["closed"] = map.closed;
  out["left"] = points_json(map.left);
  out["right"] = points_json(map.right);
  out["walls"] = lines_json(map.walls);
  out["runoff"] = lines_json(map.runoff);
  out["labels"] = labels_to_json(map.labels);
  out["boards"] = boards::board_marks_to_json(map.boards);
  out["marks"] = std::move(marks);
  out["markSize"] = json::f32_value(map.markSize);
  out["surfaceLaps"] = map.surfaceLaps;
  return out;
}

}  // namespace varnell_core::track::map

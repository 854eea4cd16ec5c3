/*
 * Assembles a track pack from dataset documents and already installed centre lines. It first reads
 * the signature outlines and works out which forward layout each reversed one belongs to, then
 * walks the configurations. Reversed ones become bare references, while the others get a finished
 * centre line and, if their bundle was supplied, labels and possibly edges. Edges are fitted on
 * that same finished line, so edge lists and centre points share their indices. Unusable entries
 * are skipped without stopping the rest.
 */
#include "track/pack/build/pack_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "track/pack/build/center_line.h"
#include "track/pack/build/dataset_fields.h"
#include "track/pack/build/edge_fitting.h"
#include "util/words.h"

namespace varnell_core::track::pack::build {
namespace {

constexpr std::string_view kReverseSuffix = " (Reverse)";
// Applied both to the outlines as read and to the finished centre line.
constexpr std::size_t kMinPoints = 10;
constexpr double kMinCoverage = 0.5;  // edges are kept only above this share of the line
// Far beyond any real layout (the longest is about 25 km). A longer line in the dataset is a
// fault, and resampling it at 1 m could claim unbounded memory.
constexpr double kMaxLineLengthM = 100'000;

// A missing member or a value of another type, such as the text "true" or the number 1, counts as
// false.
bool is_true(const json::Value& object, std::string_view key) {
  const json::Value* v = member(object, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// An object's numeric `x` and `z`.
std::optional<Point> xz_of(const json::Value* object) {
  // Accepting null lets callers pass the result of a member lookup straight in.
  if (object == nullptr) return std::nullopt;
  const json::Value* x = member(*object, "x");
  const json::Value* z = member(*object, "z");
  if (x == nullptr || z == nullptr) return std::nullopt;
  const auto vx = json::number_of(*x);
  const auto vz = json::number_of(*z);
  if (!vx || !vz) return std::nullopt;
  return Point{*vx, *vz};
}

// The official name without any trailing " (Reverse)", trimmed.
std::string base_name(std::string_view name) {
  while (name.ends_with(kReverseSuffix)) name.remove_suffix(kReverseSuffix.size());
  return std::string(util::trim_white_space(name));
}

// Keeps one entry per centre point, with 0 standing for unknown. That cannot be confused with a
// fitted offset, because cleaning keeps those at least 0.5 m from the line.
std::vector<float> rounded(const std::vector<double>& values) {
  std::vector<float> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(std::isfinite(v) ? round_to_decimetre(v) : 0.0f);
  return out;
}

// A run-off or wall list that holds no boundary at all is left out of the document.
std::vector<float> rounded_band(const std::vector<double>& values) {
  auto out = rounded(values);
  if (std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) out.clear();
  return out;
}

void add_label(PackTrack& track, const json::Value& element, Point at) {
  track.labels.push_back({std::string(util::trim_white_space(text_of(element, "name"))),
                          round_to_decimetre(at.x), round_to_decimetre(at.z)});
}

// Corner apexes first, then section midpoints; entries without a name or a position skipped.
void add_labels(PackTrack& track, const json::Value& bundle) {
  if (const auto* corners = array_of(bundle, "corners")) {
    for (const json::Value& c : *corners) {
      if (util::trim_white_space(text_of(c, "name")).empty()) continue;
      if (const auto apex = xz_of(member(c, "apex"))) add_label(track, c, *apex);
    }
  }
  if (const auto* sections = array_of(bundle, "sections")) {
    for (const json::Value& s : *sections) {
      if (util::trim_white_space(text_of(s, "name")).empty()) continue;
      const auto start = xz_of(member(s, "start"));
      const auto end = xz_of(member(s, "end"));
      // The midpoint of the straight line between both ends: (0, 10) and (40, 30) give (20, 20).
      // On a curved section it need not lie on the track.
      if (start && end) add_label(track, s, {(start->x + end->x) * 0.5, (start->z + end->z) * 0.5});
    }
  }
}

void add_survey(PackTrack& track, const CenterLine& line, const json::Value& bundle) {
  const auto profiles = fit_track_edges(line.points, line.closed, read_edge_samples(bundle));
  // Exactly half is not enough: 500 covered points of 1000 leave the track without edges, bands or
  // survey stamp. The stamp is set in this branch so that it describes edges the track really
  // carries.
  if (profiles.coverage > kMinCoverage) {
    track.left = rounded(profiles.left);
    track.right = rounded(profiles.right);
    track.runoffLeft = rounded_band(profiles.runoffLeft);
    track.runoffRight = rounded_band(profiles.runoffRight);
    track.wallLeft = rounded_band(profiles.wallLeft);
    track.wallRight = rounded_band(profiles.wallRight);
    if (const json::Value* meta = member(bundle, "meta"))
      track.updated = text_of(*meta, "updated_at");
  }
  // Labels do not depend on the fit, so they are added even when the edges were refused.
  add_labels(track, bundle);
}

// The length of the line through its finite points (the resampling skips the others).
double finite_length(const std::vector<Point>& points) {
  // Fewer than two finite points give 0, which passes the length cap in forward_track.
  double total = 0;
  const Point* last = nullptr;
  for (const Point& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
    if (last != nullptr) total += std::hypot(p.x - last->x, p.z - last->z);
    last = &p;
  }
  return total;
}

// The forward layout's track, or none when it has no usable geometry.
std::optional<PackTrack> forward_track(const json::Value& config, const std::string& id,
                                       const PackBuildInput& input, const PointsById& paths) {
  const auto installed = input.center_lines.find(id);
  const auto path = paths.find(id);
  std::vector<Point> base;
  if (installed != input.center_lines.end()) {
    // An installed line takes precedence over the signature outline, which then serves just to
    // close a gap in it. If close_line_gap returns nothing, the installed line is used as it is.
    base = installed->second;
    if (path != paths.end())
      if (auto closed = close_line_gap(base, path->second)) base = std::move(*closed);
  } else if (path != paths.end()) {
    base = path->second;
  } else {
    return std::nullopt;
  }
  // The negated comparison also refuses a NaN length, and a sum that overflowed to infinity fails
  // it too. This has to come before finish_center_line, as the cap exists to bound the resampling.
  if (!(finite_length(base) <= kMaxLineLengthM)) return std::nullopt;
  const CenterLine line = finish_center_line(std::move(base));
  if (line.points.size() < kMinPoints) return std::nullopt;

  PackTrack track;
  track.id = std::string(kIdPrefix) + id;
  track.name = text_of(config, "official_name");
  track.layout = text_of(config, "layout");
  // Taken from the finished line, the same flag add_survey hands to the edge fit, so both agree on
  // whether the ends join.
  track.closed = line.closed;
  track.center.reserve(line.points.size());
  for (Point p : line.points)
    track.center.push_back({round_to_decimetre(p.x), round_to_decimetre(p.z)});

  if (const json::Value* bundle = member(config, "bundle");
      bundle != nullptr && bundle->is_object()) {
    // Bundles are looked up by the path the index names. When none was handed over, the track is
    // still returned, with its centre line but no edges or labels.
    const auto file = input.bundles.find(text_of(*bundle, "file"));
    if (file != input.bundles.end() && file->second != nullptr)
      add_survey(track, line, *file->second);
  }
  return track;
}

}  // namespace

PointsById read_signature_paths(const json::Value& signatures) {
  PointsById out;
  const auto* list = array_of(signatures, "signatures");
  if (list == nullptr) return out;
  for (const json::Value& s : *list) {
    if (!s.is_object()) continue;
    std::vector<Point> points;
    if (const auto* path = array_of(s, "path")) {
      for (const json::Value& p : *path) {
        if (!p.is_array() || p.size() < 2) continue;
        const auto x = json::number_of(p[0]);
        const auto z = json::number_of(p[1]);
        if (x && z) points.push_back({*x, *z});
      }
    }
    // The minimum applies to the points that survived: 12 entries with 3 malformed ones leave 9,
    // and the outline is dropped. A short outline is not stored, so it does not replace an earlier
    // good one with the same id.
    if (points.size() >= kMinPoints)
      out.insert_or_assign(text_of(s, "official_id"), std::move(points));
  }
  return out;
}

TrackPack build_track_pack(const PackBuildInput& input, std::string_view built) {
  const PointsById paths = read_signature_paths(input.signatures);

  // Reversed layout id -> forward layout id; the signatures' word comes first.
  std::unordered_map<std::string, std::string> reverse_of;
  // If several signatures name the same reversed id, the last one wins.
  if (const auto* list = array_of(input.signatures, "signatures")) {
    for (const json::Value& s : *list) {
      const json::Value* reverse = member(s, "reverse");
      if (reverse != nullptr && reverse->is_object())
        reverse_of.insert_or_assign(text_of(*reverse, "official_id"), text_of(s, "official_id"));
    }
  }

  // Gives `configs` something lasting to refer to when the index has no such array, and avoids
  // copying the array when it has one.
  static const json::Value::array_t kNone;
  const auto* found = array_of(input.index, "configurations");
  const auto& configs = found != nullptr ? *found : kNone;

  // Filled completely before the next loop, because a reversed layout may be listed ahead of its
  // forward one.
  std::unordered_map<std::string, std::string> names;
  for (const json::Value& c : configs)
    names.insert_or_assign(text_of(c, "official_name"), text_of(c, "official_id"));
  for (const json::Value& c : configs) {
    if (!c.is_object() || !is_true(c, "reverse")) continue;
    const std::string id = text_of(c, "official_id");
    // A link from the signatures is kept; the name is a fallback. For example, "X (Reverse)" looks
    // up the configuration called "X".
    if (reverse_of.contains(id)) continue;
    const auto forward = names.find(base_name(text_of(c, "official_name")));
    if (forward != names.end()) reverse_of.emplace(id, forward->second);
  }

  TrackPack pack;
  pack.game = "gt7";
  pack.built = std::string(built);
  for (const json::Value& c : configs) {
    const json::Value* id_value = member(c, "official_id");
    // The id keys the outlines, installed lines and reverse links, so an entry without a non-empty
    // text id cannot be placed.
    if (id_value == nullptr || !id_value->is_string() ||
        id_value->get_ref<const std::string&>().empty())
      continue;
    const std::string& id = id_value->get_ref<const std::string&>();
    if (is_true(c, "reverse")) {
      const auto forward = reverse_of.find(id);
      // Without a known forward layout there is nothing to refer to, so the entry is left out.
      if (forward == reverse_of.end()) continue;
      PackTrack track;
      track.id = std::string(kIdPrefix) + id;
      track.name = text_of(c, "official_name");
      track.layout = text_of(c, "layout");
      // A reversed track carries no geometry of its own, just the prefixed id of its forward
      // layout.
      track.reverseOf = std::string(kIdPrefix) + forward->second;
      pack.tracks.push_back(std::move(track));
    } else if (auto track = forward_track(c, id, input, paths)) {
      pack.tracks.push_back(std::move(*track));
    }
  }
  // Layouts with equal names keep their order from the index, so the same input gives the same
  // order. The comparison is by byte, which puts capital letters before small ones.
  std::stable_sort(pack.tracks.begin(), pack.tracks.end(),
                   [](const PackTrack& a, const PackTrack& b) { return a.name < b.name; });
  return pack;
}

}  // namespace varnell_core::track::pack::build

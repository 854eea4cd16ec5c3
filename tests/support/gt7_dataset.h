#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "track/geometry/track_line.h"
#include "track/pack/build/pack_builder.h"

// A synthetic GT7 track dataset in the public dataset's own shape (index, signatures,
// bundle files), made from parametric loops, for the pack builder, the needs check and the
// refresh. Every key those read is written: configurations with `official_id`,
// `official_name`, `layout`, `reverse` and `bundle` {`file`, `updated_at`}; signatures with
// `official_id`, `path` and `reverse` {`official_id`}; bundle files with `meta`
// {`updated_at`}, `corners`, `sections` and `edges` of every kind, `side` "L"/"R" and
// `hx`/`hz`.
namespace varnell_test::dataset {

using varnell_core::json::Value;
using varnell_core::track::geometry::Point;

// One forward layout, a loop r(a) = radius (1 + wobble sin 3a) around (cx, cz), driven
// counter-clockwise (a growing). The left edge lies at -left_m along the line's normal
// (-dz, dx) / |d|, the right edge at +right_m (the sides of the built-in data).
struct Circuit {
  std::string id;  // official id
  std::string name;
  std::string layout = "Full Course";
  double radius = 300;  // m
  double wobble = 0.15;
  double cx = 0;
  double cz = 0;
  double left_m = 6;
  double right_m = 7;
  double runoff_m = 0;       // run-off limit this far beyond each edge (0: none observed)
  double wall_m = 0;         // wall this far beyond each edge (0: none observed)
  double sample_step_m = 4;  // spacing of the edge observations along the line
  std::string updated_at = "2026-09-15T22:22:00.642013+00:00";
  bool bundle = true;      // the index names a bundle file "tracks/<id>.json"
  std::string reverse_id;  // official id of the reversed configuration, "" for none
  // The reversed configuration is named by the signature's `reverse` (else only by its name).
  bool reverse_in_signature = true;
  std::size_t path_points = 400;  // points of the signature outline
};

// A circuit with the defaults above, named and placed.
inline Circuit circuit(std::string id, std::string name, double cx = 0) {
  Circuit c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.cx = cx;
  return c;
}

inline double loop_radius(const Circuit& c, double a) {
  return c.radius * (1 + c.wobble * std::sin(3 * a));
}

inline Point loop_point(const Circuit& c, double a) {
  const double r = loop_radius(c, a);
  return {c.cx + r * std::cos(a), c.cz + r * std::sin(a)};
}

// The unit direction of travel at angle a.
inline Point loop_tangent(const Circuit& c, double a) {
  const double r = loop_radius(c, a);
  const double dr = c.radius * c.wobble * 3 * std::cos(3 * a);
  const double dx = dr * std::cos(a) - r * std::sin(a);
  const double dz = dr * std::sin(a) + r * std::cos(a);
  const double l = std::hypot(dx, dz);
  return {dx / l, dz / l};
}

// n points of the loop from angle 0, without the closing point.
inline std::vector<Point> loop_points(const Circuit& c, std::size_t n) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(
        loop_point(c, 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n)));
  return out;
}

inline double loop_length(const Circuit& c) {
  const auto p = loop_points(c, 4000);
  double total = 0;
  for (std::size_t i = 0; i < p.size(); ++i)
    total += std::hypot(p[(i + 1) % p.size()].x - p[i].x, p[(i + 1) % p.size()].z - p[i].z);
  return total;
}

inline std::string bundle_path(const Circuit& c) { return "tracks/" + c.id + ".json"; }
inline std::string reverse_name(const Circuit& c) { return c.name + " (Reverse)"; }

inline Value xz(Point p) { return Value{{"x", p.x}, {"z", p.z}}; }

inline Value edge_entry(const char* kind, bool left, Point at, Point heading) {
  return Value{{"kind", kind},    {"side", left ? "L" : "R"}, {"x", at.x},        {"z", at.z},
               {"hx", heading.x}, {"hz", heading.z},          {"confidence", 0.9}};
}

// The bundle file: observations every sample_step_m on both sides (the edge kinds "edge",
// "auto" and "straddle" in turn), run-off and walls where the circuit has them, two named
// corners and one section.
inline Value bundle_file(const Circuit& c) {
  Value edges = Value::array();
  const double length = loop_length(c);
  const auto count = static_cast<std::size_t>(length / c.sample_step_m);
  const char* edge_kinds[] = {"edge", "auto", "straddle"};
  for (std::size_t i = 0; i < count; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
    const Point p = loop_point(c, a);
    const Point t = loop_tangent(c, a);
    const Point n{-t.z, t.x};
    auto at = [&](double offset) { return Point{p.x + offset * n.x, p.z + offset * n.z}; };
    edges.push_back(edge_entry(edge_kinds[i % 3], true, at(-c.left_m), t));
    edges.push_back(edge_entry(edge_kinds[(i + 1) % 3], false, at(c.right_m), t));
    if (c.runoff_m > 0) {
      edges.push_back(edge_entry("runoff", true, at(-c.left_m - c.runoff_m), t));
      edges.push_back(edge_entry("runoff", false, at(c.right_m + c.runoff_m), t));
    }
    if (c.wall_m > 0) {
      edges.push_back(edge_entry("wall", true, at(-c.left_m - c.wall_m), t));
      edges.push_back(edge_entry("wall", false, at(c.right_m + c.wall_m), t));
    }
  }
  const double pi = std::numbers::pi;
  return Value{
      {"meta", {{"updated_at", c.updated_at}, {"source", "synthetic"}}},
      {"corners", Value::array({Value{{"name", " Turn 1 "}, {"apex", xz(loop_point(c, pi / 2))}},
                                Value{{"name", "Hairpin"}, {"apex", xz(loop_point(c, pi))}}})},
      {"sections", Value::array({Value{{"name", "Back Straight"},
                                       {"start", xz(loop_point(c, 1.2 * pi))},
                                       {"end", xz(loop_point(c, 1.4 * pi))}}})},
      {"edges", std::move(edges)},
  };
}

inline Value configuration(const std::string& id, const std::string& name,
                           const std::string& layout, bool reverse, const std::string& file,
                           const std::string& updated_at) {
  Value c{{"official_id", id}, {"official_name", name}, {"layout", layout}, {"reverse", reverse}};
  if (!file.empty()) c["bundle"] = Value{{"file", file}, {"updated_at", updated_at}};
  return c;
}

struct Dataset {
  Value index;       // {"configurations": [...]}
  Value signatures;  // {"signatures": [...]}
  Value bundles;     // {"tracks/<id>.json": bundle file, ...}, the surveyed circuits only
};

// Every circuit's forward configuration (and its reversed one) in the index, its outline in
// the signatures and, when it has a bundle, its bundle file.
inline Dataset make_dataset(const std::vector<Circuit>& circuits) {
  Dataset d{Value{{"configurations", Value::array()}}, Value{{"signatures", Value::array()}},
            Value::object()};
  for (const Circuit& c : circuits) {
    const std::string file = c.bundle ? bundle_path(c) : std::string();
    d.index["configurations"].push_back(
        configuration(c.id, c.name, c.layout, false, file, c.updated_at));
    Value path = Value::array();
    for (Point p : loop_points(c, c.path_points)) path.push_back(Value::array({p.x, p.z, 0.0}));
    Value signature{{"official_id", c.id}, {"path", std::move(path)}};
    if (!c.reverse_id.empty()) {
      d.index["configurations"].push_back(
          configuration(c.reverse_id, reverse_name(c), c.layout, true, file, c.updated_at));
      if (c.reverse_in_signature) signature["reverse"] = Value{{"official_id", c.reverse_id}};
    }
    d.signatures["signatures"].push_back(std::move(signature));
    if (c.bundle) d.bundles[bundle_path(c)] = bundle_file(c);
  }
  return d;
}

// The bundle files as the refresh hands them to the builder: views into `bundles`.
inline varnell_core::track::pack::build::BundleMap bundle_views(const Value& bundles) {
  varnell_core::track::pack::build::BundleMap out;
  for (auto it = bundles.begin(); it != bundles.end(); ++it) out.emplace(it.key(), &*it);
  return out;
}

}  // namespace varnell_test::dataset

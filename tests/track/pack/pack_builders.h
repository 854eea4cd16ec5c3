#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "track/pack/pack_document.h"

// Small packs built in code: loops and lines of known length for loading and matching.
namespace varnell_test::pack {

namespace pk = varnell_core::track::pack;

// n points on a circle of `radius` m around (cx, cz), counter-clockwise from angle `start`
// (rad); `wiggle` m alternately added to and taken from the radius (adds length, not
// distance).
inline std::vector<pk::PackCenterPoint> circle(std::size_t n, double radius, double cx = 0,
                                               double cz = 0, double start = 0, double wiggle = 0) {
  std::vector<pk::PackCenterPoint> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = start + 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double r = radius + (i % 2 == 0 ? wiggle : -wiggle);
    out.push_back(
        {static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cz + r * std::sin(a))});
  }
  return out;
}

inline pk::PackTrack loop_track(std::string id, std::size_t n, double radius = 100) {
  pk::PackTrack t;
  t.id = std::move(id);
  t.name = "Loop " + t.id;
  t.layout = "Full Course";
  t.closed = true;
  t.center = circle(n, radius);
  return t;
}

// Edges at -5 m and +5 m at every centre point, surveyed at `updated`.
inline pk::PackTrack with_edges(pk::PackTrack t, std::string updated) {
  t.left.assign(t.center.size(), -5.0f);
  t.right.assign(t.center.size(), 5.0f);
  t.updated = std::move(updated);
  return t;
}

inline pk::PackTrack reverse_of(std::string id, std::string forward) {
  pk::PackTrack t;
  t.id = std::move(id);
  t.name = "Reverse " + forward;
  t.reverseOf = std::move(forward);
  return t;
}

inline pk::TrackPack pack_of(std::vector<pk::PackTrack> tracks, std::string game = "gt7",
                             std::string built = "2026-11-01") {
  pk::TrackPack p;
  p.game = std::move(game);
  p.built = std::move(built);
  p.tracks = std::move(tracks);
  return p;
}

}  // namespace varnell_test::pack

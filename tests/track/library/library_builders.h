#pragma once

#include <cmath>
#include <numbers>
#include <string>

#include "track/geometry/track_line.h"
#include "track/geometry/track_record.h"
#include "track/pack/pack_builders.h"

// Learned tracks for library tests: a loop of 60 points round a circle (radius 100 m by
// default, the same circle as varnell_test::pack::loop_track so that it matches).
namespace varnell_test::library {

namespace geo = varnell_core::track::geometry;

inline geo::TrackRecord loop_record(std::string id, std::int64_t created = 1000,
                                    double radius = 100) {
  geo::TrackRecord t;
  t.id = std::move(id);
  t.name = "Unknown Track";
  t.created = created;
  t.sampleCount = 600;
  for (std::size_t i = 0; i <= 60; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / 60;
    t.points.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  t.lengthM = geo::track_line_lengths(t.points).total_length();
  t.fingerprint = {t.lengthM, 2 * radius, 2 * radius, t.points.front()};
  return t;
}

inline std::string file_text(const geo::TrackRecord& t) { return geo::track_to_json(t).value(); }

}  // namespace varnell_test::library

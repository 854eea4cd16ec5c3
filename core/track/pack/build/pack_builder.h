#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/json_fwd.h"
#include "track/geometry/track_line.h"
#include "track/pack/pack_document.h"

// The GT7 pack builder: new pack entries from the public track dataset that the web
// interface downloads (its index, its signature outlines and the bundle files of surveyed
// layouts) and the centre lines of the installed pack. Dataset text is untrusted: every
// irregular piece is skipped, names and labels are copied as text for the interface to
// escape. Pure function of its input, no state, no log; any thread.
namespace varnell_core::track::pack::build {

using geometry::Point;

// Bundle files by the dataset path under which the index names them. The values are not
// owned: they live in the request's parameters for the length of the refresh.
using BundleMap = std::unordered_map<std::string, const json::Value*>;
// Point lists by official id (a pack id without "gt7:"); a loop without its closing copy.
using PointsById = std::unordered_map<std::string, std::vector<Point>>;

struct PackBuildInput {
  const json::Value& index;       // {"configurations": [...]}
  const json::Value& signatures;  // {"signatures": [...]}
  const BundleMap& bundles;
  const PointsById& center_lines;  // the installed pack's forward layouts
};

// The outlines of the signatures document with at least 10 points, by official id (a later
// element replaces an earlier one). A point is an array whose first two elements are numbers.
PointsById read_signature_paths(const json::Value& signatures);

// A "gt7" pack stamped `built`: one track per usable configuration, reversed layouts as
// references to their forward layout, forward layouts with a finished centre line and,
// where a bundle file was handed over and covers more than half the line, fitted edges,
// the survey stamp, and labels from its corners and sections. Sorted by name (bytes,
// stable). A forward layout whose line is longer than 100 km is left out. Never fails.
TrackPack build_track_pack(const PackBuildInput& input, std::string_view built);

}  // namespace varnell_core::track::pack::build

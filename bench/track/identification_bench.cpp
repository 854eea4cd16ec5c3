// One per-frame identification call against 20 learned tracks of 3,000 points each; it runs
// inside one frame's processing on the engine thread (a frame every 16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "track/learning/identification.h"

namespace {

namespace learning = varnell_core::track::learning;
using varnell_core::track::geometry::Point;

constexpr int kTracks = 20;
constexpr int kPoints = 3000;

// Wavy closed loops of about 3 km, each track 40 m wider than the one before.
std::vector<varnell_core::track::geometry::TrackRecord> learned_tracks() {
  std::vector<varnell_core::track::geometry::TrackRecord> tracks;
  for (int k = 0; k < kTracks; ++k) {
    std::vector<Point> pts;
    for (int i = 0; i < kPoints; ++i) {
      const double a = 2 * std::numbers::pi * i / kPoints;
      const double r = 430 + 40 * k + 120 * std::sin(2 * a + 0.5) + 70 * std::sin(3 * a);
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    tracks.push_back(learning::build_track_from_lap("t" + std::to_string(k), "Unknown Track",
                                                    std::move(pts), kPoints, 0, {}));
  }
  return tracks;
}

// Position off every line: each candidate is projected over its whole line, no early return.
void BM_IdentifyNoMatch(benchmark::State& state) {
  auto candidates = learning::track_candidates(learned_tracks());
  const Point p{5000, 5000};
  for (auto _ : state) {
    auto id = learning::identify_track_by_position(candidates, p, std::nullopt);
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_IdentifyNoMatch)->Unit(benchmark::kMicrosecond);

// Position on the last track's line, moving along it as a car would.
void BM_IdentifyOnLastTrack(benchmark::State& state) {
  const auto tracks = learned_tracks();
  auto candidates = learning::track_candidates(tracks);
  const auto& line = tracks.back().points;
  std::size_t i = 0;
  for (auto _ : state) {
    auto id = learning::identify_track_by_position(candidates, line[i], std::nullopt);
    benchmark::DoNotOptimize(id);
    i = (i + 7) % line.size();
  }
}
BENCHMARK(BM_IdentifyOnLastTrack)->Unit(benchmark::kMicrosecond);

}  // namespace

// World circuits on request: the track map fits every circuit of the set onto the driven
// lap (25 built-in circuits of 460 to 1,400 points), and the first request of a data
// directory decodes the built-in document and reads the stored one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "track/world/world_fit.h"
#include "track/world/world_store.h"

namespace {

namespace world = varnell_core::track::world;
using world::Point;

// A lap of the built-in Monza, rotated and moved into a game plane, one position every 2 m.
std::vector<Point> monza_lap() {
  for (const auto& t : world::builtin_world_tracks()) {
    if (t.id != "rcd:Monza") continue;
    std::vector<Point> points;
    for (const auto& c : t.center) points.push_back({c.x, c.y});
    points.push_back(points.front());
    std::vector<Point> lap;
    const double cs = std::cos(0.8), sn = std::sin(0.8);
    for (const auto& p : varnell_core::track::geometry::resample_line_by_spacing(points, 2, false))
      lap.push_back({p.x * cs - p.z * sn + 500, p.x * sn + p.z * cs - 200});
    return lap;
  }
  return {};
}

void BM_WorldTrackMapBuiltInSet(benchmark::State& state) {
  world::WorldPack set;
  set.tracks = world::builtin_world_tracks();
  const auto lap = monza_lap();
  for (auto _ : state) {
    auto map = world::world_track_map(set, lap);
    benchmark::DoNotOptimize(map);
  }
}
BENCHMARK(BM_WorldTrackMapBuiltInSet)->Unit(benchmark::kMillisecond);

void BM_AlignOneCircuit(benchmark::State& state) {
  const auto& monza = world::builtin_world_tracks();
  const auto lap = monza_lap();
  const world::WorldTrack* track = nullptr;
  for (const auto& t : monza)
    if (t.id == "rcd:Monza") track = &t;
  for (auto _ : state) {
    auto fit = world::align_world_track(*track, lap);
    benchmark::DoNotOptimize(fit);
  }
}
BENCHMARK(BM_AlignOneCircuit)->Unit(benchmark::kMillisecond);

// A cache miss for a directory without a stored document: the built-in circuits copied
// into a new set.
void BM_LoadWorldPackMiss(benchmark::State& state) {
  world::builtin_world_tracks();
  for (auto _ : state) {
    world::clear_world_cache();
    auto set = world::load_world_pack("/nonexistent/varnell-bench");
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_LoadWorldPackMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

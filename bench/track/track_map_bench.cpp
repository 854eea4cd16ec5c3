// The track_map request at full size: a driven path of 5,000 points, a stored GT7 pack of 120
// layouts (84 loops of 2 to 7 km about 3 m apart, 25 of them surveyed, and 36 reversed ones),
// the 25 built-in world circuits and a learned track with a surface grid of about 20,000 cells
// on the driven layout. The driven layout has no measured edges, so the map also tries the
// world circuits of similar length and widens its edges from the surface grid: the costliest
// path. Cold: both caches emptied before each request (the pack is read, inflated, decoded
// and built again); warm: the caches hold the pack and the circuits.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "json/json.h"
#include "track/geometry/surface_grid.h"
#include "track/geometry/track_record.h"
#include "track/gt7_pack_size.h"
#include "track/learning/identification.h"
#include "track/library/track_library.h"
#include "track/pack/pack_document.h"
#include "track/pack/track_pack_cache.h"
#include "track/world/world_store.h"

namespace model = varnell_core::model;

namespace {

namespace pk = varnell_core::track::pack;
namespace geo = varnell_core::track::geometry;
namespace json = varnell_core::json;

using varnell_bench::kGt7PackLoops;
using varnell_bench::kGt7PackReversed;
using varnell_bench::kGt7PackSurveyed;

constexpr int kDriven = 60;  // a layout without edges, about 5.4 km
constexpr std::size_t kPathPoints = 5000;

// Wavy loops, 2 to 7 km round, each around its own centre.
double layout_radius(int k, double a) {
  const double base = 320 + 10 * k;
  return base + 0.1 * base * std::sin(2 * a + 0.5 + k) + 0.05 * base * std::sin(3 * a);
}

geo::Point centre_of(int k) { return {(k % 12) * 2500.0, (k / 12) * 2500.0}; }

geo::Point layout_point(int k, double a) {
  const double r = layout_radius(k, a);
  const geo::Point c = centre_of(k);
  return {c.x + r * std::cos(a), c.z + r * std::sin(a)};
}

int point_count(int k) {
  double length = 0;
  geo::Point prev = layout_point(k, 0);
  for (int i = 1; i <= 2000; ++i) {
    const geo::Point p = layout_point(k, 2 * std::numbers::pi * i / 2000);
    length += std::hypot(p.x - prev.x, p.z - prev.z);
    prev = p;
  }
  return static_cast<int>(length / 3);
}

pk::TrackPack synthetic_pack() {
  pk::TrackPack pack;
  pack.game = "gt7";
  pack.built = "2026-10-07";
  for (int k = 0; k < kGt7PackLoops; ++k) {
    pk::PackTrack t;
    t.id = "gt7:" + std::to_string(100000 + k);
    t.name = "Place " + std::to_string(k);
    t.layout = "Full Course";
    t.closed = true;
    const int n = point_count(k);
    for (int i = 0; i < n; ++i) {
      const geo::Point p = layout_point(k, 2 * std::numbers::pi * i / n);
      t.center.push_back({pk::round_to_decimetre(p.x), pk::round_to_decimetre(p.z)});
    }
    if (k < kGt7PackSurveyed) {
      t.left.assign(t.center.size(), -6.2f);
      t.right.assign(t.center.size(), 6.4f);
      t.runoffLeft.assign(t.center.size(), -14.0f);
      t.wallRight.assign(t.center.size(), 20.0f);
      t.updated = "2026-09-15";
    }
    pack.tracks.push_back(std::move(t));
  }
  for (int k = 0; k < kGt7PackReversed; ++k) {
    pk::PackTrack r;
    r.id = "gt7:" + std::to_string(200000 + k);
    r.name = "Place " + std::to_string(k) + " (Reverse)";
    r.reverseOf = "gt7:" + std::to_string(100000 + k);
    pack.tracks.push_back(std::move(r));
  }
  return pack;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The data directory: the stored pack and one learned track already linked to the driven
// layout (so that no request writes), with tarmac, kerb and grass cells either side.
struct DataDir {
  std::filesystem::path path;

  DataDir() {
    path = std::filesystem::temp_directory_path() /
           ("varnell-map-bench-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto stream = pk::encode_track_pack_gz(synthetic_pack()).value();
    write(pk::track_pack_path(path, "gt7"), std::string(stream.begin(), stream.end()));

    std::vector<geo::Point> points;
    geo::SurfaceGrid grid;
    const int n = point_count(kDriven);
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      const geo::Point p = layout_point(kDriven, a);
      points.push_back(p);
      const geo::Point q = layout_point(kDriven, a + 1e-4);
      const double dx = q.x - p.x, dz = q.z - p.z, len = std::hypot(dx, dz);
      for (double off = -9; off <= 9; off += 1.5) {
        const std::uint8_t flags = std::abs(off) > 7   ? geo::kSurfaceGrass
                                   : std::abs(off) > 5 ? geo::kSurfaceKerb
                                                       : geo::kSurfaceTarmac;
        geo::mark_surface_cell(grid, {p.x - dz / len * off, p.z + dx / len * off}, flags);
      }
    }
    auto track = varnell_core::track::learning::build_track_from_lap(
        "5f0c7a1e-0000-4000-8000-000000000001", "Unknown Track", points, 20000, 1, {});
    track.catalogId = "gt7:" + std::to_string(100000 + kDriven);
    track.surface = geo::compact_surface_grid(grid);
    track.surfaceLaps = 5;
    write(varnell_core::track::library::learned_track_dir(path, varnell_core::model::GameId::Gt7) /
              varnell_core::track::library::track_file_name(track.id),
          geo::track_to_json(track).value());
    cells = grid.size();
  }
  ~DataDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  std::size_t cells = 0;
};

json::Value request_params() {
  json::Value path = json::Value::array();
  for (std::size_t i = 0; i < kPathPoints; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / kPathPoints;
    const geo::Point p = layout_point(kDriven, a);
    path.push_back(json::Value::array({p.x + 0.8 * std::sin(7 * a), p.z + 0.8 * std::cos(5 * a)}));
  }
  return {{"game", "gt7"}, {"path", std::move(path)}};
}

void run_track_map(benchmark::State& state, bool cold) {
  const DataDir dir;
  const json::Value params = request_params();
  const varnell_core::bridge::CommandSink sink;
  std::string quality;
  // Fills the caches for this data directory (each run has its own).
  if (!cold) varnell_core::bridge::bridge_call("track_map", params, dir.path, sink);
  for (auto _ : state) {
    if (cold) {
      pk::clear_track_pack_cache();
      varnell_core::track::world::clear_world_cache();
    }
    auto outcome = varnell_core::bridge::bridge_call("track_map", params, dir.path, sink);
    if (outcome.value.is_object()) quality = outcome.value["quality"].get<std::string>();
    benchmark::DoNotOptimize(outcome);
  }
  state.SetLabel(quality.empty() ? "no map" : quality);
  state.counters["surface_cells"] = static_cast<double>(dir.cells);
}

void BM_TrackMapRequestCold(benchmark::State& state) { run_track_map(state, true); }
void BM_TrackMapRequestWarm(benchmark::State& state) { run_track_map(state, false); }
BENCHMARK(BM_TrackMapRequestCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrackMapRequestWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The GT7 track pack at its real size: 84 surveyed-size loops of about 1,900 centre points
// (points 3 m apart, one decimal) and 36 reversed layouts, about 3 MB of JSON. A cache miss
// decodes and builds it once per data directory; linking a learned track matches its line
// against every layout.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "track/gt7_pack_size.h"
#include "track/pack/pack_document.h"
#include "track/pack/pack_geometry.h"
#include "track/pack/pack_match.h"

namespace {

namespace pk = varnell_core::track::pack;
namespace geo = varnell_core::track::geometry;

using varnell_bench::kGt7PackLoops;
using varnell_bench::kGt7PackReversed;
using varnell_bench::kGt7PackSurveyed;

constexpr int kLoopPoints = 1900;

// Wavy loops of about 5.7 km, each 5 m wider than the one before: many pass the cheap tests.
double widening_loop_radius(int k, double a) {
  return 880 + 5 * k + 90 * std::sin(2 * a + 0.5) + 50 * std::sin(3 * a);
}

pk::TrackPack full_pack() {
  pk::TrackPack pack;
  pack.game = "gt7";
  pack.built = "2026-10-07";
  for (int k = 0; k < kGt7PackLoops; ++k) {
    pk::PackTrack t;
    t.id = "gt7:" + std::to_string(100000 + k);
    t.name = "Layout " + std::to_string(k);
    t.layout = "Full Course";
    t.closed = true;
    for (int i = 0; i < kLoopPoints; ++i) {
      const double a = 2 * std::numbers::pi * i / kLoopPoints;
      const double r = widening_loop_radius(k, a);
      t.center.push_back(
          {pk::round_to_decimetre(r * std::cos(a)), pk::round_to_decimetre(r * std::sin(a))});
    }
    if (k < kGt7PackSurveyed) {
      t.left.assign(kLoopPoints, -6.2f);
      t.right.assign(kLoopPoints, 6.4f);
      t.updated = "2026-09-15T22:22:00.642013+00:00";
    }
    pack.tracks.push_back(std::move(t));
  }
  for (int k = 0; k < kGt7PackReversed; ++k) {
    pk::PackTrack r;
    r.id = "gt7:" + std::to_string(200000 + k);
    r.name = "Layout " + std::to_string(k) + " (Reverse)";
    r.reverseOf = "gt7:" + std::to_string(100000 + k);
    pack.tracks.push_back(std::move(r));
  }
  return pack;
}

void BM_DecodeAndBuildPack(benchmark::State& state) {
  const auto stream = pk::encode_track_pack_gz(full_pack()).value();
  for (auto _ : state) {
    auto pack = pk::decode_track_pack_gz(stream);
    auto loaded = pk::build_pack_geometry(*pack);
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["gzip_bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(BM_DecodeAndBuildPack)->Unit(benchmark::kMillisecond);

// A learned line of 1,200 points on layout 40.
void BM_MatchTrackToPack(benchmark::State& state) {
  const auto loaded = pk::build_pack_geometry(full_pack());
  std::vector<geo::Point> points;
  for (int i = 0; i <= 1200; ++i) {
    const double a = 2 * std::numbers::pi * i / 1200;
    const double r = widening_loop_radius(40, a) + 1.5;
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  const auto line = geo::track_line_lengths(std::move(points));
  for (auto _ : state) {
    auto match = pk::match_track_to_pack(loaded, line);
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_MatchTrackToPack)->Unit(benchmark::kMillisecond);

}  // namespace

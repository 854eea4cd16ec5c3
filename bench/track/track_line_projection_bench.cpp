// The live delta's projection of the car on a reference path (one per GT7 frame): a 90 s lap
// of 5,400 points around a 5.1 km loop, the car 2 m beside it, searched from 25 m behind the
// last answer to 250 m ahead as the delta does. The projection that starts at the last answer
// beside the plain scan of the same window, which gives the same answer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "drive_pace.h"
#include "track/geometry/track_line.h"

namespace {

using namespace varnell_core::track::geometry;

using varnell_bench::kFrameMs;
using varnell_bench::kLapMs;

Point loop_point(double t_ms, double offset) {
  const double a = 2 * std::numbers::pi * t_ms / kLapMs;
  const double r = 400 + 60 * std::sin(3 * a) + offset;
  return {r * std::cos(a), r * std::sin(a)};
}

struct LoopDrive {
  TrackLine path;
  std::vector<Point> car;
};

LoopDrive loop_drive() {
  LoopDrive d;
  std::vector<Point> points;
  for (double t = 0; t < kLapMs; t += kFrameMs) {
    points.push_back(loop_point(t, 0));
    d.car.push_back(loop_point(t + 7, 2));
  }
  d.path = track_line_lengths(std::move(points));
  return d;
}

template <bool kNear>
void project_drive(benchmark::State& state) {
  static const LoopDrive d = loop_drive();
  double anchor = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto hit =
        kNear ? project_on_track_line_near(d.path, d.car[i], anchor - 25, anchor + 250, anchor)
              : project_on_track_line(d.path, d.car[i], anchor - 25, anchor + 250);
    benchmark::DoNotOptimize(hit);
    anchor = hit ? hit->along : 0;
    if (++i == d.car.size()) i = 0, anchor = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ProjectOnReferencePath(benchmark::State& state) { project_drive<true>(state); }
BENCHMARK(BM_ProjectOnReferencePath);

void BM_ProjectOnReferencePathFullScan(benchmark::State& state) { project_drive<false>(state); }
BENCHMARK(BM_ProjectOnReferencePathFullScan);

}  // namespace

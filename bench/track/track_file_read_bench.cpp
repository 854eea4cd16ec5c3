// Reading a learned track file just under its 20 MiB cap (the pretty-printed form the
// library writes: about 420,000 points), as every `track_json` and folder load does. Peak
// is the most heap the read held at once above what was live before it, plus the file's
// text itself; counted by this program's own operator new (allocation_count.h) on the one
// thread the read runs on.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string>

#include "allocation_count.h"
#include "track/geometry/track_record.h"

namespace {

namespace geo = varnell_core::track::geometry;

// A wavy 5 km loop sampled densely enough that the file text ends just under the cap.
std::string file_near_the_cap() {
  geo::TrackRecord track;
  track.id = "0b7d3f7e-58a4-4c55-9a43-0d3f3c1e2a10";
  track.name = "Unknown Track";
  track.created = 1767225600000;
  track.sampleCount = 400000;
  track.lengthM = 5000;
  track.fingerprint = {5000, 1200, 40, 6};
  std::string text;
  std::size_t n = 400'000;
  for (;;) {
    track.points.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
      const double r = 800 + 120 * std::sin(3 * a) + 37.123 * std::sin(7 * a + 0.3);
      track.points.push_back({std::round(r * std::cos(a) * 1000) / 1000 + 0.0001,
                              std::round(r * std::sin(a) * 1000) / 1000 - 0.0001});
    }
    text = geo::track_to_json(track).value();
    if (text.size() > geo::kMaxTrackFileBytes) {
      n = n * 99 / 100;
      continue;
    }
    if (text.size() < geo::kMaxTrackFileBytes * 97 / 100) {
      n = n * 101 / 100;
      continue;
    }
    return text;
  }
}

void BM_ReadLearnedTrackFileNearTheCap(benchmark::State& state) {
  const std::string text = file_near_the_cap();
  std::int64_t peak = 0;
  for (auto _ : state) {
    varnell_bench::HeapCount& heap = varnell_bench::thread_heap_count();
    const std::int64_t before = heap.live_bytes;
    heap.peak_bytes = before;
    varnell_bench::set_heap_counting(true);
    auto track = geo::track_from_json(text);
    varnell_bench::set_heap_counting(false);
    if (!track) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(track);
    peak = std::max(peak, heap.peak_bytes - before);
  }
  state.counters["file_MiB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["peak_MiB"] =
      static_cast<double>(peak + static_cast<std::int64_t>(text.size())) / (1 << 20);
}
BENCHMARK(BM_ReadLearnedTrackFileNearTheCap)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

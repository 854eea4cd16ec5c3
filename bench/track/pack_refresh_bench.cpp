// A GT7 pack refresh from a dataset of 300 configurations (250 forward loops of 1.6 to
// 4.4 km, 200 of them with a bundle file of edge observations every 6 m on both sides,
// half with run-off; 50 reversed), as the web interface hands it over: build, merge into
// the stored file, gzip at level 9, write, and the summary that reloads the saved pack.
// Arg 0: into an empty data directory (signature paths); arg 1: again over the stored
// pack (installed centre lines, merge with the stored file). Peak memory is the process's
// maximum resident set (ru_maxrss), the dataset itself included.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/support/gt7_dataset.h"
#include "resident_memory.h"
#include "track/pack/build/pack_refresh.h"
#include "track/pack/track_pack_cache.h"

namespace {

namespace ds = varnell_test::dataset;
namespace build = varnell_core::track::pack::build;
namespace pk = varnell_core::track::pack;

constexpr int kDatasetLoops = 250;
constexpr int kDatasetSurveyed = 200;
constexpr int kDatasetReversed = 50;

const ds::Dataset& dataset() {
  static const ds::Dataset d = [] {
    std::vector<ds::Circuit> circuits;
    for (int k = 0; k < kDatasetLoops; ++k) {
      auto c =
          ds::circuit(std::to_string(100000 + k), "Layout " + std::to_string(k), (k % 16) * 2000.0);
      c.cz = (k / 16) * 2000.0;
      c.radius = 250 + (k % 10) * 50;
      c.sample_step_m = 6;
      c.bundle = k < kDatasetSurveyed;
      c.runoff_m = k % 2 == 0 ? 4 : 0;
      if (k < kDatasetReversed) c.reverse_id = std::to_string(200000 + k);
      circuits.push_back(std::move(c));
    }
    return ds::make_dataset(circuits);
  }();
  return d;
}

using varnell_bench::peak_rss_mib;

void BM_PackRefresh300(benchmark::State& state) {
  const auto& d = dataset();
  const auto bundles = ds::bundle_views(d.bundles);
  const double setup_rss = peak_rss_mib();
  const auto dir = std::filesystem::temp_directory_path() / "varnell-bench-pack-refresh";
  std::filesystem::remove_all(dir);
  const bool over_stored = state.range(0) == 1;
  if (over_stored) build::refresh_track_pack(dir, d.index, d.signatures, bundles, "2027-01-01");

  std::size_t improved = 0;
  for (auto _ : state) {
    if (!over_stored) {
      state.PauseTiming();
      std::filesystem::remove_all(dir);
      pk::clear_track_pack_cache();
      state.ResumeTiming();
    }
    auto out = build::refresh_track_pack(dir, d.index, d.signatures, bundles, "2027-01-02");
    if (!out) state.SkipWithError(out.error().c_str());
    improved = out ? out->improved : 0;
    benchmark::DoNotOptimize(out);
  }
  state.counters["configurations"] = static_cast<double>(kDatasetLoops + kDatasetReversed);
  state.counters["improved"] = static_cast<double>(improved);
  state.counters["setup_rss_MiB"] = setup_rss;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
  std::filesystem::remove_all(dir);
  pk::clear_track_pack_cache();
}
BENCHMARK(BM_PackRefresh300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Le Mans Ultimate: one poll's work on a copy the caller already made, the reader and the
// parser, on the demo block, on a full block of 104 classified vehicles of two classes,
// and on the rFactor 2 plugin pair with 128 vehicles.
#include <benchmark/benchmark.h>

#include <utility>

#include "games/lmu/lmu_memory.h"
#include "support/lmu_images.h"

namespace {

using namespace varnell_core::games::lmu;

void BM_LmuDemoBlock(benchmark::State& state) {
  const std::vector<std::uint8_t> block = varnell_test::demo_lmu_block();
  for (auto _ : state) {
    auto record = read_lmu_block(block);
    benchmark::DoNotOptimize(parse_lmu_memory(std::move(*record)));
  }
}
BENCHMARK(BM_LmuDemoBlock);

void BM_LmuBlock104Vehicles(benchmark::State& state) {
  const std::vector<std::uint8_t> block = varnell_test::full_field_lmu_block();
  if (read_lmu_block(block)->standings->size() != 104) state.SkipWithError("not 104 standings");
  for (auto _ : state) {
    auto record = read_lmu_block(block);
    benchmark::DoNotOptimize(parse_lmu_memory(std::move(*record)));
  }
}
BENCHMARK(BM_LmuBlock104Vehicles);

void BM_Rf2Maps128Vehicles(benchmark::State& state) {
  const varnell_test::Rf2Pair pair = varnell_test::full_field_rf2_pair();
  if (read_rf2_maps(pair.telemetry, pair.scoring)->standings->size() != 128)
    state.SkipWithError("not 128 standings");
  for (auto _ : state) {
    auto record = read_rf2_maps(pair.telemetry, pair.scoring);
    benchmark::DoNotOptimize(parse_lmu_memory(std::move(*record)));
  }
}
BENCHMARK(BM_Rf2Maps128Vehicles);

}  // namespace

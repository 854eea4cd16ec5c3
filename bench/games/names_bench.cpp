// Per-frame text work of the game parsers: naming a car and track from identifiers, reading
// a UTF-16 shared-memory field, and completing a 30-car standings list.
#include <benchmark/benchmark.h>

#include <vector>

#include "games/bytes.h"
#include "games/display_names.h"
#include "games/finish_standings.h"

namespace model = varnell_core::model;

namespace {

using namespace varnell_core::games;

void BM_DisplayNameFromId(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(display_name_from_id("ks_mclaren_720s_gt3_evo"));
    benchmark::DoNotOptimize(track_display_name("ks_red_bull_ring", "layout_gp"));
  }
}
BENCHMARK(BM_DisplayNameFromId);

void BM_ReadUtf16Field(benchmark::State& state) {
  std::vector<std::uint8_t> page(66, 0);
  write_utf16z(page, 0, 33, "bmw_m4_gt3");
  for (auto _ : state) benchmark::DoNotOptimize(read_utf16z(page, 0, 33));
}
BENCHMARK(BM_ReadUtf16Field);

void BM_FinishStandings30Cars(benchmark::State& state) {
  std::vector<model::CarStanding> cars(30);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    cars[i].position = static_cast<std::uint32_t>((i * 7) % 30 + 1);
    cars[i].bestLapMs = 90000.0 + static_cast<double>((i * 37) % 1000);
  }
  for (auto _ : state) benchmark::DoNotOptimize(finish_standings(cars, RaceFlag::NotRace));
}
BENCHMARK(BM_FinishStandings30Cars);

}  // namespace

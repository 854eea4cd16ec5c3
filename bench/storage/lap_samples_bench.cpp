// The lap samples blob of a 90 s lap at 60 Hz (5,400 samples): encode and decode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lap_samples_fixture.h"
#include "storage/samples/samples_blob.h"

namespace model = varnell_core::model;

namespace {

using varnell_bench::lap_samples;

using varnell_core::model::LapSample;

// Times both directions of the sample blob codec on the same fixture lap. Each benchmark prepares
// its input before the loop, so generating the samples, and for decoding the encoding too, stays
// out of the measured time.
void BM_EncodeLapSamples90s60Hz(benchmark::State& state) {
  const auto samples = lap_samples();
  for (auto _ : state)
    benchmark::DoNotOptimize(varnell_core::storage::samples::encode_lap_samples(samples));
}
BENCHMARK(BM_EncodeLapSamples90s60Hz)->Unit(benchmark::kMicrosecond);

void BM_DecodeLapSamples90s60Hz(benchmark::State& state) {
  const auto blob = varnell_core::storage::samples::encode_lap_samples(lap_samples());
  // Reports the encoded size next to the time, so a change in format shows both effects.
  state.counters["blob_bytes"] = static_cast<double>(blob.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(varnell_core::storage::samples::decode_lap_samples(blob));
}
BENCHMARK(BM_DecodeLapSamples90s60Hz)->Unit(benchmark::kMicrosecond);

}  // namespace

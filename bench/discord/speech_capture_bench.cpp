// The conversion of the longest utterance the capture hands over (127,999 samples, target
// 0.3 ms) beside the anchor: the same samples widened to a new float vector without the
// scale. With the 1-minute load average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "discord/discord_figures.h"
#include "discord/speech/sample_conversion.h"

namespace {

std::vector<std::int16_t> longest_utterance() {
  std::vector<std::int16_t> samples(127'999);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>((i * 7919) & 0xFFFF);
  return samples;
}

void BM_ToF32Samples(benchmark::State& state) {
  const auto samples = longest_utterance();
  for (auto _ : state) {
    auto floats = varnell_discord::speech::to_f32_samples(samples);
    benchmark::DoNotOptimize(floats.data());
  }
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_ToF32Samples)->Unit(benchmark::kMillisecond);

void BM_ToF32SamplesAnchorWiden(benchmark::State& state) {
  const auto samples = longest_utterance();
  for (auto _ : state) {
    std::vector<float> floats(samples.begin(), samples.end());
    benchmark::DoNotOptimize(floats.data());
  }
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_ToF32SamplesAnchorWiden)->Unit(benchmark::kMillisecond);

}  // namespace

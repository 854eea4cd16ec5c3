// Recorded frames: the record of a full frame (258 values, every meta key, 20 cars with
// every field) written and read. Targets: 50 us to write, 100 us to read; their anchors are
// in recorded_frame_anchor_bench.cpp.
#include <benchmark/benchmark.h>

#include "recorder/frame/recorded_frame.h"
#include "recorder/full_frame_record.h"
#include "support/full_game_frame.h"

namespace {

using namespace varnell_core::recorder::frame;

using varnell_bench::full_record;

void BM_EncodeRecordedFrame(benchmark::State& state) {
  const auto frame = varnell_test::full_game_frame();
  for (auto _ : state) benchmark::DoNotOptimize(encode_recorded_frame(frame));
  state.counters["bytes"] = static_cast<double>(encode_recorded_frame(frame)->size());
}
BENCHMARK(BM_EncodeRecordedFrame);

void BM_DecodeRecordedFrame(benchmark::State& state) {
  const std::string record = full_record();
  if (!decode_recorded_frame(record)) state.SkipWithError("the record does not read");
  for (auto _ : state) benchmark::DoNotOptimize(decode_recorded_frame(record));
}
BENCHMARK(BM_DecodeRecordedFrame);

}  // namespace

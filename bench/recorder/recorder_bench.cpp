// The recorder thread and the replay player. The engine's side of recording, copying a
// message and sending it while the recorder thread writes (targets: 1 us median per GT7
// packet, 10 us per full game frame); the recorder's own pace on frame samples, Finish
// included (target 10,000 samples/s); one poll handing out 241 packets (target 100 us); a
// seek in the reader's largest recording, 648,000 samples (target 5 us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "recorder/recorder_thread.h"
#include "recorder/replay/replay_player.h"
#include "recorder/scratch_path.h"
#include "support/full_game_frame.h"
#include "support/manual_clock.h"

namespace {

namespace fs = std::filesystem;
using namespace varnell_core;
using namespace varnell_core::recorder;

using varnell_bench::scratch_path;

file::RecordingMeta meta_for_version(std::uint32_t version) {
  return {version, version == 1 ? model::GameId::Gt7 : model::GameId::Acc,
          "bench", 1767225600000,
          "bench", 3345,
          "Car",   std::nullopt,
          "C",     "live",
          "Demo"};
}

std::vector<std::uint8_t> packet_bytes() {
  std::vector<std::uint8_t> p(368);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return p;
}

void finish(RecorderHandle& handle) {
  auto [reply, answer] = finish_reply();
  handle.send({RecorderMsg::Finish{std::move(reply)}});
  (void)answer.wait_for(std::chrono::minutes(5));
}

using Clock = std::chrono::steady_clock;

// Times only `send()`, then lets `gap` pass before the next one, as the engine's messages are
// spaced; the gap is a little longer than the recorder needs per sample, so the recorder keeps
// up but is mostly writing when a message comes.
// `medianNs` is the median of the single sends (the reported times are means, which the
// rare send preempted on a loaded machine dominates).
template <class Send>
void timed_sends(benchmark::State& state, Clock::duration gap, Send send) {
  std::vector<double> sends;
  sends.reserve(state.max_iterations);
  for (auto _ : state) {
    const auto start = Clock::now();
    send();
    const auto sent = Clock::now();
    sends.push_back(std::chrono::duration<double, std::nano>(sent - start).count());
    state.SetIterationTime(sends.back() * 1e-9);
    while (Clock::now() - start < gap) {
    }
  }
  std::nth_element(sends.begin(), sends.begin() + sends.size() / 2, sends.end());
  state.counters["medianNs"] = sends[sends.size() / 2];
}

void BM_RecordPacketSend(benchmark::State& state) {
  auto handle = std::move(spawn_recorder_thread()).value();
  const fs::path path = scratch_path("send-packets.gt7rec");
  handle.send({RecorderMsg::Start{path, meta_for_version(1)}});
  const auto bytes = packet_bytes();
  std::uint32_t n = 0;
  timed_sends(state, std::chrono::microseconds(8),
              [&] { benchmark::DoNotOptimize(handle.send(packet_msg(bytes, n++ * 50 / 3, 3))); });
  finish(handle);
  fs::remove(path);
}
BENCHMARK(BM_RecordPacketSend)
    ->UseManualTime()
    ->Iterations(100'000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);

void BM_RecordFrameSend(benchmark::State& state) {
  auto handle = std::move(spawn_recorder_thread()).value();
  const fs::path path = scratch_path("send-frames.gt7rec");
  handle.send({RecorderMsg::Start{path, meta_for_version(2)}});
  const games::GameFrame frame = varnell_test::full_game_frame();
  std::uint32_t n = 0;
  timed_sends(state, std::chrono::microseconds(150),
              [&] { benchmark::DoNotOptimize(handle.send(frame_msg(frame, n++ * 16))); });
  finish(handle);
  fs::remove(path);
}
BENCHMARK(BM_RecordFrameSend)
    ->UseManualTime()
    ->Iterations(5'000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kNanosecond);

// 1,000 frames sent and written, until the Finish answer: items/s is the recorder's pace. The
// full frame (a 20-car standings list, a 15 KB record), and the same without standings.
void BM_RecorderFrameThroughput(benchmark::State& state) {
  auto handle = std::move(spawn_recorder_thread()).value();
  const fs::path path = scratch_path("throughput.gt7rec");
  games::GameFrame frame = varnell_test::full_game_frame();
  if (state.range(0) == 0) frame.standings.reset();
  for (auto _ : state) {
    handle.send({RecorderMsg::Start{path, meta_for_version(2)}});
    for (std::uint32_t n = 0; n < 1000; ++n) handle.send(frame_msg(frame, n * 16));
    finish(handle);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
  fs::remove(path);
}
BENCHMARK(BM_RecorderFrameThroughput)
    ->ArgName("standings")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

replay::ReplaySource packet_replay(std::size_t samples, varnell_test::ManualClock& clock) {
  replay::ReplaySource source;
  const auto bytes = packet_bytes();
  source.samples.reserve(samples);
  for (std::size_t i = 0; i < samples; ++i)
    source.samples.push_back({static_cast<std::uint32_t>(i * 50 / 3), 3, bytes});
  source.last_reading = clock.now();
  return source;
}

void BM_PollReplay241(benchmark::State& state) {
  varnell_test::ManualClock clock;
  replay::ReplaySource source = packet_replay(1000, clock);
  clock.advance(std::chrono::hours(1));
  for (auto _ : state) {
    source.next = 0;
    source.playing = true;
    auto due = replay::poll_replay(source, clock);
    benchmark::DoNotOptimize(due.data());
  }
}
BENCHMARK(BM_PollReplay241)->Unit(benchmark::kMicrosecond);

void BM_SeekReplay648000(benchmark::State& state) {
  varnell_test::ManualClock clock;
  replay::ReplaySource source;
  source.samples.resize(648'000);
  for (std::size_t i = 0; i < source.samples.size(); ++i)
    source.samples[i].time_ms = static_cast<std::uint32_t>(i * 50 / 3);
  double target = 0;
  for (auto _ : state) {
    target = target > 10'000'000 ? 17.5 : target + 104'729.5;
    replay::seek_replay(source, target, clock);
    benchmark::DoNotOptimize(source.next);
  }
}
BENCHMARK(BM_SeekReplay648000)->Unit(benchmark::kNanosecond);

}  // namespace

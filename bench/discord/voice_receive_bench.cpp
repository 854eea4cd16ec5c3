// The receive side's cost per 20 ms tick: each speaker's sealed packet read, opened, buffered
// and decoded to 16 kHz mono, then the tick taken, with 1 and 10 speakers (targets 0.5 ms and
// 3 ms), beside the anchor: the bare opus_decode of the same packets. And the tick clock's
// regularity over 60 s: |gap - 20 ms| at the 99th percentile (target 2 ms). With the 1-minute
// load average.
#include <benchmark/benchmark.h>
#include <opus.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "discord/discord_figures.h"
#include "discord/voice/receive/tick_clock.h"
#include "discord/voice/receive/voice_receiver.h"
#include "support/opus_voice.h"

namespace {

namespace receive = varnell_discord::voice::receive;
namespace crypto = varnell_discord::voice::crypto;
using Clock = std::chrono::steady_clock;

// 500 frames of 20 ms each; also the length of one pass before the benchmark below needs a new
// receiver.
constexpr int kFrames = 500;  // 10 s of speech per speaker
const crypto::VoiceKey kKey{7};

// Every speaker's sealed packets, one per tick.
std::vector<std::vector<std::vector<std::uint8_t>>> speakers_packets(int speakers) {
  // One encoding serves every speaker; their packets differ in stream id and sealing counter, not
  // in sound.
  const auto frames = varnell_test::opus_tone_frames(300, kFrames, 0.3);
  std::vector<std::vector<std::vector<std::uint8_t>>> out(static_cast<std::size_t>(speakers));
  // Runs on across speakers because all packets are sealed under the one key, where a counter must
  // not repeat: speaker 1's frame 0 gets 500, not 0.
  std::uint32_t counter = 0;
  // The timestamp steps by 960, which is 20 ms at 48 kHz, so frame 3 carries 2880. The sequence
  // number is the frame index and stays well inside 16 bits.
  for (int s = 0; s < speakers; ++s)
    for (int f = 0; f < kFrames; ++f)
      out[static_cast<std::size_t>(s)].push_back(varnell_test::sealed_voice_packet(
          kKey, counter++,
          varnell_test::rtp_packet(
              static_cast<std::uint32_t>(100 + s), static_cast<std::uint16_t>(f),
              static_cast<std::uint32_t>(f * 960), frames[static_cast<std::size_t>(f)])));
  return out;
}

void BM_VoiceReceivePerTick(benchmark::State& state) {
  const int speakers = static_cast<int>(state.range(0));
  // Encoding and sealing happen here, before the loop, so that only the receiving work is timed.
  const auto packets = speakers_packets(speakers);
  auto receiver = std::make_unique<receive::VoiceReceiver>(
      crypto::VoiceMode::Aes256Gcm, kKey, varnell_discord::voice::kBotVoiceSettings);
  std::vector<double> tick_ms;
  int frame = 0;
  // A made-up clock, moved on 20 ms per iteration: the receiver sees packets at speaking pace
  // while the loop runs as fast as it can.
  Clock::time_point now{};
  for (auto _ : state) {
    // The packets are used up after 500 ticks. Replaying them starts sequence numbers and counters
    // at 0 again, so it gets a receiver with no memory of the first pass; building it stays
    // outside both timings.
    if (frame == kFrames) {
      state.PauseTiming();
      receiver = std::make_unique<receive::VoiceReceiver>(
          crypto::VoiceMode::Aes256Gcm, kKey, varnell_discord::voice::kBotVoiceSettings);
      frame = 0;
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    // Every speaker's packet for this frame goes in before the tick is taken, so one sample covers
    // the whole tick's work.
    for (int s = 0; s < speakers; ++s)
      (void)receiver->on_datagram(
          packets[static_cast<std::size_t>(s)][static_cast<std::size_t>(frame)], now);
    auto tick = receiver->next_tick(now);
    benchmark::DoNotOptimize(tick);
    tick_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ++frame;
    now += std::chrono::milliseconds(20);
  }
  state.counters["median_ms"] = varnell_bench::discord::percentile(tick_ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(tick_ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
// 1000 iterations are two passes over the 500 frames.
BENCHMARK(BM_VoiceReceivePerTick)->ArgName("speakers")->Arg(1)->Arg(10)->Iterations(1000);

void BM_VoiceReceiveAnchorBareDecode(benchmark::State& state) {
  const int speakers = static_cast<int>(state.range(0));
  const auto frames = varnell_test::opus_tone_frames(300, kFrames, 0.3);
  // One decoder per speaker, since an Opus decoder carries state from packet to packet.
  std::vector<OpusDecoder*> decoders;
  int error = 0;
  for (int s = 0; s < speakers; ++s) decoders.push_back(opus_decoder_create(16'000, 1, &error));
  // Room for 120 ms at 16 kHz, the longest Opus packet; a 20 ms frame fills 320 samples.
  std::vector<opus_int16> pcm(1'920);
  std::vector<double> tick_ms;
  int frame = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto& packet = frames[static_cast<std::size_t>(frame++ % kFrames)];
    for (OpusDecoder* decoder : decoders)
      benchmark::DoNotOptimize(opus_decode(
          decoder, packet.data(), static_cast<opus_int32>(packet.size()), pcm.data(), 1'920, 0));
    tick_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  for (OpusDecoder* decoder : decoders) opus_decoder_destroy(decoder);
  state.counters["median_ms"] = varnell_bench::discord::percentile(tick_ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(tick_ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceReceiveAnchorBareDecode)->ArgName("speakers")->Arg(1)->Arg(10)->Iterations(1000);

// 60 s of ticks on the receive clock's own thread, nothing else asked of it.
void BM_VoiceTickRegularity(benchmark::State& state) {
  for (auto _ : state) {
    // Declared outside the clock's block so that both outlive the callback that refers to them.
    std::mutex mutex;
    std::vector<Clock::time_point> ticks;
    // 60 s at 20 ms gives about 3,000 ticks; the spare room keeps a reallocation from delaying the
    // callback.
    ticks.reserve(3'100);
    {
      receive::TickClock clock([&] {
        std::lock_guard lock(mutex);
        ticks.push_back(Clock::now());
      });
      // Leaving the block destroys the clock; the unlocked reads below rely on no callback running
      // after that.
      std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    std::vector<double> off_ms;
    // Starts at 1 because n ticks have n - 1 gaps. Early and late count alike: gaps of 18.5 ms and
    // 21.5 ms both give 1.5.
    for (std::size_t i = 1; i < ticks.size(); ++i)
      off_ms.push_back(std::abs(
          std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count() - 20.0));
    state.counters["ticks"] = static_cast<double>(ticks.size());
    state.counters["gap_off_p99_ms"] = varnell_bench::discord::percentile(off_ms, 0.99);
    state.counters["gap_off_median_ms"] = varnell_bench::discord::percentile(off_ms, 0.5);
  }
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
// Real time, as the measuring thread sleeps and uses almost no CPU time.
BENCHMARK(BM_VoiceTickRegularity)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// The whole bot's playback at the fakes on 127.0.0.1 (the controller, its event loop, its
// voice connector and the send clock), with the 1-minute load average:
// - a 2 s clip from its `Play` to its first Opus packet at the fake voice server (targets:
//   p50 25 ms, p99 45 ms), beside the anchor: the same clip decoded, resampled, mixed,
//   encoded and sealed into its first packet by the bare library calls;
// - the send clock over 60 s at the fake while a 1.5 s voice test and a gateway flood of
//   1,000 events a second run: |gap - 20 ms| p99 (target 2 ms) and max (5 ms) between the
//   packets' arrivals, and the packets of the 60 s (3,000 +- 1), beside the anchor: the same
//   absolute monotonic sleep the clock uses, alone on a thread, for 1,000 ticks.
// The time from `Play` is taken where the controller sends it, so it includes the command's
// trip to the loop.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "discord/bot/voice_test.h"
#include "discord/discord_figures.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/voice/call.h"
#include "discord/voice/crypto/rtp_crypto.h"
#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/frame_encoder.h"
#include "discord/voice/playback/rtp_stream.h"
#include "discord/voice/voice_manager.h"
#include "support/discord_voice_rig.h"
#include "support/tone_mp3.h"
#include "util/clock.h"

namespace {
namespace playback_at_fake_bench {

namespace bot = varnell_discord::bot;
namespace crypto = varnell_discord::voice::crypto;
namespace playback = varnell_discord::voice::playback;
namespace figures = varnell_bench::discord;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using varnell_test::eventually;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

bot::ClipResolver resolver_of(std::map<std::string, std::vector<std::uint8_t>> clips) {
  return [clips =
              std::move(clips)](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    const auto found = clips.find(std::string(name));
    if (found == clips.end()) return std::nullopt;
    return found->second;
  };
}

// The bot at the fakes, in the owner's channel; none when it did not get there.
std::unique_ptr<varnell_test::DiscordVoiceRig> bot_in_voice(
    std::map<std::string, std::vector<std::uint8_t>> clips) {
  auto rig = std::make_unique<varnell_test::DiscordVoiceRig>(
      std::vector<varnell_discord::testing::fake_voice::FakeVoiceMember>{}, "",
      resolver_of(std::move(clips)));
  if (rig->start() || !rig->in_voice("Pit › Radio")) return nullptr;
  return rig;
}

std::size_t bursts_told(const varnell_test::DiscordVoiceRig& rig) {
  std::size_t n = 0;
  for (const auto& line : rig.voice->lines()) n += line.rfind(R"({"voice":{"received")", 0) == 0;
  return n;
}

const std::vector<std::uint8_t>& two_second_clip() {
  static const auto clip = varnell_test::tone_mp3(22050, 2.0, 440.0, 0.3);
  return clip;
}

void BM_ClipPlayToFirstPacketAtTheFake(benchmark::State& state) {
  auto rig = bot_in_voice({{"en/clip", two_second_clip()}});
  if (!rig) {
    state.SkipWithError("the bot did not get into the owner's channel");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const std::size_t heard = rig->voice->audio_times().size();
    const std::size_t bursts = bursts_told(*rig);
    const auto sent = Clock::now();
    bot::play_discord_clip(*rig->controller, "en/clip");
    std::vector<Clock::time_point> times;
    const bool arrived = eventually(
        [&] {
          times = rig->voice->audio_times();
          return times.size() > heard;
        },
        5s);
    if (!arrived) {
      state.SkipWithError("no packet came");
      return;
    }
    ms.push_back(ms_between(sent, times[heard]));
    state.PauseTiming();
    // The clip plays out and its silence frames end the burst; the clock keeps its grid one
    // frame more before it sleeps, so the next clip starts 100 ms later, on a sleeping clock.
    if (!eventually([&] { return bursts_told(*rig) > bursts; })) {
      state.SkipWithError("the burst did not end");
      return;
    }
    std::this_thread::sleep_for(100ms);
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = figures::percentile(ms, 0.5);
  state.counters["p99_ms"] = figures::percentile(ms, 0.99);
  state.counters["max_ms"] = figures::percentile(ms, 1.0);
  state.counters["load_avg_1m"] = figures::load_average_1m();
}
BENCHMARK(BM_ClipPlayToFirstPacketAtTheFake)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same clip played straight on a call that the voice manager joined at the fake voice
// server with the bot's connector (no controller, no loop): where the time above goes.
void BM_ClipOnTheCallToFirstPacketAtTheFake(benchmark::State& state) {
  auto server = varnell_discord::testing::fake_voice::FakeVoiceServer::start({}, "sess", "tok");
  auto runtime = varnell_core::async::Runtime::start({.thread_name = "bench-voice", .workers = 2});
  if (!server || !runtime) {
    state.SkipWithError("the fake or the runtime did not start");
    return;
  }
  auto queue = std::make_shared<varnell_discord::gateway::CommandQueue>();
  auto shards = std::make_shared<varnell_discord::voice::ShardMap>();
  shards->emplace(0, varnell_discord::gateway::CommandSender(queue));
  varnell_discord::voice::connection::VoiceConnectorOptions options;
  options.extra_ca = (*server)->ca_pem();
  options.loopback_only = true;
  auto manager = varnell_discord::voice::VoiceManager::create(
      **runtime, shards, 99, varnell_discord::voice::kBotVoiceSettings,
      varnell_discord::voice::connection::make_bot_voice_connector(options));
  std::promise<varnell_discord::voice::JoinResult> joined;
  auto join = joined.get_future();
  manager->join(100, 200, [&joined](varnell_discord::voice::JoinResult r) {
    joined.set_value(std::move(r));
  });
  manager->process_event(varnell_discord::gateway::VoiceStateUpdate{99, 100, 200, "sess"});
  manager->process_event(
      varnell_discord::gateway::VoiceServerUpdate{100, "tok", (*server)->endpoint()});
  if (join.wait_for(15s) != std::future_status::ready) {
    state.SkipWithError("the join did not end");
    return;
  }
  auto call = join.get();
  if (!call) {
    state.SkipWithError("the join failed");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const std::size_t heard = (*server)->audio_times().size();
    const auto sent = Clock::now();
    (*call)->tracks().play(two_second_clip());
    std::vector<Clock::time_point> times;
    if (!eventually(
            [&] {
              times = (*server)->audio_times();
              return times.size() > heard;
            },
            5s)) {
      state.SkipWithError("no packet came");
      return;
    }
    ms.push_back(ms_between(sent, times[heard]));
    state.PauseTiming();
    (*call)->tracks().stop_all();
    std::this_thread::sleep_for(250ms);  // the five silence frames, then the clock sleeps
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = figures::percentile(ms, 0.5);
  state.counters["p99_ms"] = figures::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = figures::load_average_1m();
  call->reset();
  (void)manager->remove(100);
}
BENCHMARK(BM_ClipOnTheCallToFirstPacketAtTheFake)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: the same clip to its first sealed packet through the playback's own calls.
void BM_ClipToFirstPacketBareCalls(benchmark::State& state) {
  auto encoder = playback::FrameEncoder::create();
  playback::RtpStream stream(0x1234, 0, 0);
  crypto::VoiceKey key{};
  std::array<float, playback::kFrameSamples> frame{};
  std::vector<double> ms;
  std::uint32_t counter = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    playback::CallTracks tracks;
    tracks.play(two_second_clip());
    tracks.mix_next(frame);
    auto opus = encoder->encode(frame);
    const auto header = stream.next();
    std::vector<std::uint8_t> packet(header.begin(), header.end());
    packet.insert(packet.end(), opus->begin(), opus->end());
    auto sealed = crypto::seal_rtp(crypto::VoiceMode::Aes256Gcm, key, packet, counter++);
    benchmark::DoNotOptimize(sealed);
    ms.push_back(ms_between(start, Clock::now()));
  }
  state.counters["p50_ms"] = figures::percentile(ms, 0.5);
  state.counters["p99_ms"] = figures::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = figures::load_average_1m();
}
BENCHMARK(BM_ClipToFirstPacketBareCalls)->Iterations(30)->Unit(benchmark::kMillisecond);

// |gap - 20 ms| of consecutive times, each in ms.
std::vector<double> gap_errors(const std::vector<Clock::time_point>& times) {
  std::vector<double> out;
  for (std::size_t at = 1; at < times.size(); ++at)
    out.push_back(std::abs(ms_between(times[at - 1], times[at]) - 20.0));
  return out;
}

void BM_SendClockOver60sAtTheFakeUnderLoad(benchmark::State& state) {
  // 75 s of sound in three clips (each under the decoder's 60 s), queued back to back.
  const auto part = varnell_test::tone_mp3(22050, 25.0, 440.0, 0.3);
  auto rig = bot_in_voice({{"en/part1", part},
                           {"en/part2", part},
                           {"en/part3", part},
                           {"en/volta_01", varnell_test::tone_mp3(22050, 2.04, 660.0, 0.3)}});
  if (!rig) {
    state.SkipWithError("the bot did not get into the owner's channel");
    return;
  }
  for (auto _ : state) {
    const std::size_t heard = rig->voice->audio_times().size();
    bot::play_discord_clips(*rig->controller, {"en/part1", "en/part2", "en/part3"});
    if (!eventually([&] { return rig->voice->audio_times().size() > heard; })) {
      state.SkipWithError("no packet came");
      return;
    }
    const auto first = rig->voice->audio_times()[heard];
    // The flood: ten CHANNEL_UPDATE events every 10 ms on an absolute grid, through the
    // fake's gateway, for the whole minute.
    std::atomic<bool> flooding{true};
    std::atomic<std::uint64_t> flooded{0};
    std::thread flood([&] {
      auto next = Clock::now();
      while (flooding) {
        for (int i = 0; i < 10; ++i)
          rig->discord->dispatch("CHANNEL_UPDATE",
                                 R"({"id":"201","guild_id":"100","type":2,"name":"n)" +
                                     std::to_string(flooded++) + "\"}");
        next += 10ms;
        std::this_thread::sleep_until(next);
      }
    });
    // The voice test 5 s in: it plays its clip beside the list and holds the loop 1.5 s.
    std::this_thread::sleep_until(first + 5s);
    const auto report = bot::test_discord_bot(*rig->controller, "en/volta_01");
    std::this_thread::sleep_until(first + 62s);
    flooding = false;
    flood.join();
    // The minute from 1 s after the first packet.
    const auto from = first + 1s, to = from + 60s;
    std::vector<Clock::time_point> window;
    for (const auto at : rig->voice->audio_times())
      if (at >= from && at < to) window.push_back(at);
    const auto errors = gap_errors(window);
    state.counters["gap_err_p50_ms"] = figures::percentile(errors, 0.5);
    state.counters["gap_err_p99_ms"] = figures::percentile(errors, 0.99);
    state.counters["gap_err_max_ms"] = figures::percentile(errors, 1.0);
    state.counters["packets_60s"] = static_cast<double>(window.size());
    state.counters["flood_events"] = static_cast<double>(flooded.load());
    const bool test_ok =
        report.contains("ok") && report.at("ok") == varnell_core::json::Value(true);
    state.counters["test_ok"] = test_ok ? 1 : 0;
    bot::play_discord_clips(*rig->controller, {});
  }
  state.counters["load_avg_1m"] = figures::load_average_1m();
}
BENCHMARK(BM_SendClockOver60sAtTheFakeUnderLoad)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The anchor: the clock's own absolute sleep alone on a thread, 1,000 ticks of 20 ms.
void BM_SendClockBareAbsoluteSleep(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Clock::time_point> times;
    auto deadline = varnell_core::util::monotonic_now();
    for (int tick = 0; tick < 1'000; ++tick) {
      deadline += 20ms;
      varnell_core::util::sleep_until_monotonic(deadline);
      times.push_back(Clock::now());
    }
    const auto errors = gap_errors(times);
    state.counters["gap_err_p50_ms"] = figures::percentile(errors, 0.5);
    state.counters["gap_err_p99_ms"] = figures::percentile(errors, 0.99);
    state.counters["gap_err_max_ms"] = figures::percentile(errors, 1.0);
  }
  state.counters["load_avg_1m"] = figures::load_average_1m();
}
BENCHMARK(BM_SendClockBareAbsoluteSleep)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace playback_at_fake_bench
}  // namespace

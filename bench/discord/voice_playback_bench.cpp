// The bot's cost to put one 20 ms frame on the wire: mixing one or three playing tracks, soft
// clipping, Opus (48 kHz stereo, 64 kbit/s) and sealing (AES-256-GCM), per frame, with the
// median and the 99th percentile of single frames (targets: one track 0.4 ms median, three
// 0.6 ms, p99 1 ms), beside the anchor: the bare opus_encode_float of a frame of the same
// sound. With the 1-minute load average.
#include <benchmark/benchmark.h>
#include <opus.h>

#include <array>
#include <chrono>
#include <vector>

#include "discord/discord_figures.h"
#include "discord/voice/crypto/rtp_crypto.h"
#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/frame_encoder.h"
#include "discord/voice/playback/rtp_stream.h"
#include "support/tone_mp3.h"

namespace {

namespace playback = varnell_discord::voice::playback;
namespace crypto = varnell_discord::voice::crypto;
using Clock = std::chrono::steady_clock;

// 30 s of sound: the 1,400 timed frames (28 s) never wait for a clip to be decoded again.
const std::vector<std::uint8_t>& long_clip() {
  static const auto clip = varnell_test::tone_mp3(22050, 30.0, 440.0, 0.3);
  return clip;
}

void BM_VoiceFrameOnTheWire(benchmark::State& state) {
  const auto tracks_playing = static_cast<int>(state.range(0));
  playback::CallTracks tracks;
  for (int at = 0; at < tracks_playing; ++at) tracks.play(long_clip());
  auto encoder = playback::FrameEncoder::create();
  playback::RtpStream stream(0x1234, 0, 0);
  crypto::VoiceKey key{};
  std::array<float, playback::kFrameSamples> frame{};
  std::vector<std::uint8_t> packet;
  std::vector<double> frame_ms;
  std::uint32_t counter = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!tracks.mix_next(frame))
      for (int at = 0; at < tracks_playing; ++at) tracks.play(long_clip());
    auto opus = encoder->encode(frame);
    const auto header = stream.next();
    packet.assign(header.begin(), header.end());
    packet.insert(packet.end(), opus->begin(), opus->end());
    auto sealed = crypto::seal_rtp(crypto::VoiceMode::Aes256Gcm, key, packet, counter++);
    benchmark::DoNotOptimize(sealed);
    frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["median_ms"] = varnell_bench::discord::percentile(frame_ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(frame_ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceFrameOnTheWire)->ArgName("tracks")->Arg(1)->Arg(3)->Iterations(1400);

// The anchor: Opus alone on frames of the same mixed sound, prepared beforehand.
void BM_VoiceFrameBareOpus(benchmark::State& state) {
  playback::CallTracks tracks;
  tracks.play(long_clip());
  std::vector<std::array<float, playback::kFrameSamples>> frames(1500);
  for (auto& frame : frames) tracks.mix_next(frame);
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &error);
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(playback::kOpusBitrate));
  std::array<unsigned char, playback::kMaxOpusFrameBytes> out{};
  std::vector<double> frame_ms;
  std::size_t next = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto size = opus_encode_float(encoder, frames[next++ % frames.size()].data(), 960,
                                        out.data(), static_cast<opus_int32>(out.size()));
    benchmark::DoNotOptimize(size);
    frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  opus_encoder_destroy(encoder);
  state.counters["median_ms"] = varnell_bench::discord::percentile(frame_ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(frame_ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceFrameBareOpus)->Iterations(1400);

}  // namespace

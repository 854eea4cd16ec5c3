// The peer link's wire at its per-message costs, each beside the bare work it wraps: the
// telemetry codec on a 258-channel keyframe and on a delta of 60 changed values (targets
// 1 us each on one core) against narrowing and copying the same values, the engineer code
// of 102 characters (5 us) against its base32 decode alone and against libsodium's check of
// its endpoint id as an Ed25519 point, and the registry hash (20 us)
// against FNV-1a over the same bytes laid out beforehand.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "codec/base32.h"
#include "normalized/channel_catalogue.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/registry_hash.h"
#include "remote/wire/telemetry_codec.h"

namespace {

namespace wire = varnell_core::remote::wire;
namespace normalized = varnell_core::normalized;

constexpr std::size_t kChanged = 60;
// The deltas an encoder writes between two keyframes.
constexpr int kDeltasPerKeyframe = 39;

normalized::Frame bench_frame(double offset) {
  normalized::Frame frame;
  frame.seq = 1;
  frame.t = 1234.5;
  frame.cap = 4;
  frame.source = 1;
  for (std::size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = i % 11 == 0 ? normalized::kAbsent : 0.37 * static_cast<double>(i) + offset;
  return frame;
}

// The frame with every fourth of its first 240 values moved (an absent one set): 60 changes.
normalized::Frame changed_frame(const normalized::Frame& base, double step) {
  normalized::Frame frame = base;
  for (std::size_t k = 0; k < kChanged; ++k) {
    double& value = frame.v[4 * k + 1];
    value = std::isnan(value) ? step : value + step;
  }
  return frame;
}

void BM_TelemetryEncodeKeyframe(benchmark::State& state) {
  const normalized::Frame frame = bench_frame(0);
  for (auto _ : state) {
    wire::TelemetryEncoder encoder;
    benchmark::DoNotOptimize(wire::encode_telemetry_frame(encoder, frame));
  }
}
BENCHMARK(BM_TelemetryEncodeKeyframe);

// The keyframe's bare work: 258 values narrowed into a buffer of its size.
void BM_TelemetryKeyframeAnchor(benchmark::State& state) {
  const normalized::Frame frame = bench_frame(0);
  for (auto _ : state) {
    std::vector<std::uint8_t> out(21 + 4 * frame.v.size());
    for (std::size_t i = 0; i < frame.v.size(); ++i) {
      const float value = static_cast<float>(frame.v[i]);
      std::memcpy(out.data() + 21 + 4 * i, &value, 4);
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_TelemetryKeyframeAnchor);

// One iteration is an encoder after its keyframe writing its 39 deltas, each of 60 changes;
// "message" is the time per delta.
void BM_TelemetryEncodeDelta60(benchmark::State& state) {
  const normalized::Frame a = bench_frame(0);
  const normalized::Frame b = changed_frame(a, 1.0);
  wire::TelemetryEncoder primed;
  wire::encode_telemetry_frame(primed, a);
  for (auto _ : state) {
    wire::TelemetryEncoder encoder = primed;
    for (int i = 0; i < kDeltasPerKeyframe; ++i)
      benchmark::DoNotOptimize(wire::encode_telemetry_frame(encoder, i % 2 == 0 ? b : a));
  }
  state.counters["message"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kDeltasPerKeyframe),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TelemetryEncodeDelta60);

void BM_TelemetryDecodeKeyframe(benchmark::State& state) {
  wire::TelemetryEncoder encoder;
  const auto keyframe = wire::encode_telemetry_frame(encoder, bench_frame(0));
  wire::TelemetryDecoder decoder;
  for (auto _ : state) benchmark::DoNotOptimize(wire::decode_telemetry_frame(decoder, keyframe));
}
BENCHMARK(BM_TelemetryDecodeKeyframe);

// The decoder's bare work: 258 values widened into a frame.
void BM_TelemetryDecodeAnchor(benchmark::State& state) {
  wire::TelemetryEncoder encoder;
  const auto keyframe = wire::encode_telemetry_frame(encoder, bench_frame(0));
  for (auto _ : state) {
    normalized::Frame frame;
    for (std::size_t i = 0; i < frame.v.size(); ++i) {
      float value = 0;
      std::memcpy(&value, keyframe.data() + 21 + 4 * i, 4);
      frame.v[i] = value;
    }
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_TelemetryDecodeAnchor);

void BM_TelemetryDecodeDelta60(benchmark::State& state) {
  const normalized::Frame a = bench_frame(0);
  wire::TelemetryEncoder encoder;
  const auto keyframe = wire::encode_telemetry_frame(encoder, a);
  const auto delta = wire::encode_telemetry_frame(encoder, changed_frame(a, 1.0));
  wire::TelemetryDecoder decoder;
  wire::decode_telemetry_frame(decoder, keyframe);
  for (auto _ : state) benchmark::DoNotOptimize(wire::decode_telemetry_frame(decoder, delta));
  state.SetLabel(std::to_string(delta.size()) + " bytes");
}
BENCHMARK(BM_TelemetryDecodeDelta60);

std::string bench_code() {
  wire::ShareSecret secret;
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i);
  wire::EndpointAddress address;
  address.id.fill(0x66);
  address.id[0] = 0x58;
  wire::IpEntry loopback;
  loopback.bytes[0] = 127;
  loopback.bytes[3] = 1;
  loopback.port = 37000;
  address.ips = {loopback};
  return wire::make_engineer_code(secret, address);
}

void BM_ParseEngineerCode(benchmark::State& state) {
  const std::string code = bench_code();
  for (auto _ : state) benchmark::DoNotOptimize(wire::parse_engineer_code(code));
  state.SetLabel(std::to_string(code.size()) + " characters");
}
BENCHMARK(BM_ParseEngineerCode);

void BM_ParseEngineerCodeAnchor(benchmark::State& state) {
  const std::string code = bench_code();
  for (auto _ : state)
    benchmark::DoNotOptimize(varnell_core::codec::decode_base32_text(code.substr(6)));
}
BENCHMARK(BM_ParseEngineerCodeAnchor);

// The point check the code's reader makes of the endpoint id (on the curve, canonical, not of
// small order, in the main subgroup: the last is a scalar multiplication).
void BM_ParseEngineerCodePointCheck(benchmark::State& state) {
  std::uint8_t id[32];
  std::fill(std::begin(id), std::end(id), 0x66);
  id[0] = 0x58;
  for (auto _ : state) benchmark::DoNotOptimize(crypto_core_ed25519_is_valid_point(id));
}
BENCHMARK(BM_ParseEngineerCodePointCheck);

void BM_RegistryHash(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(wire::registry_hash());
}
BENCHMARK(BM_RegistryHash);

void BM_RegistryHashAnchor(benchmark::State& state) {
  std::string bytes;
  for (const auto& def : normalized::channel_catalogue()) {
    bytes += def.id;
    bytes += '\n';
  }
  for (auto _ : state) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    benchmark::DoNotOptimize(hash);
  }
  state.SetLabel(std::to_string(bytes.size()) + " bytes");
}
BENCHMARK(BM_RegistryHashAnchor);

}  // namespace

// seal_rtp and open_rtp of a 20 ms Opus packet (160 bytes behind a 12-byte header) in both
// voice modes (target 3 us each), beside the bare library calls sealing the same bytes into a
// buffer made once. With the 1-minute load average.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <vector>

#include "discord/discord_figures.h"
#include "discord/voice/crypto/rtp_crypto.h"

namespace {

namespace crypto = varnell_discord::voice::crypto;

crypto::VoiceKey bench_key() {
  crypto::VoiceKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(3 * i + 1);
  return key;
}

std::vector<std::uint8_t> opus_packet() {
  std::vector<std::uint8_t> packet = {0x80, 0x78, 0x00, 0x2a, 0x00, 0x00,
                                      0xbb, 0x80, 0x00, 0x00, 0x12, 0x34};
  for (int i = 0; i < 160; ++i) packet.push_back(static_cast<std::uint8_t>(i * 13));
  return packet;
}

crypto::VoiceMode mode_of(const benchmark::State& state) {
  return state.range(0) == 0 ? crypto::VoiceMode::Aes256Gcm : crypto::VoiceMode::XChaCha20Poly1305;
}

void BM_VoiceSealRtp(benchmark::State& state) {
  const auto key = bench_key();
  const auto packet = opus_packet();
  std::uint32_t counter = 0;
  for (auto _ : state) {
    auto sealed = crypto::seal_rtp(mode_of(state), key, packet, counter++);
    benchmark::DoNotOptimize(sealed);
  }
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceSealRtp)->ArgName("xchacha")->Arg(0)->Arg(1);

void BM_VoiceOpenRtp(benchmark::State& state) {
  const auto key = bench_key();
  const auto sealed = crypto::seal_rtp(mode_of(state), key, opus_packet(), 77);
  if (!sealed) {
    state.SkipWithError("sealing failed");
    return;
  }
  for (auto _ : state) {
    auto opened = crypto::open_rtp(mode_of(state), key, *sealed);
    benchmark::DoNotOptimize(opened);
  }
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceOpenRtp)->ArgName("xchacha")->Arg(0)->Arg(1);

// The anchor: libsodium sealing the same payload into a buffer made once (its AES-GCM where
// the processor has the instructions for it, else only XChaCha20-Poly1305 runs).
void BM_VoiceSealBareLibrary(benchmark::State& state) {
  if (sodium_init() < 0) {
    state.SkipWithError("libsodium did not start");
    return;
  }
  const bool aes = state.range(0) == 0;
  if (aes && !crypto_aead_aes256gcm_is_available()) {
    state.SkipWithError("no AES-GCM instructions");
    return;
  }
  const auto key = bench_key();
  const auto packet = opus_packet();
  std::vector<std::uint8_t> out(packet.size() + 16);
  std::uint8_t nonce[24] = {};
  unsigned long long written = 0;
  for (auto _ : state) {
    ++nonce[3];
    if (aes)
      crypto_aead_aes256gcm_encrypt(out.data(), &written, packet.data() + 12, packet.size() - 12,
                                    packet.data(), 12, nullptr, nonce, key.data());
    else
      crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &written, packet.data() + 12,
                                                 packet.size() - 12, packet.data(), 12, nullptr,
                                                 nonce, key.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceSealBareLibrary)->ArgName("xchacha")->Arg(0)->Arg(1);

}  // namespace

// "discord.json" and the bot token's seal: seal and unseal (goal ≤ 10 µs each) beside bare
// libsodium on the same bytes, a save on tmpfs (goal ≤ 1 ms) beside the safe writer alone, and
// a load of a 1 KiB file (goal ≤ 50 µs) beside reading it alone. Each run carries the 1-minute
// load average.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/discord/secret/token_seal.h"
#include "app/discord/settings_file.h"
#include "util/atomic_file.h"
#include "util/regular_file.h"

namespace {

namespace discord = varnell_app::discord;
namespace fs = std::filesystem;

constexpr const char* kToken =
    "MTIzNDU2Nzg5MDEyMzQ1Njc4.Gabcde.0123456789abcdefghijklmnopqrstuvwxyzAB";

double discord_bench_load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

discord::secret::SecretKey discord_bench_key() {
  discord::secret::SecretKey key{};
  key.fill(3);
  return key;
}

// A folder on tmpfs (/dev/shm when there is one), removed at the end.
struct DiscordScratch {
  fs::path dir;
  DiscordScratch() {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string name = (base / "varnell-discord-bench-XXXXXX").string();
    dir = ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
  }
  ~DiscordScratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_DiscordTokenSeal(benchmark::State& state) {
  const auto key = discord_bench_key();
  for (auto _ : state) benchmark::DoNotOptimize(discord::secret::seal_with(key, kToken));
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordTokenSeal);

void BM_DiscordTokenUnseal(benchmark::State& state) {
  const auto key = discord_bench_key();
  const std::string sealed = discord::secret::seal_with(key, kToken);
  for (auto _ : state) benchmark::DoNotOptimize(discord::secret::unseal_with(key, sealed));
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordTokenUnseal);

// The anchor: libsodium's secret box over the same token, a nonce drawn each time.
void BM_DiscordTokenSealBareSecretbox(benchmark::State& state) {
  if (sodium_init() < 0) state.SkipWithError("sodium_init");
  const auto key = discord_bench_key();
  const std::string token = kToken;
  std::vector<unsigned char> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 token.size());
  for (auto _ : state) {
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                          out.data(), key.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordTokenSealBareSecretbox);

void BM_DiscordSettingsSave(benchmark::State& state) {
  DiscordScratch scratch;
  const discord::secret::TokenSeal seal(scratch.dir / "config");
  const discord::DiscordSettings settings{kToken, true, 0.35F, 1234, "Pit Radio"};
  const fs::path file = scratch.dir / "discord.json";
  for (auto _ : state)
    if (!discord::save_discord_settings(file, settings, seal)) state.SkipWithError("save failed");
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordSettingsSave)->Unit(benchmark::kMicrosecond);

// The anchor: the safe writer alone with the same bytes.
void BM_DiscordSettingsSaveBareWriter(benchmark::State& state) {
  DiscordScratch scratch;
  const discord::DiscordSettings settings{kToken, true, 0.35F, 1234, "Pit Radio"};
  const std::string text = discord::render_discord_settings(
      settings, discord::secret::seal_with(discord_bench_key(), kToken));
  const fs::path file = scratch.dir / "discord.json";
  for (auto _ : state)
    if (!varnell_core::util::write_file_replacing(file, text, "json.tmp"))
      state.SkipWithError("write failed");
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordSettingsSaveBareWriter)->Unit(benchmark::kMicrosecond);

// A 1 KiB file: the settings with a long application name.
fs::path one_kib_file(const DiscordScratch& scratch, const discord::secret::TokenSeal& seal) {
  const fs::path file = scratch.dir / "discord.json";
  discord::DiscordSettings settings{kToken, true, 0.35F, 1234, std::string(820, 'n')};
  (void)discord::save_discord_settings(file, settings, seal);
  return file;
}

void BM_DiscordSettingsLoad1KiB(benchmark::State& state) {
  DiscordScratch scratch;
  const discord::secret::TokenSeal seal(scratch.dir / "config");
  const fs::path file = one_kib_file(scratch, seal);
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  for (auto _ : state) benchmark::DoNotOptimize(discord::load_discord_settings(file, seal));
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordSettingsLoad1KiB)->Unit(benchmark::kMicrosecond);

// The anchor: reading the same file alone.
void BM_DiscordSettingsLoad1KiBBareRead(benchmark::State& state) {
  DiscordScratch scratch;
  const discord::secret::TokenSeal seal(scratch.dir / "config");
  const fs::path file = one_kib_file(scratch, seal);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        varnell_core::util::read_limited_file(file, discord::kMaxDiscordSettingsBytes));
  state.counters["load_avg_1m"] = discord_bench_load_average();
}
BENCHMARK(BM_DiscordSettingsLoad1KiBBareRead)->Unit(benchmark::kMicrosecond);

}  // namespace

// The updater: verifying a 100 MiB package (the BLAKE2b-512 of the file and two Ed25519
// checks; target 0.5 s), one release check against the loopback HTTPS server (target
// 100 ms) and a whole apply of a 100 MiB package from it, counting the progress events a
// second (target at most 10 at 100 MB/s).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/updater/backend/minisign.h"
#include "app/updater/backend/update_backend.h"
#include "app/updater/updater.h"
#include "codec/base64.h"
#include "support/loopback_https_server.h"
#include "support/shell_fixture.h"

namespace {

namespace backend = varnell_app::updater::backend;
namespace updater = varnell_app::updater;
using Clock = std::chrono::steady_clock;

std::string b64(const std::string& text) {
  return varnell_core::codec::base64_encode(
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A key pair and minisign's texts of one package, made with libsodium as the tool makes them.
struct Signed {
  std::string key;        // the public key file in Base64
  std::string signature;  // the ".minisig" text in Base64
};

Signed sign(const std::vector<std::uint8_t>& package, const std::string& version) {
  if (sodium_init() < 0) std::abort();
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(pk, sk);
  const std::string id = "\x01\x02\x03\x04\x05\x06\x07\x08";
  std::string key_line = "Ed" + id + std::string(reinterpret_cast<char*>(pk), sizeof pk);
  unsigned char digest[64];
  crypto_generichash(digest, sizeof digest, package.data(), package.size(), nullptr, 0);
  unsigned char sig[64];
  crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
  const std::string comment = "timestamp:1\tversion:" + version;
  std::string global_input(reinterpret_cast<char*>(sig), sizeof sig);
  global_input += comment;
  unsigned char global[64];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                       global_input.size(), sk);
  const std::string sig_line = "ED" + id + std::string(reinterpret_cast<char*>(sig), sizeof sig);
  const std::string key_file =
      "untrusted comment: minisign public key 0807060504030201\n" + b64(key_line) + "\n";
  const std::string minisig =
      "untrusted comment: signature\n" + b64(sig_line) + "\ntrusted comment: " + comment + "\n" +
      b64(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
  return {b64(key_file), b64(minisig)};
}

constexpr std::size_t kPackageBytes = std::size_t{100} << 20;

void BM_UpdaterVerify100MiB(benchmark::State& state) {
  const std::vector<std::uint8_t> package(kPackageBytes, 0x5a);
  const Signed s = sign(package, "0.8.1");
  const auto key = backend::read_minisign_key(s.key);
  const auto sig = backend::read_minisign_signature(s.signature);
  if (!key || !sig) std::abort();
  for (auto _ : state) {
    auto ok = backend::verify_minisign(*key, *sig, package, "0.8.1");
    if (!ok) std::abort();
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}
BENCHMARK(BM_UpdaterVerify100MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The release channel on the loopback server, trusting its certificate.
backend::UpdateSettings loopback_settings(const varnell_test::LoopbackHttpsServer& server,
                                          const std::string& key) {
  backend::UpdateSettings settings;
  settings.endpoint = server.url("/api/updates/beta/{{target}}/{{arch}}/{{current_version}}");
  settings.publicKey = key;
  settings.makerHost = server.host();
  settings.installer = "/usr/bin/true";
  settings.caFile = server.ca_file().string();
  return settings;
}

void BM_UpdaterCheckLoopback(benchmark::State& state) {
  varnell_test::LoopbackHttpsServer server;
  const std::vector<std::uint8_t> package(16, 1);
  const Signed s = sign(package, "0.8.1");
  const std::string url = server.url("/api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe");
  server.route("/api/updates/beta/linux/x86_64/0.7.0",
               varnell_test::HttpsReply(200, R"({"version":"0.8.1","notes":"n","url":")" + url +
                                                 R"(","signature":")" + s.signature + "\"}"));
  const backend::UpdateSettings settings = loopback_settings(server, s.key);
  const backend::UpdateBackend service(settings, varnell_core::platform::steady_clock());
  for (auto _ : state) {
    auto found = service.check("0.7.0");
    if (!found || !*found) std::abort();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_UpdaterCheckLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the `update` events with phase downloading.
class CountingWindow final : public varnell_app::lib::state::EventChannel {
 public:
  bool send(std::string_view text) noexcept override {
    if (text.find(R"("phase":"downloading")") != std::string_view::npos) ++downloading;
    return true;
  }
  std::atomic<int> downloading{0};
};

void BM_UpdaterDownloadProgress100MiB(benchmark::State& state) {
  varnell_test::LoopbackHttpsServer server;
  const std::vector<std::uint8_t> package(kPackageBytes, 0x5a);
  const Signed s = sign(package, "0.8.1");
  const std::string path = "/api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe";
  server.route(path, varnell_test::HttpsReply(200, std::string(package.begin(), package.end())));
  server.route("/api/updates/beta/linux/x86_64/0.7.0",
               varnell_test::HttpsReply(200, R"({"version":"0.8.1","notes":null,"url":")" +
                                                 server.url(path) + R"(","signature":")" +
                                                 s.signature + "\"}"));
  const backend::UpdateSettings settings = loopback_settings(server, s.key);
  double events = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The engine lets the preflight pass and puts the install off once the package is in, so
    // each round downloads and nothing is installed.
    varnell_test::ShellFixture f;
    auto window = std::make_shared<CountingWindow>();
    varnell_app::lib::state::store_subscriber(*f.shell->subscribers, "main", window);
    updater::Updater app("0.7.0", settings);
    app.attach(*f.shell);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
      namespace command = varnell_core::engine::command;
      while (!stop) {
        auto m = f.engine->receive_until(Clock::now() + std::chrono::milliseconds(20));
        if (!m) continue;
        if (auto* q = std::get_if<command::QueryBusy>(&m->body))
          q->reply.send(command::ReplyText{});
        // Entering maintenance finds a session: the job puts the update off after the download.
        if (auto* e = std::get_if<command::EnterMaintenanceIfIdle>(&m->body))
          e->reply.send(command::ReplyText{"update.session"});
      }
    });
    if (!app.updater_check()) std::abort();
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!app.updater_apply()) std::abort();
    while (app.updater_snapshot().phase == updater::UpdatePhase::Downloading)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    app.wait_for_apply();
    stop = true;
    engine.join();
    events += window->downloading.load() - 1;  // the apply's own answer event is no progress
    state.ResumeTiming();
  }
  state.counters["events_per_s"] = events / seconds;
  state.counters["MB_per_s"] =
      static_cast<double>(state.iterations() * kPackageBytes) / 1e6 / seconds;
}
BENCHMARK(BM_UpdaterDownloadProgress100MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

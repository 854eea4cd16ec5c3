// Requests while following a driver: the routing decision for a local and for a refused
// method (target 1 us each) beside the bare allow-list look-up; a forwarded list_sessions on a
// 50-session library, engineer to driver and back over real QUIC on loopback (p50 10 ms, p99
// 30 ms; 16 at once 80 ms for all), beside the driver's bridge_call of it; a 10 MB session
// exported by the driver and copied into the engineer's library (2 s), beside the same export
// and copy_session on one app. With the load average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "async/blocking_select.h"
#include "bridge/bridge.h"
#include "gate/app_data_gate.h"
#include "json/json.h"
#include "remote/entry/remote_methods.h"
#include "remote/entry/route_while_following.h"
#include "remote/follow/remote_connect.h"
#include "remote/remote_link.h"
#include "remote/share/engineer_allow_list.h"
#include "remote/share/share_start.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"
#include "support/paths.h"

namespace {

namespace remote = varnell_core::remote;
namespace entry = varnell_core::remote::entry;
namespace bridge = varnell_core::bridge;
namespace json = varnell_core::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = entry::RemoteAnswer::Kind;

double entry_load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double entry_percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

std::shared_ptr<remote::RemoteLink> quiet_link(const std::filesystem::path& dir) {
  auto link = remote::new_remote_link(
      dir, [](std::string) {}, std::make_shared<varnell_core::normalized::LatestFrameSlot>(), true);
  link->share_bind_address = "127.0.0.1";
  link->engineer_bind_address = "127.0.0.1";
  link->engine_event_kinds = {"session"};
  return link;
}

// `sessions` finished sessions of `laps` laps of `samples` samples each.
void store_library(const std::filesystem::path& dir, int sessions, int laps, int samples) {
  using namespace varnell_test::laps;
  auto db = open_db(dir);
  const auto lap_samples = straight_samples(samples);
  for (int s = 0; s < sessions; ++s) {
    const std::string id = "s" + std::to_string(s);
    rankable_session(db, id);
    for (int l = 1; l <= laps; ++l) {
      if (!varnell_core::storage::laps::store_lap(
              db, id, clean_lap(id + "-" + std::to_string(l), l, 90'000 + l), l,
              std::span<const model::LapSample>(lap_samples),
              std::pair{trace_of(samples), varnell_core::analysis::LapAnalysis{}}))
        std::abort();
    }
    if (!sdb::close_session(db, id)) std::abort();
  }
}

// A driver sharing its library and an engineer following it, connected.
struct FollowPair {
  varnell_test::TempDir driver_dir, engineer_dir;
  std::shared_ptr<remote::RemoteLink> driver, engineer;
  FollowPair(int sessions, int laps, int samples) {
    store_library(driver_dir.path(), sessions, laps, samples);
    driver = quiet_link(driver_dir.path());
    engineer = quiet_link(engineer_dir.path());
    remote::share::ShareServices services;
    services.online_wait = 0ms;
    services.relay.gate = varnell_core::gate::AppDataGate::create();
    auto code = remote::share::remote_share_start(driver, "Car 7", services);
    if (!code || !remote::follow::remote_connect(engineer, *code, "Desk 2")) std::abort();
    for (int i = 0; i < 500 && entry::remote_sync_source(*engineer) == nullptr; ++i)
      std::this_thread::sleep_for(10ms);
  }
  ~FollowPair() {
    remote::remote_disconnect(*engineer);
    remote::remote_share_stop(*driver);
  }
};

// A forwarded request's answer text, or abort.
std::string wait_answer(entry::RemoteAnswer& answer) {
  if (answer.kind != Kind::Pending) std::abort();
  varnell_core::async::Deadline deadline(Clock::now() + 60s);
  varnell_core::async::select_blocking(*answer.pending, deadline);
  auto got = answer.pending->try_receive();
  if (!got || !*got) std::abort();
  return std::move(**got);
}

void BM_RouteLocalMethodWhileFollowing(benchmark::State& state) {
  varnell_test::TempDir dir;
  auto link = quiet_link(dir.path());
  link->following = true;
  const json::Value params = json::Value::object();
  for (auto _ : state)
    benchmark::DoNotOptimize(entry::route_while_following(*link, "app_info", true, params));
  state.counters["load_avg_1m"] = entry_load_average();
}

void BM_RouteRefusedMethodWhileFollowing(benchmark::State& state) {
  varnell_test::TempDir dir;
  auto link = quiet_link(dir.path());
  link->following = true;
  const json::Value params = json::Value::object();
  for (auto _ : state)
    benchmark::DoNotOptimize(entry::route_while_following(*link, "setup_save", false, params));
  state.counters["load_avg_1m"] = entry_load_average();
}

// The anchor: the allow-list's look-up of a name alone.
void BM_EngineerListLookupAnchor(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(remote::share::engineer_method_allowed("setup_save"));
  state.counters["load_avg_1m"] = entry_load_average();
}

// Arg: requests at once. One iteration is one round of them; p50 and p99 over the rounds
// (of each request for one at once, of the whole round for 16).
void BM_ForwardedListSessions(benchmark::State& state) {
  FollowPair pair(50, 1, 40);
  const auto at_once = static_cast<std::size_t>(state.range(0));
  std::vector<double> ms;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<entry::RemoteAnswer> answers;
    for (std::size_t i = 0; i < at_once; ++i)
      answers.push_back(entry::route_while_following(*pair.engineer, "list_sessions", true,
                                                     json::Value::object()));
    for (auto& answer : answers) bytes = wait_answer(answer).size();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["p50_ms"] = entry_percentile(ms, 0.5);
  state.counters["p99_ms"] = entry_percentile(ms, 0.99);
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["load_avg_1m"] = entry_load_average();
}

// The anchor: the driver's bridge_call of the same request on the calling thread.
void BM_ListSessionsBridgeAnchor(benchmark::State& state) {
  varnell_test::TempDir dir;
  store_library(dir.path(), 50, 1, 40);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        bridge::bridge_call("list_sessions", json::Value::object(), dir.path(), {}));
  state.counters["load_avg_1m"] = entry_load_average();
}

// A session of about 10 MB as a file: 40 laps of 18,000 samples.
constexpr int kBigLaps = 40;
constexpr int kBigSamples = 18000;

void BM_ExportThenCopySyncedSession(benchmark::State& state) {
  FollowPair pair(1, kBigLaps, kBigSamples);
  const json::Value source = entry::remote_sync_source(*pair.engineer);
  std::size_t file_bytes = 0;
  for (auto _ : state) {
    auto answer =
        entry::route_while_following(*pair.engineer, "export_session", true, {{"sessionId", "s0"}});
    const json::Value file = json::parse(wait_answer(answer)).value();
    file_bytes = file.get_ref<const std::string&>().size();
    const auto copied = entry::copy_synced_session(
        *pair.engineer,
        {{"sourceId", source["id"]}, {"generation", source["generation"]}, {"json", file}});
    if (!copied) std::abort();
  }
  state.counters["file_mb"] = static_cast<double>(file_bytes) / 1e6;
  state.counters["load_avg_1m"] = entry_load_average();
}

// The anchor: the same export and copy_session through bridge_call on one app.
void BM_ExportThenCopyBridgeAnchor(benchmark::State& state) {
  varnell_test::TempDir from, to;
  store_library(from.path(), 1, kBigLaps, kBigSamples);
  for (auto _ : state) {
    const auto file = bridge::bridge_call("export_session", {{"sessionId", "s0"}}, from.path(), {});
    benchmark::DoNotOptimize(
        bridge::bridge_call("copy_session", {{"json", file.value}}, to.path(), {}));
  }
  state.counters["load_avg_1m"] = entry_load_average();
}

BENCHMARK(BM_RouteLocalMethodWhileFollowing);
BENCHMARK(BM_RouteRefusedMethodWhileFollowing);
BENCHMARK(BM_EngineerListLookupAnchor);
BENCHMARK(BM_ForwardedListSessions)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ForwardedListSessions)
    ->Arg(16)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ListSessionsBridgeAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportThenCopySyncedSession)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExportThenCopyBridgeAnchor)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

// The voice connection against the fake voice server on 127.0.0.1, TLS and UDP included:
// a join through the voice manager to its standing connection (op 4's answers given at once,
// then the voice handshake: WebSocket, Hello, Identify, Ready, IP discovery, Select Protocol,
// Session Description; target p50 100 ms), beside its anchor in the same run, the same join
// without a connector (the gateway half alone); and a dropped connection to its Resumed
// (target 1 s). With the 1-minute load average.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "discord/discord_figures.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/connection/voice_connector.h"
#include "discord/voice/voice_manager.h"

namespace {

namespace fake_voice = varnell_discord::testing::fake_voice;

using Clock = std::chrono::steady_clock;
namespace async = varnell_core::async;
namespace voice_connection = varnell_discord::voice::connection;
namespace discord_gateway = varnell_discord::gateway;
namespace discord_voice = varnell_discord::voice;
using namespace std::chrono_literals;

constexpr std::uint64_t kBot = 99;
constexpr std::uint64_t kGuild = 100;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void join_to_standing(benchmark::State& state, bool with_connector) {
  auto runtime = async::Runtime::start({.thread_name = "bench-voice", .workers = 2});
  auto server = fake_voice::FakeVoiceServer::start({}, "sess", "tok");
  if (!runtime || !server) {
    state.SkipWithError("the runtime or the fake did not start");
    return;
  }
  auto queue = std::make_shared<discord_gateway::CommandQueue>();
  auto shards = std::make_shared<discord_voice::ShardMap>();
  shards->emplace(0, discord_gateway::CommandSender(queue));
  std::shared_ptr<discord_voice::VoiceConnector> connector;
  if (with_connector) {
    voice_connection::VoiceConnectorOptions options;
    options.extra_ca = (*server)->ca_pem();
    options.loopback_only = true;
    connector = voice_connection::make_voice_connector(**runtime, options);
  }
  auto manager = discord_voice::VoiceManager::create(**runtime, shards, kBot,
                                                     discord_voice::kBotVoiceSettings, connector);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::promise<discord_voice::JoinResult> done;
    auto future = done.get_future();
    manager->join(kGuild, 200,
                  [&done](discord_voice::JoinResult r) { done.set_value(std::move(r)); });
    manager->process_event(discord_gateway::VoiceStateUpdate{kBot, kGuild, 200, "sess"});
    manager->process_event(
        discord_gateway::VoiceServerUpdate{kGuild, "tok", (*server)->endpoint()});
    if (future.wait_for(15s) != std::future_status::ready || !future.get()) {
      state.SkipWithError("the join failed");
      return;
    }
    ms.push_back(ms_since(start));
    state.PauseTiming();
    (void)manager->remove(kGuild);  // the next join makes a new connection
    while (queue->take()) {
    }
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = varnell_bench::discord::percentile(ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}

void BM_VoiceJoinWithHandshake(benchmark::State& state) { join_to_standing(state, true); }
BENCHMARK(BM_VoiceJoinWithHandshake)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VoiceJoinGatewayHalfOnly(benchmark::State& state) { join_to_standing(state, false); }
BENCHMARK(BM_VoiceJoinGatewayHalfOnly)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Each iteration: a fresh fake that drops the call's TCP connection 100 ms after its Session
// Description; timed from that drop (the fake's timer starts as it sends the description) to
// the session's Resumed.
void BM_VoiceDropToResumed(benchmark::State& state) {
  auto runtime = async::Runtime::start({.thread_name = "bench-voice", .workers = 2});
  if (!runtime) {
    state.SkipWithError("the runtime did not start");
    return;
  }
  constexpr auto kDropAfter = 100ms;
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    fake_voice::FakeVoiceScenario scenario;
    scenario.drop_after = kDropAfter;
    auto server = fake_voice::FakeVoiceServer::start(scenario, "sess", "tok");
    if (!server) {
      state.SkipWithError("the fake did not start");
      return;
    }
    std::promise<Clock::time_point> stood;
    auto stood_at = stood.get_future();
    voice_connection::VoiceSessionOptions options;
    options.extra_ca = (*server)->ca_pem();
    options.loopback_only = true;
    auto session = voice_connection::VoiceSession::start(
        **runtime, {(*server)->endpoint(), {kGuild, kBot, "sess", "tok"}}, options,
        {[&stood](varnell_core::Result<voice_connection::VoiceEstablished>) {
           stood.set_value(Clock::now());
         },
         {}});
    state.ResumeTiming();
    if (stood_at.wait_for(10s) != std::future_status::ready) {
      state.SkipWithError("no connection");
      return;
    }
    const auto dropped = stood_at.get() + kDropAfter;
    const auto until = Clock::now() + 10s;
    while (session->counts().resumes == 0 && Clock::now() < until) std::this_thread::sleep_for(1ms);
    if (session->counts().resumes == 0) {
      state.SkipWithError("no resume");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - dropped).count());
    state.PauseTiming();
    session->close();
    session.reset();
    server->reset();
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = varnell_bench::discord::percentile(ms, 0.5);
  state.counters["max_ms"] = varnell_bench::discord::percentile(ms, 1.0);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_VoiceDropToResumed)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

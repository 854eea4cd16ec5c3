// The bot's gateway half against the fake on 127.0.0.1, with the 1-minute load average:
// - a GUILD_CREATE of 500 channels and 1,000 voice states read (target 2 ms) beside the bare
//   parse of the same text;
// - a gateway frame to the status it changes (a new guild's count; p99 target 1 ms);
// - the owner's voice state to "inVoice" at the fake (p50 target 50 ms), and with the voice
//   handshake at the fake voice server through the runners' connector (p50 target 100 ms)
//   beside it;
// - heartbeat lateness while the loop is held 1.5 s (target 5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "discord/bot/discord_bot.h"
#include "discord/discord_figures.h"
#include "discord/gateway/gateway_events.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/call.h"
#include "discord/voice/connection/bot_voice_connector.h"
#include "discord/voice/voice_connection.h"
#include "json/json.h"

namespace {
namespace gateway_bench {

namespace bot = varnell_discord::bot;
namespace rest = varnell_discord::rest;
namespace fake = varnell_discord::testing::fake_discord;
namespace gateway = varnell_discord::gateway;
namespace voice = varnell_discord::voice;
namespace json = varnell_core::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Both the fake and the bot are started with this one value in `start_rig`, so the two sides agree
// on it.
const std::string kToken(59, 'g');

// The `i ?` test puts a comma before each element but the first, which keeps both arrays valid
// JSON. Voice states spread over the channels by `i % 500`, so each channel holds two: users 5000
// and 5500 are both in channel 1000.
std::string big_guild_create() {
  std::string channels;
  for (int i = 0; i < 500; ++i)
    channels += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(1000 + i) +
                R"(","name":"Channel )" + std::to_string(i) + R"(","type":2,"position":3})";
  std::string states;
  for (int i = 0; i < 1000; ++i)
    states += (i ? "," : "") + std::string(R"({"user_id":")") + std::to_string(5000 + i) +
              R"(","channel_id":")" + std::to_string(1000 + i % 500) +
              R"(","session_id":"s","self_mute":false,"self_deaf":false})";
  return R"({"op":0,"s":2,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit","channels":[)" +
         channels + R"(],"voice_states":[)" + states + "]}}";
}

void BM_GatewayGuildCreate500Channels(benchmark::State& state) {
  // Built once outside the loop, so only the reading is timed. The bare parse below builds the
  // same text, which makes the difference between the two the cost of turning JSON into an event.
  const std::string text = big_guild_create();
  for (auto _ : state) benchmark::DoNotOptimize(gateway::read_gateway_message(text));
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_GatewayGuildCreate500Channels)->Unit(benchmark::kMillisecond);

void BM_GatewayGuildCreateBareParse(benchmark::State& state) {
  const std::string text = big_guild_create();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse_node(text));
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_GatewayGuildCreateBareParse)->Unit(benchmark::kMillisecond);

// Members are destroyed in reverse order, so the rig lets go of the controller before the fakes it
// talks to. An empty `controller` is how `start_rig` tells that a fake did not start.
struct Rig {
  std::unique_ptr<varnell_discord::testing::fake_voice::FakeVoiceServer> voice_server;
  std::unique_ptr<fake::FakeDiscord> served;
  std::shared_ptr<bot::DiscordBot> controller;
};

// `with_voice`: a fake voice server that the gateway's answers name, and the runners' own
// connector in place of `connector`.
Rig start_rig(const std::string& gateway_json,
              std::shared_ptr<voice::VoiceConnector> connector = {}, bool with_voice = false) {
  rest::forbid_non_loopback();
  Rig rig;
  std::string gateway_text = gateway_json;
  if (with_voice) {
    auto voice_server =
        varnell_discord::testing::fake_voice::FakeVoiceServer::start({}, "ok", "ok");
    if (!voice_server) return rig;
    rig.voice_server = std::move(*voice_server);
    // `substr(1)` drops the opening brace so that the endpoint can go in front: `{"events":[]}`
    // becomes `{"voiceEndpoint":"...","events":[]}`. The added comma means that `gateway_json`
    // needs at least one member when `with_voice` is set.
    gateway_text =
        R"({"voiceEndpoint":")" + rig.voice_server->endpoint() + "\"," + gateway_json.substr(1);
  }
  auto script = fake::read_fake_gateway_scenario("{\"gateway\":" + gateway_text + "}");
  // The team's owner is user 42, whose voice states the benchmarks below send, and the bot itself
  // is user 99. A scenario that cannot be read is replaced by a default one, so its events are
  // missing and the caller's wait runs out.
  auto started = fake::FakeDiscord::start(
      {{"/api/v10/applications/@me",
        {200, R"({"id":"1234","name":"Pit Radio","team":{"owner_user_id":"42"}})"}},
       {"/api/v10/users/@me",
        {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":false})"}}},
      kToken, {}, script ? std::move(*script) : fake::FakeGatewayScenario{});
  if (!started) return rig;
  rig.served = std::move(*started);
  bot::BotOptions options;
  options.endpoints.rest = rig.served->rest_base();
  options.endpoints.gateway = rig.served->gateway();
  options.endpoints.extra_ca = rig.served->ca_pem();
  options.voice_connector = std::move(connector);
  // The bot now reaches two fakes with a certificate each, so both go into `extra_ca`, and the
  // voice connector gets the joined text. This connector overwrites the one passed in.
  if (rig.voice_server) {
    options.endpoints.extra_ca += rig.voice_server->ca_pem();
    varnell_discord::voice::connection::VoiceConnectorOptions voice_options;
    voice_options.extra_ca = options.endpoints.extra_ca;
    voice_options.loopback_only = true;
    options.voice_connector =
        varnell_discord::voice::connection::make_bot_voice_connector(voice_options);
  }
  // The result of the start is dropped. A bot that failed to start shows up as a status that does
  // not reach the awaited state, so callers must go through `wait_for` before they measure.
  rig.controller = bot::new_discord_bot(nullptr, std::move(options));
  (void)bot::start_discord_bot(*rig.controller, kToken);
  return rig;
}

// Polls without sleeping, so no sleep interval is added to the measured times, at the price of a
// busy core. `done` is asked before the deadline is checked, so it runs at least once.
template <class Done>
bool wait_for(Done done, std::chrono::milliseconds limit = 5s) {
  const auto deadline = Clock::now() + limit;
  while (!done())
    if (Clock::now() > deadline) return false;
  return true;
}

void BM_GatewayFrameToStatus(benchmark::State& state) {
  Rig rig = start_rig("{}");
  // The null check has to come first, because the lambda dereferences the controller.
  if (!rig.controller ||
      !wait_for([&] { return bot::discord_status_copy(*rig.controller).state == "waiting"; })) {
    state.SkipWithError("the bot did not connect");
    return;
  }
  std::vector<double> ms;
  // Goes up with each dispatch, so every frame names a guild the bot has not seen and the server
  // count can rise.
  std::uint64_t guild = 100;
  for (auto _ : state) {
    // Read before the dispatch: taken later, the count might already include the new guild and the
    // wait would not end.
    const std::uint64_t servers = bot::discord_status_copy(*rig.controller).servers;
    const auto sent = Clock::now();
    rig.served->dispatch("GUILD_CREATE", R"({"id":")" + std::to_string(guild++) +
                                             R"(","name":"G","channels":[],"voice_states":[]})");
    if (!wait_for([&] { return bot::discord_status_copy(*rig.controller).servers > servers; })) {
      state.SkipWithError("the status did not change");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  state.counters["p50_ms"] = varnell_bench::discord::percentile(ms, 0.5);
  // With 300 samples the index is 0.99 x 299 = 296.01, cut to 296: the fourth largest time.
  state.counters["p99_ms"] = varnell_bench::discord::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_GatewayFrameToStatus)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each join makes a new voice connection: the leave before it ended the last one.
void owner_voice_state_to_in_voice(benchmark::State& state, bool with_voice) {
  Rig rig = start_rig(
      R"({"events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit","channels":[{"id":"200","name":"Radio"}],"voice_states":[]}}]})",
      {}, with_voice);
  // One server in the status means the scenario's GUILD_CREATE was read, so the bot knows the
  // guild before the owner joins its channel.
  if (!rig.controller ||
      !wait_for([&] { return bot::discord_status_copy(*rig.controller).servers == 1; })) {
    state.SkipWithError("the bot did not connect");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto sent = Clock::now();
    rig.served->dispatch(
        "VOICE_STATE_UPDATE",
        R"({"user_id":"42","guild_id":"100","channel_id":"200","session_id":"o"})");
    if (!wait_for([&] { return bot::discord_status_copy(*rig.controller).state == "inVoice"; })) {
      state.SkipWithError("the bot did not join");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    // The leave is kept out of the benchmark's own time; the sample for the percentiles is already
    // stored.
    state.PauseTiming();
    rig.served->dispatch("VOICE_STATE_UPDATE",
                         R"({"user_id":"42","guild_id":"100","channel_id":null,"session_id":"o"})");
    // The next round needs this state: a status still at "inVoice" would end its wait at once,
    // with a time near zero.
    wait_for([&] { return bot::discord_status_copy(*rig.controller).state == "waiting"; });
    std::this_thread::sleep_for(20ms);  // the leave's own answer
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = varnell_bench::discord::percentile(ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
  if (rig.voice_server)
    state.counters["voice_connections"] = static_cast<double>(rig.voice_server->connections());
}

void BM_OwnerVoiceStateToInVoice(benchmark::State& state) {
  owner_voice_state_to_in_voice(state, false);
}
BENCHMARK(BM_OwnerVoiceStateToInVoice)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Differs from the run above only in `with_voice`, so the gap between their figures is what the
// voice handshake adds.
void BM_OwnerVoiceStateToInVoiceWithTheVoiceHandshake(benchmark::State& state) {
  owner_voice_state_to_in_voice(state, true);
}
BENCHMARK(BM_OwnerVoiceStateToInVoiceWithTheVoiceHandshake)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Holds the loop: the connector is called from the loop's processing of the voice server.
class HoldingConnector : public voice::VoiceConnector {
 public:
  void connect(std::shared_ptr<voice::Call>, voice::VoiceServerInfo, const voice::VoiceSettings&,
               voice::ConnectDone done) override {
    // Sleeps on the caller's thread and calls `done` only afterwards, so "inVoice" cannot come
    // before the hold is over. At a 50 ms interval, 30 heartbeats fall due meanwhile.
    std::this_thread::sleep_for(1500ms);
    done(std::nullopt);
  }
};

void BM_HeartbeatLatenessWhileTheLoopIsHeld(benchmark::State& state) {
  double worst_ms = 0;
  for (auto _ : state) {
    // The owner is already in channel 200 in the guild's own voice states, so the join needs no
    // further event. It comes at 200 ms, which leaves time for some heartbeats before the hold.
    Rig rig = start_rig(
        R"({"helloIntervalMs":50,"events":[{"atMs":200,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit","channels":[],"voice_states":[{"user_id":"42","channel_id":"200"}]}}]})",
        std::make_shared<HoldingConnector>());
    if (!rig.controller ||
        !wait_for([&] { return bot::discord_status_copy(*rig.controller).state == "inVoice"; },
                  10s)) {
      state.SkipWithError("the bot did not join");
      return;
    }
    // Taken after "inVoice", so the list covers the whole hold.
    const auto beats = rig.served->gateway_heartbeat_times();
    // Starts at 2, which leaves out the gap between the first two beats; fewer than three beats
    // give no gap at all.
    for (std::size_t i = 2; i < beats.size(); ++i) {
      const double gap = std::chrono::duration<double, std::milli>(beats[i] - beats[i - 1]).count();
      // A gap of 53 ms counts as 3 ms late, and one of 48 ms leaves the worst as it was.
      // Heartbeats stopped by the hold would show as roughly 1,450 ms.
      worst_ms = std::max(worst_ms, gap - 50.0);
    }
    // Shows how much the worst lateness rests on: 0 ms from two beats would mean that nothing was
    // compared.
    state.counters["beats"] = static_cast<double>(beats.size());
  }
  state.counters["worst_late_ms"] = worst_ms;
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}
BENCHMARK(BM_HeartbeatLatenessWhileTheLoopIsHeld)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace gateway_bench
}  // namespace

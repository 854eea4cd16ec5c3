// A token check against the fake Discord on 127.0.0.1, TLS included (a fresh connection and
// handshake each time, as the check makes): p50 and p99 (targets 20 ms and 60 ms), beside its
// anchor in the same run, the bare REST GET of the same route awaited on a promise. With the
// 1-minute load average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "discord/bot/discord_bot.h"
#include "discord/discord_figures.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"

namespace {

namespace bot = varnell_discord::bot;
namespace rest = varnell_discord::rest;
namespace fake = varnell_discord::testing::fake_discord;
using Clock = std::chrono::steady_clock;

const std::string kCheckToken(59, 'b');

std::unique_ptr<fake::FakeDiscord> serve_application() {
  rest::forbid_non_loopback();
  auto started = fake::FakeDiscord::start(
      {{"/api/v10/applications/@me",
        {200,
         R"({"id":"1234","name":"Pit Radio","owner":{"id":"7"},"team":{"owner_user_id":"42"}})"}}},
      kCheckToken);
  return started ? std::move(*started) : nullptr;
}

rest::DiscordEndpoints endpoints_of(const fake::FakeDiscord& served) {
  rest::DiscordEndpoints at;
  at.rest = served.rest_base();
  at.gateway = served.gateway();
  at.extra_ca = served.ca_pem();
  return at;
}

template <class Call>
void time_each_ms(benchmark::State& state, Call&& call) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!call()) {
      state.SkipWithError("the request failed");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  state.counters["p50_ms"] = varnell_bench::discord::percentile(ms, 0.5);
  state.counters["p99_ms"] = varnell_bench::discord::percentile(ms, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}

void BM_DiscordTokenCheck(benchmark::State& state) {
  auto served = serve_application();
  if (!served) return state.SkipWithError("no fake");
  bot::BotOptions options;
  options.endpoints = endpoints_of(*served);
  auto controller = bot::new_discord_bot(nullptr, std::move(options));
  time_each_ms(state, [&] { return bool(bot::validate_discord_token(*controller, kCheckToken)); });
}
BENCHMARK(BM_DiscordTokenCheck)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

// Anchor: the bare GET of the same route on the bot's runtime.
void BM_DiscordTokenCheckAnchor(benchmark::State& state) {
  auto served = serve_application();
  if (!served) return state.SkipWithError("no fake");
  bot::BotOptions options;
  options.endpoints = endpoints_of(*served);
  auto controller = bot::new_discord_bot(nullptr, options);
  auto runtime = bot::discord_runtime(*controller);
  if (!runtime) return state.SkipWithError("no runtime");
  const rest::RestClient client{"Bot " + kCheckToken, options.endpoints};
  time_each_ms(state, [&] {
    std::promise<bool> answered;
    auto answer = answered.get_future();
    rest::rest_get(
        (*runtime)->runtime(), client, "applications/@me",
        [&answered](varnell_core::Result<std::string> body) { answered.set_value(bool(body)); });
    return answer.get();
  });
}
BENCHMARK(BM_DiscordTokenCheckAnchor)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

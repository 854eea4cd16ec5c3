// The Discord bot's request methods: `discord_status` (goal ≤ 20 µs) beside the controller's
// bare status copy, 50 `discord_volume` calls at once (goal ≤ 1 s for all 50, saves on tmpfs)
// beside 50 bare saves one after another, and a window's `discord_status` through the router
// and back, the blocking pool's hand-off included (goal ≤ 50 µs), beside `deployment_info`,
// a row answered on the worker. Each run carries the 1-minute load average.
#include <benchmark/benchmark.h>
#include <stdlib.h>

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/discord/discord_methods.h"
#include "app/discord/settings_file.h"
#include "app/lib/router/router_task.h"
#include "bridge/scratch_dir.h"
#include "discord/bot/bot_status.h"
#include "json/json.h"
#include "log/log.h"
#include "support/shell_fixture.h"

namespace {

namespace discord = varnell_app::discord;
namespace bot = varnell_discord::bot;
namespace json = varnell_core::json;
namespace fs = std::filesystem;

double methods_bench_load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// A Discord state over a folder on tmpfs (/dev/shm when there is one), removed at the end.
struct MethodsRig {
  fs::path dir;
  std::shared_ptr<discord::DiscordState> state;
  discord::OpenInBrowser opener = [](const std::string&) { return std::nullopt; };
  MethodsRig() {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string name = (base / "varnell-discord-methods-XXXXXX").string();
    dir = ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
    state = std::make_shared<discord::DiscordState>(
        dir / "discord.json", bot::new_discord_bot(nullptr), discord::default_discord_settings(),
        discord::secret::TokenSeal(dir / "config"));
  }
  ~MethodsRig() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_DiscordStatusMethod(benchmark::State& state) {
  MethodsRig rig;
  const json::Value params = json::Value::object();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        discord::discord_dispatch(*rig.state, rig.opener, "discord_status", params));
  state.counters["load_avg_1m"] = methods_bench_load_average();
}
BENCHMARK(BM_DiscordStatusMethod);

void BM_DiscordStatusBareCopy(benchmark::State& state) {
  MethodsRig rig;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        bot::bot_status_json(bot::discord_status_copy(*rig.state->controller)));
  state.counters["load_avg_1m"] = methods_bench_load_average();
}
BENCHMARK(BM_DiscordStatusBareCopy);

void BM_DiscordFiftyVolumesAtOnce(benchmark::State& state) {
  MethodsRig rig;
  for (auto _ : state) {
    std::vector<std::thread> callers;
    for (int i = 0; i < 50; ++i)
      callers.emplace_back([&rig, i] {
        json::Value params = json::Value::object();
        params["volume"] = i / 50.0;
        benchmark::DoNotOptimize(
            discord::discord_dispatch(*rig.state, rig.opener, "discord_volume", params));
      });
    for (auto& t : callers) t.join();
  }
  state.counters["load_avg_1m"] = methods_bench_load_average();
}
BENCHMARK(BM_DiscordFiftyVolumesAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiscordFiftyBareSaves(benchmark::State& state) {
  MethodsRig rig;
  const auto settings = discord::default_discord_settings();
  for (auto _ : state)
    for (int i = 0; i < 50; ++i)
      benchmark::DoNotOptimize(
          discord::save_discord_settings(rig.state->settings_path, settings, rig.state->seal));
  state.counters["load_avg_1m"] = methods_bench_load_average();
}
BENCHMARK(BM_DiscordFiftyBareSaves)->Unit(benchmark::kMillisecond)->UseRealTime();

// One window's requests through the router, awaited one after another on a loop of this
// thread's own: each answer comes back from where its row runs.
void run_window_requests(benchmark::State& state, const char* method) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  varnell_bench::ScratchDir dir;
  varnell_test::ShellFixture f{dir.path};
  auto rt = varnell_app::lib::runtime::Runtime::start({2, 4}).value();
  boost::asio::io_context context(1);
  auto loop = [](benchmark::State& s, varnell_app::lib::runtime::Runtime& r,
                 varnell_app::lib::state::Shell& shell,
                 const char* m) -> varnell_app::lib::runtime::Task<void> {
    const json::Value params = json::Value::object();
    for (auto _ : s) {
      auto answer =
          co_await varnell_app::lib::router::dispatch_request(r, shell, m, params, "main");
      if (!answer) s.SkipWithError(answer.error().c_str());
      benchmark::DoNotOptimize(answer);
    }
  };
  boost::asio::co_spawn(context, loop(state, *rt, *f.shell, method), boost::asio::detached);
  context.run();
  state.counters["load_avg_1m"] = methods_bench_load_average();
}

void BM_DiscordStatusThroughTheRouter(benchmark::State& state) {
  run_window_requests(state, "discord_status");
}
BENCHMARK(BM_DiscordStatusThroughTheRouter)->UseRealTime();

void BM_DeploymentInfoThroughTheRouter(benchmark::State& state) {
  run_window_requests(state, "deployment_info");
}
BENCHMARK(BM_DeploymentInfoThroughTheRouter)->UseRealTime();

}  // namespace

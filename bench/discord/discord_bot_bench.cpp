// The Discord controller as the engine thread meets it: `play_discord_clip` while a status
// poller and four volume writers run on threads of their own and a reader drains the channel
// as the bot task would (target p99 2 us a call), and `discord_status_copy` of a status with
// its texts set (target 1 us). Each beside its anchor in the same run: a bare send on the
// unbounded queue the controller uses, and a copy of the same status under a plain mutex.
// With the 1-minute load average.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async/queue.h"
#include "discord/bot/bot_status.h"
#include "discord/bot/discord_bot.h"
#include "discord/discord_figures.h"
#include "discord/testing/command_tap.h"

namespace {

namespace bot = varnell_discord::bot;
namespace async = varnell_core::async;
using Clock = std::chrono::steady_clock;

// The threads around the engine thread while it plays: a poller copying the status and four
// writers setting the volume, as fast as they can, and the channel's reader every 100 us.
class Neighbours {
 public:
  Neighbours(bot::DiscordBot& controller, std::function<void()> drain) {
    threads_.emplace_back([this, &controller] {
      while (!stop_.load(std::memory_order_relaxed))
        benchmark::DoNotOptimize(bot::discord_status_copy(controller));
    });
    for (int i = 0; i < 4; ++i)
      threads_.emplace_back([this, &controller, i] {
        float volume = 0.25F * static_cast<float>(i);
        while (!stop_.load(std::memory_order_relaxed)) {
          bot::set_discord_volume(controller, volume);
          volume = volume >= 1.0F ? 0.0F : volume + 0.01F;
        }
      });
    threads_.emplace_back([this, drain = std::move(drain)] {
      while (!stop_.load(std::memory_order_relaxed)) {
        drain();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  ~Neighbours() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// Times each call of `call` alone and reports p50 and p99 in microseconds.
template <class Call>
void time_each(benchmark::State& state, Call&& call) {
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = Clock::now();
    call();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["p50_us"] = varnell_bench::discord::percentile(us, 0.5);
  state.counters["p99_us"] = varnell_bench::discord::percentile(us, 0.99);
  state.counters["load_avg_1m"] = varnell_bench::discord::load_average_1m();
}

void BM_PlayDiscordClip(benchmark::State& state) {
  auto tap = std::make_shared<varnell_discord::testing::CommandTap>();
  auto controller = varnell_discord::testing::new_tapped_discord_bot(tap);
  if (auto error = bot::start_discord_bot(*controller, std::string(59, 'k'))) {
    state.SkipWithError(error->c_str());
    return;
  }
  {
    Neighbours around(*controller, [&tap] { (void)take_discord_plays(*tap); });
    time_each(state, [&] { bot::play_discord_clip(*controller, "pt-BR/combustivel_02"); });
  }
  bot::stop_discord_bot(*controller);
}
BENCHMARK(BM_PlayDiscordClip)->Iterations(200'000)->UseRealTime();

// Anchor: the same clip name copied and sent on a bare unbounded queue, drained alike, with
// the same neighbours on the controller beside it.
void BM_PlayDiscordClipAnchor(benchmark::State& state) {
  auto controller = bot::new_discord_bot(nullptr);
  // A pair, not a structured binding: clang 14 lets no lambda capture a binding.
  auto made = async::make_unbounded_queue<bot::BotCommand>();
  auto& sender = made.first;
  auto& receiver = made.second;
  std::mutex receiver_mutex;
  async::QueueReceiver<bot::BotCommand>& queue = receiver;
  {
    Neighbours around(*controller, [&] {
      std::lock_guard lock(receiver_mutex);
      while (queue.try_receive()) {
      }
    });
    const std::string clip = "pt-BR/combustivel_02";
    time_each(state, [&] { sender.send(bot::Play{clip}); });
  }
}
BENCHMARK(BM_PlayDiscordClipAnchor)->Iterations(200'000)->UseRealTime();

bot::BotStatus full_status() {
  bot::BotStatus status;
  status.state = "inVoice";
  status.botName = "Pit Radio of the long-named team";
  status.channel = "Race control / voice channel 3";
  status.servers = 12;
  return status;
}

void BM_DiscordStatusCopy(benchmark::State& state) {
  // A controller whose task stands by: the status is written as the bot task writes it.
  auto tap = std::make_shared<varnell_discord::testing::CommandTap>();
  bot::BotOptions options = varnell_discord::testing::tap_options(tap);
  auto inner = options.spawn_task;
  options.spawn_task = [inner](async::Runtime& runtime, bot::BotTaskInput input) {
    bot::update_status(*input.status, input.generation,
                       [](bot::BotStatus& status) { status = full_status(); });
    inner(runtime, std::move(input));
  };
  auto controller = bot::new_discord_bot(nullptr, options);
  if (auto error = bot::start_discord_bot(*controller, std::string(59, 'k'))) {
    state.SkipWithError(error->c_str());
    return;
  }
  time_each(state, [&] { benchmark::DoNotOptimize(bot::discord_status_copy(*controller)); });
  bot::stop_discord_bot(*controller);
}
BENCHMARK(BM_DiscordStatusCopy)->Iterations(1'000'000)->UseRealTime();

// Anchor: the same status copied under a plain mutex.
void BM_DiscordStatusCopyAnchor(benchmark::State& state) {
  std::mutex mutex;
  const bot::BotStatus status = full_status();
  time_each(state, [&] {
    std::lock_guard lock(mutex);
    bot::BotStatus copy = status;
    benchmark::DoNotOptimize(copy);
  });
}
BENCHMARK(BM_DiscordStatusCopyAnchor)->Iterations(1'000'000)->UseRealTime();

}  // namespace

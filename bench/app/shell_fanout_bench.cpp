// The shell's event and frame fan-out: one 258-channel frame rendered once and sent to the
// windows (and the overlay clients), a non-engineer event through the host's fan-out to four
// windows, the host's frame operation, and a frame's way from the newest-frame slot through
// the emitter thread to a window at 60 Hz. Each iteration is timed on its own: p50 and p99
// are reported as counters (ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/frames/frame_emitter.h"
#include "app/lib/host/app_engine_host.h"
#include "engine/events/engine_event_json.h"

namespace {

namespace core = varnell_core;
namespace state = varnell_app::lib::state;
namespace host = varnell_app::lib::host;
using Clock = std::chrono::steady_clock;

// A window's channel at its cheapest: the text copied into a buffer that keeps its capacity.
class CopyChannel final : public state::EventChannel {
 public:
  bool send(std::string_view text) noexcept override {
    last_.assign(text);
    return true;
  }

 private:
  std::string last_;
};

core::normalized::Frame full_frame(std::uint64_t seq) {
  core::normalized::Frame frame;
  frame.seq = seq;
  frame.cap = 4;
  frame.source = 1;
  frame.t = 123456.789;
  for (std::size_t i = 0; i < frame.v.size(); ++i) frame.v[i] = 1000.0 / (1.0 + i) + seq * 0.01;
  return frame;
}

struct Rig {
  std::shared_ptr<state::Subscribers> subscribers = std::make_shared<state::Subscribers>();
  core::overlay::SharedOverlayServer overlay =
      core::overlay::new_overlay_server(nullptr, nullptr, [] {});
  std::shared_ptr<core::normalized::LatestFrameSlot> slot =
      std::make_shared<core::normalized::LatestFrameSlot>();
  std::shared_ptr<varnell_app::discord::DiscordState> discord =
      std::make_shared<varnell_app::discord::DiscordState>(
          "/nonexistent/discord.json", varnell_discord::bot::new_discord_bot(nullptr),
          varnell_app::discord::DiscordSettings{},
          varnell_app::discord::secret::TokenSeal("/nonexistent/config"));
  std::vector<std::shared_ptr<core::overlay::OverlayClient>> clients;
  std::shared_ptr<core::remote::RemoteLink> engine_host_link =
      core::remote::new_remote_link("/nonexistent", nullptr, slot, true);
  host::AppEngineHost engine_host{
      host::HostParts{overlay, discord, subscribers, slot, engine_host_link}};

  Rig(int windows, int overlay_clients) {
    for (int i = 0; i < windows; ++i)
      state::store_subscriber(*subscribers, "pane-" + std::to_string(i),
                              std::make_shared<CopyChannel>());
    for (int i = 0; i < overlay_clients; ++i) {
      clients.push_back(std::make_shared<core::overlay::OverlayClient>());
      core::overlay::overlay_hub_add(overlay->hub, clients.back());
    }
  }
};

void report_percentiles(benchmark::State& state, std::vector<std::int64_t>& ns) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  state.counters["p50_ns"] = static_cast<double>(ns[ns.size() / 2]);
  state.counters["p99_ns"] = static_cast<double>(ns[ns.size() * 99 / 100]);
}

// What the emitter does with one frame: render once, publish to the overlay clients, send
// to every window.
void BM_FrameRenderAndSend(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<std::int64_t> ns;
  ns.reserve(1 << 20);
  std::uint64_t seq = 0;
  for (auto _ : state) {
    const auto frame = full_frame(++seq);
    const auto start = Clock::now();
    const std::string text =
        core::engine::events::engine_event_json(core::engine::events::frame_event(frame));
    if (core::overlay::overlay_has_clients(rig.overlay->hub))
      core::overlay::overlay_publish(*rig.overlay, text, true);
    state::shell_broadcast(*rig.subscribers, text);
    ns.push_back((Clock::now() - start).count());
  }
  report_percentiles(state, ns);
}
BENCHMARK(BM_FrameRenderAndSend)->Args({1, 0})->Args({4, 0})->Args({1, 3})->Args({4, 3});

// The rendering alone (the engine's renderer), to tell it from the sends.
void BM_FrameRenderOnly(benchmark::State& state) {
  std::uint64_t seq = 0;
  for (auto _ : state) {
    const auto frame = full_frame(++seq);
    benchmark::DoNotOptimize(
        core::engine::events::engine_event_json(core::engine::events::frame_event(frame)));
  }
}
BENCHMARK(BM_FrameRenderOnly);

// A status-sized notice through the host: rendered once, then engineers, overlay (none),
// the Discord prefix check and four windows.
void BM_EventToFourWindows(benchmark::State& state) {
  Rig rig(4, 0);
  const core::engine::events::Notice notice{
      core::engine::events::Notice::Error{"error.gameOpen", "the game's port is taken"}};
  std::vector<std::int64_t> ns;
  ns.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = Clock::now();
    rig.engine_host.notice(notice);
    ns.push_back((Clock::now() - start).count());
  }
  report_percentiles(state, ns);
}
BENCHMARK(BM_EventToFourWindows);

// The engine's frame operation with the real link, not sharing: the following flag, the
// link's mode lock, a copy into the newest-frame slot (nobody takes it).
void BM_HostFrame(benchmark::State& state) {
  Rig rig(1, 0);
  const auto frame = full_frame(1);
  for (auto _ : state) rig.engine_host.frame(frame);
}
BENCHMARK(BM_HostFrame);

// Its anchor: what the operation did while the link shared nothing (the flag and the copy).
void BM_HostFrameAnchorFlagAndCopy(benchmark::State& state) {
  Rig rig(1, 0);
  const auto frame = full_frame(1);
  const auto& link = *rig.engine_host_link;
  for (auto _ : state)
    if (!link.following.load()) rig.slot->post(frame);
}
BENCHMARK(BM_HostFrameAnchorFlagAndCopy);

// A window that notes when each frame arrived and acknowledges it at once.
class ArrivalChannel final : public state::EventChannel {
 public:
  explicit ArrivalChannel(state::FrameAck& ack) : ack_(ack) {}
  bool send(std::string_view text) noexcept override {
    if (text.starts_with(R"({"t":"frame")")) {
      const auto at = Clock::now();
      const auto seq_at = text.find(R"("seq":)");
      const std::uint64_t seq = seq_at == std::string_view::npos
                                    ? 0
                                    : std::stoull(std::string(text.substr(seq_at + 6, 20)));
      {
        std::lock_guard lock(mutex_);
        arrivals_.emplace_back(seq, at);
      }
      state::acknowledge_frame(ack_);
    }
    return true;
  }
  std::vector<std::pair<std::uint64_t, Clock::time_point>> arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  state::FrameAck& ack_;
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, Clock::time_point>> arrivals_;
};

// Post to send: frames posted at 60 Hz through the host, taken by the emitter thread and
// sent to an acknowledging window; the time from each post to its window's send.
void BM_PostToSendAt60Hz(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig(0, 0);
    auto ack = std::make_shared<state::FrameAck>();
    auto window = std::make_shared<ArrivalChannel>(*ack);
    state::store_subscriber(*rig.subscribers, "main", window);
    auto emitter = varnell_app::lib::frames::FrameEmitter::start(
        varnell_app::lib::frames::EmitterParts{rig.slot, rig.overlay, ack, rig.subscribers});
    if (!emitter) {
      state.SkipWithError("no emitter thread");
      return;
    }
    constexpr int kFrames = 180;  // 3 s
    std::vector<Clock::time_point> posted(kFrames + 1);
    auto next = Clock::now();
    for (int i = 1; i <= kFrames; ++i) {
      posted[i] = Clock::now();
      rig.engine_host.frame(full_frame(static_cast<std::uint64_t>(i)));
      next += std::chrono::microseconds(16'667);
      std::this_thread::sleep_until(next);
    }
    (*emitter)->stop();
    std::vector<std::int64_t> ns;
    for (const auto& [seq, at] : window->arrivals())
      if (seq >= 1 && seq <= kFrames) ns.push_back((at - posted[seq]).count());
    state.counters["frames"] = static_cast<double>(ns.size());
    report_percentiles(state, ns);
  }
}
BENCHMARK(BM_PostToSendAt60Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

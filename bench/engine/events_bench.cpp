// The engine's event lines: every status (4 a second and after commands), every session
// event (up to 7 a second) and every frame the emitter forwards is rendered once, on the
// engine thread or the emitter's, so each must stay far below its share of a 60 Hz frame.
// And the way of a command from its sender to the engine thread's `handle_command`.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/events/engine_event_json.h"
#include "engine/loop/engine_thread.h"
#include "util/channel.h"

namespace {

namespace events = varnell_core::engine::events;
namespace session = varnell_core::session;
namespace model = varnell_core::model;

// A frame as a demo lap sends it: most channels finite, a few absent.
void BM_FrameEventJson(benchmark::State& state) {
  varnell_core::normalized::Frame frame;
  frame.seq = 123456;
  frame.t = 81234.56;
  frame.cap = 4;
  frame.source = 1;
  for (std::size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = i % 9 == 0 ? std::nan("") : std::sin(static_cast<double>(i)) * 1234.5;
  for (auto _ : state)
    benchmark::DoNotOptimize(events::engine_event_json(events::frame_event(frame)));
}
BENCHMARK(BM_FrameEventJson);

void BM_StatusEventJson(benchmark::State& state) {
  varnell_core::model::EngineStatus s;
  s.source = varnell_core::model::StatusSource::Live;
  s.psIp = "192.168.1.30";
  s.localPort = 33740;
  s.packetId = 123456;
  s.packetsReceived = 98765;
  s.packetRate = 59.94;
  s.lastPacketAgeMs = 12;
  s.heartbeatsSent = 40;
  s.heartbeatAgeMs = 1200;
  s.messageKey = "conn.msg.connected";
  for (auto _ : state) benchmark::DoNotOptimize(events::engine_event_json(events::status_event(s)));
}
BENCHMARK(BM_StatusEventJson);

// A long session: 30 laps with sector times and 1,700 reference points on a 1,700-point track.
void BM_SessionEventJson(benchmark::State& state) {
  session::records::SessionSnapshot snap;
  snap.version = 77;
  snap.sessionId = "6f1c2d7e-98a3-4c55-9b1e-0d2f3a4b5c6d";
  snap.state = session::records::SessionState::LapRunning;
  for (int i = 0; i < 30; ++i) {
    session::records::LapSummary lap;
    lap.lapId = "lap-" + std::to_string(i);
    lap.number = i + 1;
    lap.timeMs = 92000.25 + i * 13.5;
    lap.valid = i % 4 != 0;
    lap.fuelUsed = 2.31;
    lap.avgSpeed = 51.2;
    lap.maxSpeed = 83.4;
    lap.fullThrottlePct = 61.5;
    lap.brakingPct = 12.25;
    lap.coastingPct = 3.5;
    lap.sectorTimes = {30123.5, 31234.25, 30642.5};
    lap.hasSamples = lap.hasTrace = true;
    snap.laps.push_back(lap);
  }
  snap.reference = session::records::SnapshotReference{
      "lap-3", 3, 92040.75, varnell_core::model::ReferenceMode::Best, false};
  for (int i = 0; i < 1700; ++i) {
    const float a = static_cast<float>(i) * 0.0037f;
    snap.referenceTrace.push_back(
        {std::cos(a) * 812.5f, std::sin(a) * 640.25f, 40.0f + a, a * 55.0f, 200, 0, 4});
    snap.track.points.push_back({std::cos(a) * 812.5, std::sin(a) * 640.25});
  }
  snap.track.id = "track-1";
  snap.track.name = "Circuit";
  snap.track.lengthM = 5793.2;
  snap.sectors.boundaries = snap.track.sectors = {1.0 / 3, 2.0 / 3};
  snap.sectors.best = snap.sectors.last =
      snap.sectors.reference = {30123.5, 31234.25, std::nullopt};
  snap.bestLap = 2;
  for (auto _ : state)
    benchmark::DoNotOptimize(events::engine_event_json(events::session_event(snap)));
}
BENCHMARK(BM_SessionEventJson)->Unit(benchmark::kMicrosecond);

// Counts the snapshots a RequestSnapshot command makes: its status is the first event.
class StatusCounter final : public varnell_core::engine::host::EngineHost {
 public:
  std::atomic<std::uint64_t> statuses{0};
  void frame(const varnell_core::normalized::Frame&) override {}
  void session(const session::records::SessionSnapshot&) override {}
  void meta(const events::MetaChannels&) override {}
  void status(const varnell_core::model::EngineStatus&) override {
    statuses.fetch_add(1, std::memory_order_release);
  }
  void notice(const events::Notice&) override {}
  void tracks(const std::vector<events::TrackListEntry>&) override {}
  void standings(const std::vector<model::CarStanding>&) override {}
  void engineer(const model::EngineerCall&) override {}
};

// From the send on the command channel to the engine thread's handling of it (the status of
// the snapshot it asks for), the idle engine waiting in its 50 ms command wait.
void BM_CommandSendToHandle(benchmark::State& state) {
  namespace loop = varnell_core::engine::loop;
  auto host = std::make_shared<StatusCounter>();
  auto handle = loop::spawn_engine(loop::EngineStart{}, host);
  if (!handle) {
    state.SkipWithError(handle.error().c_str());
    return;
  }
  while (host->statuses.load() < 1) std::this_thread::yield();  // the start's snapshot
  for (auto _ : state) {
    const auto before = host->statuses.load(std::memory_order_acquire);
    handle->commands.send(
        varnell_core::engine::Command{varnell_core::engine::command::RequestSnapshot{}});
    while (host->statuses.load(std::memory_order_acquire) == before) {
    }
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // the engine back in its wait
    state.ResumeTiming();
  }
  loop::shutdown_engine(*handle);
}
BENCHMARK(BM_CommandSendToHandle)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

// The floor under the figure above: the same channel with a thread in the same timed wait
// that only counts what it receives, so the ratio shows what the engine adds to the
// operating system's wake-up of a sleeping thread.
void BM_CommandSendToHandleAnchor(benchmark::State& state) {
  auto [sender, receiver] = varnell_core::util::make_channel<int>();
  std::atomic<std::uint64_t> received{0};
  std::thread waiter([&received, receiver = std::move(receiver)]() mutable {
    for (;;) {
      const auto message =
          receiver.receive_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
      if (!message) continue;
      if (*message < 0) return;
      received.fetch_add(1, std::memory_order_release);
    }
  });
  for (auto _ : state) {
    const auto before = received.load(std::memory_order_acquire);
    sender.send(1);
    while (received.load(std::memory_order_acquire) == before) {
    }
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
  }
  sender.send(-1);
  waiter.join();
}
BENCHMARK(BM_CommandSendToHandleAnchor)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->UseRealTime();

}  // namespace

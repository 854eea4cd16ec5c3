// The engine thread's own cost around a GT7 datagram and a status tick. A demo datagram
// through the engine's frame path with a host that drops every event: the part beyond
// BM_Gt7Pipeline_LayoutC (decipher + decode + fill + derive) is the engine's bookkeeping,
// the SYSTEM channels and the frame hand-off, and must stay within 2 µs. `emit_status`
// runs four times a second and after commands, within 5 µs. A backward seek re-feeds the
// recording up to its target through the frame path: over an hour of GT7 packets, reported.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace {

using namespace varnell_core;
using engine::loop::EngineState;

class NullHost final : public engine::host::EngineHost {
 public:
  void frame(const normalized::Frame& f) override { benchmark::DoNotOptimize(f.seq); }
  void session(const session::live::SessionSnapshot&) override {}
  void meta(const engine::events::MetaChannels&) override {}
  void status(const engine::status::EngineStatus& s) override {
    benchmark::DoNotOptimize(s.packetsReceived);
  }
  void notice(const engine::events::Notice&) override {}
  void tracks(const std::vector<engine::events::TrackListEntry>&) override {}
  void standings(const std::vector<model::CarStanding>&) override {}
  void engineer(const engine::events::EngineerCall&) override {}
};

EngineState started_engine() {
  auto started = engine::loop::start_engine({}, std::make_shared<NullHost>(),
                                            engine::loop::EngineEnvironment{});
  if (!started) throw std::runtime_error(started.error());
  return std::move(started).value();
}

void BM_EngineGt7DemoFrame(benchmark::State& state) {
  EngineState engine = started_engine();
  engine::loop::handle_command(engine, engine::Command{engine::command::StartDemo{}});
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  std::vector<std::vector<std::uint8_t>> datagrams;
  for (int i = 0; i < 4096; ++i) datagrams.push_back(gt7::demo::next_demo_packet(demo));
  std::size_t i = 0;
  for (auto _ : state) {
    auto received = engine.gt7.receive(datagrams[i++ % datagrams.size()]);
    benchmark::DoNotOptimize(received);
    engine::loop::process_gt7_frame(engine, true);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineGt7DemoFrame);

// A running demo: the status record, its checks and the hand-off (no frame: it is fresh).
void BM_EmitStatusDemo(benchmark::State& state) {
  EngineState engine = started_engine();
  engine::loop::handle_command(engine, engine::Command{engine::command::StartDemo{}});
  engine::loop::step_source(engine);
  for (auto _ : state) engine::loop::emit_status(engine);
}
BENCHMARK(BM_EmitStatusDemo);

// No source: each status also publishes the frame with its SYSTEM channels.
void BM_EmitStatusIdle(benchmark::State& state) {
  EngineState engine = started_engine();
  for (auto _ : state) engine::loop::emit_status(engine);
}
BENCHMARK(BM_EmitStatusIdle);

// A backward seek from the end of an hour-long GT7 recording to one second before it: the
// session rebuilt and 215,940 samples fed through the frame path unpublished (the forward
// seek back to the end feeds 60 more).
void BM_ReplaySeekBackwardOverAnHour(benchmark::State& state) {
  EngineState engine = started_engine();
  engine::loop::Replay replay;
  auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  for (std::uint32_t i = 0; i < 216'000; ++i)  // about 70 MB of packets
    replay.player.samples.push_back(
        {i * 1000 / 60, 3,
         gt7::protocol::raw::encode_demo_packet(gt7::demo::step_demo_physics(demo))});
  replay.player.playing = false;
  engine.kind = engine::status::StatusSource::Replay;
  engine.source = std::move(replay);
  engine::loop::replay_seek(engine, 3'600'000, false);
  for (auto _ : state) {
    engine::loop::replay_seek(engine, 3'599'000, false);
    engine::loop::replay_seek(engine, 3'600'000, false);
  }
  state.SetItemsProcessed(state.iterations() * 216'000);
}
BENCHMARK(BM_ReplaySeekBackwardOverAnHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The engine thread's own cost around a GT7 datagram, a game frame and a status tick.
// A demo datagram through the engine's frame path with a host that drops every event: the
// part beyond BM_Gt7PipelineAndLiveSession (decipher + decode + fill + derive + the live
// session on the same datagrams) is the engine's bookkeeping, meta, the SYSTEM channels and
// the frame hand-off, and must stay within 3 µs. A game frame with 20 cars and 30 text
// channels beyond BM_GameFrameLiveSession (the live session on the same frames), within
// 5 µs. With every event rendered as its JSON line, at least 20,000 GT7 frames a second on
// the virtual clock. `emit_status` runs four times a second and after commands, within 5 µs.
// A backward seek re-feeds the recording up to its target through the frame path: over an
// hour of GT7 packets, reported.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/events/engine_event_json.h"
#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "games/demo/game_demo.h"
#include "gt7/demo/demo_state.h"
#include "gt7/demo_datagrams.h"
#include "gt7/pipeline/gt7_session_input.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "support/manual_clock.h"
#include "support/manual_engine_clock.h"

namespace {

using namespace varnell_core;
using engine::loop::EngineState;

// Drops every event, reading just enough of frames and statuses to keep them.
class SinkHost final : public engine::host::EngineHost {
 public:
  void frame(const normalized::Frame& f) override { benchmark::DoNotOptimize(f.seq); }
  void session(const session::records::SessionSnapshot&) override {}
  void meta(const engine::events::MetaChannels&) override {}
  void status(const model::EngineStatus& s) override {
    benchmark::DoNotOptimize(s.packetsReceived);
  }
  void notice(const engine::events::Notice&) override {}
  void tracks(const std::vector<engine::events::TrackListEntry>&) override {}
  void standings(const std::vector<model::CarStanding>&) override {}
  void engineer(const model::EngineerCall&) override {}
};

// Renders every event as the shell would before sending it.
class RenderingHost final : public engine::host::EngineHost {
 public:
  void frame(const normalized::Frame& f) override { render(engine::events::frame_event(f)); }
  void session(const session::records::SessionSnapshot& s) override {
    render(engine::events::session_event(s));
  }
  void meta(const engine::events::MetaChannels& m) override {
    render(engine::events::meta_event(m));
  }
  void status(const model::EngineStatus& s) override { render(engine::events::status_event(s)); }
  void notice(const engine::events::Notice& n) override { render(engine::events::notice_event(n)); }
  void tracks(const std::vector<engine::events::TrackListEntry>& t) override {
    render(engine::events::tracks_event(t));
  }
  void standings(const std::vector<model::CarStanding>& c) override {
    render(engine::events::standings_event(c));
  }
  void engineer(const model::EngineerCall& c) override {
    render(engine::events::engineer_event(c));
  }
  std::size_t bytes = 0;

 private:
  void render(const engine::events::EngineEvent& event) {
    bytes += engine::events::engine_event_json(event).size();
  }
};

EngineState started_engine(
    std::shared_ptr<engine::host::EngineHost> host = std::make_shared<SinkHost>(),
    engine::loop::EngineEnvironment env = {}) {
  auto started = engine::loop::start_engine({}, std::move(host), std::move(env));
  if (!started) throw std::runtime_error(started.error());
  return std::move(started).value();
}

// The same datagrams through the GT7 pipeline and the live session alone: the baseline of
// BM_EngineGt7DemoFrame.
void BM_Gt7PipelineAndLiveSession(benchmark::State& state) {
  const auto datagrams = varnell_bench::demo_datagrams(gt7::protocol::raw::PacketType::C);
  model::EngineSettings settings;
  gt7::pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  auto session = session::live::new_live_session(track::library::TrackLibrary{}, settings);
  std::size_t i = 0;
  for (auto _ : state) {
    auto received = pipeline.receive(datagrams[i++ % datagrams.size()]);
    benchmark::DoNotOptimize(received);
    const auto step = pipeline.process(frame, settings);
    auto notices = session::live::update_live_session(
        session, gt7::pipeline::gt7_session_input(pipeline.packet()), frame.v, step.dt, frame.t,
        settings);
    benchmark::DoNotOptimize(notices);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Gt7PipelineAndLiveSession);

// ACC demo frames with the field widened to 20 cars and the text channels to 30.
std::vector<games::GameFrame> crowded_game_frames() {
  auto demo = games::demo::start_game_demo(model::GameId::Acc);
  std::vector<games::GameFrame> frames;
  while (frames.size() < 1024) {
    for (auto& frame : games::demo::demo_game_tick(demo)) {
      std::vector<model::CarStanding> cars =
          frame.standings.value_or(std::vector<model::CarStanding>{});
      for (std::uint32_t p = static_cast<std::uint32_t>(cars.size()) + 1; p <= 20; ++p) {
        model::CarStanding car;
        car.position = p;
        car.name = "Driver " + std::to_string(p);
        car.gapMs = 1000.0 * p;
        cars.push_back(std::move(car));
      }
      frame.standings = std::move(cars);
      for (std::size_t t = frame.meta.size(); t < 30; ++t)
        frame.meta.emplace_back("demo.text" + std::to_string(t), "value " + std::to_string(t));
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

// The same frames through the live session alone: the baseline of BM_EngineGameFrame.
void BM_GameFrameLiveSession(benchmark::State& state) {
  const auto frames = crowded_game_frames();
  model::EngineSettings settings;
  auto session = session::live::new_live_session(track::library::TrackLibrary{}, settings);
  normalized::Values values = normalized::absent_values();
  double t = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const games::GameFrame& frame = frames[i++ % frames.size()];
    t += 1000.0 / 60;
    auto notices =
        session::live::update_live_session(session, frame.input, values, 1.0 / 60, t, settings);
    benchmark::DoNotOptimize(notices);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameFrameLiveSession);

void BM_EngineGameFrame(benchmark::State& state) {
  const auto frames = crowded_game_frames();
  EngineState engine = started_engine();
  engine.slot.kind = model::StatusSource::Demo;
  engine.game = model::GameId::Acc;
  double t = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    t += 1000.0 / 60;
    engine::loop::process_game_frame(engine, frames[i++ % frames.size()], true, t);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineGameFrame);

// Demo datagrams 1/60 s apart on a virtual clock, every event rendered: frames a second.
void BM_EngineGt7FramesRendered(benchmark::State& state) {
  const auto datagrams = varnell_bench::demo_datagrams(gt7::protocol::raw::PacketType::C);
  varnell_test::ManualClock manual;
  varnell_test::ManualEngineClock clock(manual);
  engine::loop::EngineEnvironment env;
  env.clock = &clock;
  auto host = std::make_shared<RenderingHost>();
  EngineState engine = started_engine(host, std::move(env));
  engine::loop::handle_command(engine, engine::Command{engine::command::StartDemo{}});
  std::size_t i = 0;
  for (auto _ : state) {
    manual.advance(std::chrono::nanoseconds(16'666'667));
    auto received = engine.gt7.receive(datagrams[i++ % datagrams.size()]);
    benchmark::DoNotOptimize(received);
    engine::loop::process_gt7_frame(engine, true);
    if (clock.now() - engine.published.last_status_at > engine::loop::kStatusTick)
      engine::loop::emit_status(engine);
  }
  benchmark::DoNotOptimize(host->bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineGt7FramesRendered);

void BM_EngineGt7DemoFrame(benchmark::State& state) {
  EngineState engine = started_engine();
  engine::loop::handle_command(engine, engine::Command{engine::command::StartDemo{}});
  const auto datagrams = varnell_bench::demo_datagrams(gt7::protocol::raw::PacketType::C);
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
  engine.slot.kind = model::StatusSource::Replay;
  engine.slot.source = std::move(replay);
  engine::loop::replay_seek(engine, 3'600'000, false);
  for (auto _ : state) {
    engine::loop::replay_seek(engine, 3'599'000, false);
    engine::loop::replay_seek(engine, 3'600'000, false);
  }
  state.SetItemsProcessed(state.iterations() * 216'000);
}
BENCHMARK(BM_ReplaySeekBackwardOverAnHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

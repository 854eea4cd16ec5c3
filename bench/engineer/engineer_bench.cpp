// The race engineer runs on the engine thread: its rules over every published frame within
// 2 µs, within 5 µs with ten calls waiting, and its lap calls within 2 µs a completed lap.
// The frames are the GT7 demo's, as the engine's frame path fills them.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "drive_pace.h"
#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "engineer/rules/engineer_rules.h"
#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "normalized/channel_ids.h"

namespace {

using namespace varnell_core;
using engineer::queue::EngineerQueue;

class NullHost final : public engine::host::EngineHost {
 public:
  void frame(const normalized::Frame&) override {}
  void session(const session::records::SessionSnapshot&) override {}
  void meta(const engine::events::MetaChannels&) override {}
  void status(const model::EngineStatus&) override {}
  void notice(const engine::events::Notice&) override {}
  void tracks(const std::vector<engine::events::TrackListEntry>&) override {}
  void standings(const std::vector<model::CarStanding>&) override {}
  void engineer(const model::EngineerCall&) override {}
};

// A minute of the demo (3,600 frames at 60 Hz) as the engine publishes it.
const std::vector<normalized::Values>& demo_frames() {
  static const std::vector<normalized::Values> frames = [] {
    auto started = engine::loop::start_engine({}, std::make_shared<NullHost>(),
                                              engine::loop::EngineEnvironment{});
    if (!started) throw std::runtime_error(started.error());
    engine::loop::EngineState engine = std::move(started).value();
    engine::loop::handle_command(engine, engine::Command{engine::command::StartDemo{}});
    gt7::demo::DemoState demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
    std::vector<normalized::Values> out;
    for (int i = 0; i < 3'600; ++i) {
      (void)engine.gt7.receive(gt7::demo::next_demo_packet(demo));
      engine::loop::process_gt7_frame(engine, true);
      out.push_back(engine.frame.v);
    }
    return out;
  }();
  return frames;
}

using varnell_bench::kFrameMs;

// The frames in order on a clock that never goes back; the demo's lap counter wraps a minute
// later than the frames do, so the engineer restarts once a pass as it would on a drop.
void BM_EngineerRulesDemoFrame(benchmark::State& state) {
  const auto& frames = demo_frames();
  EngineerQueue queue;
  double t = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engineer::rules::engineer_rules(queue, frames[i], t));
    i = (i + 1) % frames.size();
    t += kFrameMs;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineerRulesDemoFrame);

// Ten info calls kept waiting (the last call 30 s ago: none may go yet, all are looked at).
void BM_EngineerRulesDemoFrameTenPending(benchmark::State& state) {
  const auto& frames = demo_frames();
  using engineer::queue::clip_id;
  const engineer::queue::ClipId waiting[] = {
      clip_id("volta_03"),       clip_id("volta_04"),  clip_id("volta_05"), clip_id("volta_06"),
      clip_id("volta_07"),       clip_id("volta_08"),  clip_id("volta_12"), clip_id("pneu_01"),
      clip_id("combustivel_01"), clip_id("posicao_07")};
  EngineerQueue queue;
  double t = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    queue.pending.resize(std::size(waiting));
    for (std::size_t k = 0; k < std::size(waiting); ++k)
      queue.pending[k] = {waiting[k], t, engineer::queue::CallTier::Info, false};
    queue.last_spoken_ms = t - 30'000;
    benchmark::DoNotOptimize(engineer::rules::engineer_rules(queue, frames[i], t));
    i = (i + 1) % frames.size();
    t += kFrameMs;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineerRulesDemoFrameTenPending);

// A race lap with three sectors against a twenty-car field, the queue as the demo left it.
void BM_EngineerLapCalls(benchmark::State& state) {
  const auto& frames = demo_frames();
  EngineerQueue queue;
  double t = 0;
  for (const auto& v : frames) {
    (void)engineer::rules::engineer_rules(queue, v, t);
    t += kFrameMs;
  }
  normalized::Values values = frames.back();
  values[normalized::channel_index("timing.totalLaps")] = 30;
  values[normalized::channel_index("race.position")] = 4;
  values[normalized::channel_index("race.gapAhead")] = 1'400;
  std::vector<model::CarStanding> standings(20);
  for (std::size_t k = 0; k < standings.size(); ++k) {
    standings[k].position = static_cast<std::uint32_t>(k + 1);
    standings[k].bestLapMs = 91'000 + 150.0 * static_cast<double>(k);
    standings[k].player = k == 3;
  }
  session::records::LapSummary lap;
  lap.timeMs = 91'800;
  lap.valid = true;
  lap.sectorTimes = {30'100, 31'200, 30'500};
  std::int32_t number = 1;
  for (auto _ : state) {
    lap.number = number;
    number = number % 25 + 1;
    engineer::rules::engineer_lap_calls(queue, lap, values, standings);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineerLapCalls);

}  // namespace

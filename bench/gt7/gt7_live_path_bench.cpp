// One GT7 datagram through the whole live path the engine runs for it: decipher, decode,
// fill, derived channels and the live session's update, in a session that knows its track
// (the demo lap, laps 2 and later). Target: 2.5 us per datagram. Beside it the floor under
// that figure, the bare Salsa20 of one 368-byte datagram.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/pipeline/gt7_session_input.h"
#include "gt7/protocol/decrypt/cipher_constants.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"

namespace {

using namespace varnell_core;
using gt7::protocol::raw::PacketType;

constexpr int kDrivenDatagrams = 4 * 60 * 95;  // four laps of about 95 s at 60 Hz

struct LivePath {
  model::EngineSettings settings;
  gt7::pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  session::live::LiveSession session = session::live::new_live_session({}, settings);

  bool run(const std::vector<std::uint8_t>& datagram) {
    if (!pipeline.receive(datagram)) return false;
    const auto step = pipeline.process(frame, settings);
    if (step.outcome != gt7::pipeline::StepOutcome::Processed) return false;
    const auto input = gt7::pipeline::gt7_session_input(pipeline.packet());
    auto notices =
        session::live::update_live_session(session, input, frame.v, step.dt, frame.t, settings);
    benchmark::DoNotOptimize(notices);
    return true;
  }
};

// The demo's datagrams from its start; the path is driven over the first ones until the
// session has completed its first lap and knows the track, and the rest is timed.
struct DemoDrive {
  std::vector<std::vector<std::uint8_t>> datagrams;
  std::size_t first_timed = 0;
};

DemoDrive demo_drive() {
  DemoDrive drive;
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(PacketType::C);
  for (int i = 0; i < kDrivenDatagrams; ++i)
    drive.datagrams.push_back(gt7::demo::next_demo_packet(demo));
  LivePath path;
  while (drive.first_timed < drive.datagrams.size() && path.session.laps.size() < 2)
    path.run(drive.datagrams[drive.first_timed++]);
  return drive;
}

std::unique_ptr<LivePath> ready_path(const DemoDrive& drive) {
  auto path = std::make_unique<LivePath>();
  for (std::size_t i = 0; i < drive.first_timed; ++i) path->run(drive.datagrams[i]);
  return path;
}

void BM_Gt7LivePath(benchmark::State& state) {
  static const DemoDrive drive = demo_drive();
  auto path = ready_path(drive);
  if (!path->session.identified_track()) state.SkipWithError("track not identified");
  std::size_t i = drive.first_timed;
  for (auto _ : state) {
    path->run(drive.datagrams[i]);
    if (++i == drive.datagrams.size()) {  // the drive starts again, untimed
      state.PauseTiming();
      path = ready_path(drive);
      i = drive.first_timed;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Gt7LivePath);

void BM_Gt7LivePathAnchor(benchmark::State& state) {
  if (sodium_init() < 0) state.SkipWithError("sodium_init");
  const auto& key = gt7::protocol::decrypt::cipher_key();
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(PacketType::C);
  const std::vector<std::uint8_t> datagram = gt7::demo::next_demo_packet(demo);
  std::vector<std::uint8_t> out(368);
  unsigned char nonce[crypto_stream_salsa20_NONCEBYTES] = {};
  std::memcpy(nonce, datagram.data() + 64, 4);
  for (auto _ : state) {
    crypto_stream_salsa20_xor(out.data(), datagram.data(), out.size(), nonce, key.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Gt7LivePathAnchor);

}  // namespace

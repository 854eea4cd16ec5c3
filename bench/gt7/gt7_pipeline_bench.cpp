// Per-datagram cost of the GT7 path: decipher + decode + fill + derive, on demo datagrams.
#include <benchmark/benchmark.h>

#include <vector>

#include "gt7/demo_datagrams.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "normalized/frame.h"

namespace {

using namespace varnell_core;
using gt7::protocol::raw::PacketType;

using varnell_bench::demo_datagrams;

// Times receive and process together; a padded_size of 0 keeps the layout's exact size. Pipeline
// and frame live across iterations, so derived channels build on earlier datagrams as in a drive.
void run_pipeline(benchmark::State& state, PacketType layout, std::size_t padded_size) {
  // Built before the loop, so that making and enciphering the datagrams is not timed.
  const auto datagrams = demo_datagrams(layout, padded_size);
  gt7::pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  const model::EngineSettings settings;
  std::size_t i = 0;
  for (auto _ : state) {
    // After 4,096 datagrams the index wraps to the first one, while the pipeline keeps its state.
    const auto& datagram = datagrams[i++ % datagrams.size()];
    auto received = pipeline.receive(datagram);
    benchmark::DoNotOptimize(received);
    // Works on the datagram that receive has just taken in, so the two calls must stay in this
    // order.
    const auto step = pipeline.process(frame, settings);
    benchmark::DoNotOptimize(step);
    // Exposes the frame's values, so that together with ClobberMemory the compiler must keep the
    // writes to them.
    benchmark::DoNotOptimize(frame.v.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Gt7Pipeline_LayoutA(benchmark::State& state) { run_pipeline(state, PacketType::A, 0); }
void BM_Gt7Pipeline_LayoutC(benchmark::State& state) { run_pipeline(state, PacketType::C, 0); }
// 400 bytes, layout A: C, ~ and B are tried before A matches (the most attempts).
void BM_Gt7Pipeline_OddSize400AsA(benchmark::State& state) {
  run_pipeline(state, PacketType::A, 400);
}

// The cipher alone on exact-size C datagrams, for comparison.
void BM_Gt7Decipher_LayoutC(benchmark::State& state) {
  // The same datagrams as BM_Gt7Pipeline_LayoutC, so the gap between the two times is roughly
  // decode, fill and derive.
  const auto datagrams = demo_datagrams(PacketType::C);
  gt7::protocol::decrypt::DecryptedPacket out;
  std::size_t i = 0;
  for (auto _ : state) {
    auto status = gt7::protocol::decrypt::decrypt_packet(datagrams[i++ % datagrams.size()], out);
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Gt7Pipeline_LayoutA);
BENCHMARK(BM_Gt7Pipeline_LayoutC);
BENCHMARK(BM_Gt7Pipeline_OddSize400AsA);
BENCHMARK(BM_Gt7Decipher_LayoutC);

}  // namespace

// Per-datagram cost of the Forza and Assetto Corsa parsers on demo datagrams: the 331-byte
// Motorsport layout with its three name texts, the 324-byte Horizon layout with its lap
// rule, and AC's 328-byte car information with the handshake names.
#include <benchmark/benchmark.h>

#include <vector>

#include "games/ac/ac_udp.h"
#include "games/ac/demo/ac_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "games/forza/forza_packet.h"

namespace {

using namespace varnell_core::games;

// A step in the first lap with the car moving.
const demo_car::DemoStep& bench_step() {
  static const demo_car::DemoStep step = demo_car::demo_step_at(600);
  return step;
}

void BM_ParseForza331WithNames(benchmark::State& state) {
  const auto datagram = forza::demo::encode_demo_forza_packet(bench_step())[0];
  forza::ForzaLapState lap;
  for (auto _ : state) benchmark::DoNotOptimize(forza::parse_forza_packet(lap, datagram));
}
BENCHMARK(BM_ParseForza331WithNames);

void BM_ParseForzaHorizon324(benchmark::State& state) {
  const auto datagram = forza::demo::encode_demo_fh_packet(bench_step())[0];
  forza::ForzaLapState lap;
  for (auto _ : state) benchmark::DoNotOptimize(forza::parse_forza_packet(lap, datagram));
}
BENCHMARK(BM_ParseForzaHorizon324);

void BM_ParseAcCarInformation(benchmark::State& state) {
  ac::AcUdpState ac_state;
  ac::parse_ac_packet(ac_state,
                      ac::demo::encode_demo_ac_handshake("ks_mazda_mx5_cup", "Demo Driver",
                                                         "ks_vallelunga", "club_circuit"));
  const auto datagram = ac::demo::encode_demo_ac_packet(bench_step())[0];
  for (auto _ : state) benchmark::DoNotOptimize(ac::parse_ac_packet(ac_state, datagram));
}
BENCHMARK(BM_ParseAcCarInformation);

}  // namespace

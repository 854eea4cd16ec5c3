// parse_ams2_packet per packet type: telemetry with a 32-car field known (standings built and
// finished every frame), timings with 32 records, and the types that only update the state.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "games/ams2/ams2_parser.h"
#include "games/ams2/ams2_wire.h"
#include "games/ams2/demo/ams2_demo_packets.h"
#include "gt7/protocol/raw/byte_order.h"

namespace {

namespace ams2 = varnell_core::games::ams2;
using varnell_core::gt7::protocol::raw::store_le;

// Shared by the timings and stats builders and by the standings check in BM_Ams2Telemetry32Cars.
// The participants packets hold 16 names each, so a larger field would also need more than the two
// parts that field_state feeds.
constexpr std::size_t kCars = 32;

// Returns a zeroed datagram of `size` bytes with only its first 12 bytes filled, so a builder
// writes just the fields it needs and the rest reads as zero. The number `n` goes in twice, at
// offsets 0 and 4, and `size` must be at least 12.
std::vector<std::uint8_t> header(std::size_t size, std::uint8_t type, std::uint32_t n) {
  std::vector<std::uint8_t> d(size, 0);
  store_le<std::uint32_t>(d.data(), n);
  store_le<std::uint32_t>(d.data() + 4, n);
  d[8] = d[9] = 1;
  d[10] = type;
  d[11] = 2;
  return d;
}

// Rewrites both copies of the number that header() stored, in place, so one buffer can be sent
// again without being rebuilt.
void set_number(std::vector<std::uint8_t>& d, std::uint32_t n) {
  store_le<std::uint32_t>(d.data(), n);
  store_le<std::uint32_t>(d.data() + 4, n);
}

// Records are 32 bytes from offset 33: the last one, r = 31, starts at 1025 and ends at 1057, just
// where the closing 16-bit field is written.
std::vector<std::uint8_t> field_timings(std::uint32_t n) {
  auto d = header(ams2::kAms2TimingsSize, 3, n);
  d[12] = kCars;
  store_le<std::uint32_t>(d.data() + 13, 7);
  store_le<float>(d.data() + 21, 0.9F);
  store_le<float>(d.data() + 25, 0.6F);
  for (std::size_t r = 0; r < kCars; ++r) {
    std::uint8_t* rec = d.data() + 33 + 32 * r;
    store_le<std::int16_t>(rec, static_cast<std::int16_t>(10 * r));
    store_le<std::uint16_t>(rec + 12, static_cast<std::uint16_t>(100 * r));
    // Scatters the race positions so that record order is not finishing order. 7 and 32 share no
    // factor, so each position from 1 to 32 comes up once: r = 0 gives 1, r = 1 gives 8, r = 5
    // gives 4. The largest, 32, stays clear of the 0x80 bit.
    rec[14] = static_cast<std::uint8_t>(0x80 | ((r * 7) % kCars + 1));
    // Stays within the 0 to 15 that field_vehicles numbers its entries with, so two records share
    // each one: 3 and 19 both carry 3.
    store_le<std::uint16_t>(rec + 18, static_cast<std::uint16_t>(r % 16));
    rec[21] = 3;
    store_le<float>(rec + 22, 42.5F);
    // The same 0 to 31 numbering that field_participants and field_stats write, which must stay in
    // step across the three.
    store_le<std::int16_t>(rec + 30, static_cast<std::int16_t>(r));
  }
  store_le<std::int16_t>(d.data() + 1057, 0);
  return d;
}

// Participants packet `part` (0 or 1) of the field: 16 names each.
std::vector<std::uint8_t> field_participants(std::uint32_t part, std::uint32_t n) {
  auto d = header(ams2::kAms2ParticipantsSize, 2, n);
  store_le<std::uint32_t>(d.data() + 12, 7);
  for (std::size_t k = 0; k < 16; ++k) {
    // Numbers run on across the two parts: part 1 with k = 3 gives 19, in the name and in the
    // index below.
    const std::string name = "Driver Number " + std::to_string(16 * part + k);
    std::copy(name.begin(), name.end(), d.begin() + static_cast<std::ptrdiff_t>(16 + 64 * k));
    store_le<std::int16_t>(d.data() + 1104 + 2 * k, static_cast<std::int16_t>(16 * part + k));
  }
  return d;
}

// Sixteen entries of 72 bytes from offset 12, each with its index first and its name 8 bytes in.
std::vector<std::uint8_t> field_vehicles(std::uint32_t n) {
  auto d = header(ams2::kAms2VehicleNamesSize, 8, n);
  for (std::size_t k = 0; k < 16; ++k) {
    store_le<std::int16_t>(d.data() + 12 + 72 * k, static_cast<std::int16_t>(k));
    const std::string name = "Vehicle Class GT3 " + std::to_string(k);
    std::copy(name.begin(), name.end(), d.begin() + static_cast<std::ptrdiff_t>(20 + 72 * k));
  }
  return d;
}

std::vector<std::uint8_t> field_stats(std::uint32_t n) {
  auto d = header(ams2::kAms2TimeStatsSize, 7, n);
  store_le<std::uint32_t>(d.data() + 12, 7);
  for (std::size_t k = 0; k < kCars; ++k) {
    // Two lap times a second apart for each car, rising by a tenth per car: k = 5 gets 90.5 and
    // 91.5.
    store_le<float>(d.data() + 16 + 32 * k, 90.0F + static_cast<float>(k) / 10);
    store_le<float>(d.data() + 20 + 32 * k, 91.0F + static_cast<float>(k) / 10);
    store_le<std::int16_t>(d.data() + 44 + 32 * k, static_cast<std::int16_t>(k));
  }
  return d;
}

// Callers pick packets by position: 0 is the telemetry, 2 the race definition and 3 the game
// state. A new order in the encoder would make them measure another packet without an error.
std::vector<std::vector<std::uint8_t>> demo_step_1() {
  return ams2::demo::encode_demo_ams2_packets(varnell_core::games::demo_car::demo_step_at(1));
}

// A state that knows a 32-car field: names, vehicles, lap times, a track and the game state.
ams2::Ams2ParserState field_state() {
  ams2::Ams2ParserState state;
  const auto demo = demo_step_1();
  ams2::parse_ams2_packet(state, demo[2], 0);  // race definition
  ams2::parse_ams2_packet(state, demo[3], 0);  // game state: playing a race
  ams2::parse_ams2_packet(state, field_timings(10), 0);
  ams2::parse_ams2_packet(state, field_participants(0, 11), 0);
  ams2::parse_ams2_packet(state, field_participants(1, 12), 0);
  ams2::parse_ams2_packet(state, field_vehicles(13), 0);
  ams2::parse_ams2_packet(state, field_stats(14), 0);
  return state;
}

// Each iteration parses `datagram` with a fresh packet number, so the duplicate filter
// lets every one through.
void run_ams2_parse(benchmark::State& bench, std::vector<std::uint8_t> datagram) {
  // Built before the loop, so filling the field is not timed.
  auto state = field_state();
  // The first parse carries 101, above the 10 to 14 that field_state used for its own packets.
  std::uint32_t n = 100;
  for (auto _ : bench) {
    set_number(datagram, ++n);
    benchmark::DoNotOptimize(ams2::parse_ams2_packet(state, datagram, 20));
  }
}

void BM_Ams2Telemetry32Cars(benchmark::State& bench) {
  const auto telemetry = demo_step_1()[0];
  auto state = field_state();
  // Probes a separate state first: if the field were not known, the loop would time a parse
  // without the 32 standings and report a misleadingly low cost.
  const auto frame = ams2::parse_ams2_packet(state, telemetry, 20);
  if (!frame || !frame->standings || frame->standings->size() != kCars) {
    bench.SkipWithError("the field is not known");
    return;
  }
  run_ams2_parse(bench, telemetry);
}
BENCHMARK(BM_Ams2Telemetry32Cars);

// The packet number 0 is only a filler here and in the benchmarks below, since run_ams2_parse
// overwrites it before each parse.
void BM_Ams2Timings32Cars(benchmark::State& bench) { run_ams2_parse(bench, field_timings(0)); }
BENCHMARK(BM_Ams2Timings32Cars);

void BM_Ams2RaceDefinition(benchmark::State& bench) { run_ams2_parse(bench, demo_step_1()[2]); }
BENCHMARK(BM_Ams2RaceDefinition);

void BM_Ams2GameState(benchmark::State& bench) { run_ams2_parse(bench, demo_step_1()[3]); }
BENCHMARK(BM_Ams2GameState);

void BM_Ams2TimeStats32Cars(benchmark::State& bench) { run_ams2_parse(bench, field_stats(0)); }
BENCHMARK(BM_Ams2TimeStats32Cars);

void BM_Ams2Participants(benchmark::State& bench) {
  run_ams2_parse(bench, field_participants(1, 0));
}
BENCHMARK(BM_Ams2Participants);

void BM_Ams2VehicleNames(benchmark::State& bench) { run_ams2_parse(bench, field_vehicles(0)); }
BENCHMARK(BM_Ams2VehicleNames);

}  // namespace

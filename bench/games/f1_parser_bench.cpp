// Per-datagram cost of the F1 25 parser with a full field of 22 cars: each packet kind
// against a state that holds names, compounds, best laps and a stored setup.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "games/f1/f1_parser.h"
#include "games/f1/f1_wire.h"
#include "gt7/protocol/raw/byte_order.h"

namespace {

using namespace varnell_core::games;
using varnell_core::gt7::protocol::raw::store_le;

// The demo's datagrams of step 1 (all ten kinds), then every per-car block filled in for
// 22 running cars.
std::vector<std::vector<std::uint8_t>> full_field_packets() {
  demo_car::DemoStepper stepper;
  auto packets = f1::demo::encode_demo_f1_packets(stepper.next());
  for (auto& p : packets) {
    const auto kind = f1::f1_packet_kind(p);
    // A stride of zero marks a kind without per-car blocks, which ends the loop at once and leaves
    // that packet as the demo encoded it.
    for (std::size_t car = 0; car < f1::kF1Cars && kind->car_stride; ++car) {
      const std::size_t at = kind->car_offset + kind->car_stride * car;
      switch (kind->id) {
        case f1::F1PacketId::Motion:
          store_le<float>(p.data() + at, 100.0F + static_cast<float>(car));
          store_le<float>(p.data() + at + 8, -50.0F);
          break;
        case f1::F1PacketId::LapData:
          // Lap times differ by 100 ms a car, so car 5 gets 91,500.
          store_le<std::uint32_t>(p.data() + at, 91'000 + 100 * static_cast<std::uint32_t>(car));
          store_le<std::uint16_t>(p.data() + at + 14, 600);
          // Grows with the car's index; the largest, 600 * 21 = 12,600, fits the 16-bit field.
          store_le<std::uint16_t>(p.data() + at + 17, static_cast<std::uint16_t>(600 * car));
          store_le<float>(p.data() + at + 20, 1000.0F);
          // Rotates the positions by one so each from 1 to 22 is used once: car 0 gets 2, car 20
          // gets 22 and car 21 wraps round to 1.
          p[at + 32] = static_cast<std::uint8_t>((car + 1) % 22 + 1);  // player second
          p[at + 33] = 3;
          p[at + 44] = 4;
          p[at + 45] = 2;
          break;
        case f1::F1PacketId::Participants: {
          // One byte for the whole packet, not for a car; each pass of the loop writes the same
          // value again.
          p[29] = 22;
          p[at + 3] = static_cast<std::uint8_t>(car % 10);
          p[at + 5] = static_cast<std::uint8_t>(car + 2);
          const std::string name =
              car == 0 ? "DEMO DRIVER" : "DRIVER NUMBER " + std::to_string(car);
          // Copies the characters alone, with no terminator, so the bytes after the name keep what
          // the demo put there. The longest names, such as DRIVER NUMBER 21, take 16 bytes.
          std::copy(name.begin(), name.end(), p.begin() + static_cast<std::ptrdiff_t>(at + 7));
          break;
        }
        case f1::F1PacketId::CarStatus:
          p[at + 25] = 18;
          p[at + 26] = 17;
          p[at + 27] = 5;
          break;
        // Other kinds with per-car blocks keep the demo's values.
        default: break;
      }
    }
  }
  return packets;
}

// A state that has taken the whole field, and the packet of `id`.
struct Field {
  f1::F1State state;
  std::vector<std::uint8_t> packet;
};

// Feeds all the packets once, then one session history per car, and only then picks the packet to
// time, so every benchmark starts from the same filled state whichever kind it measures.
Field field_with_packet(f1::F1PacketId id) {
  Field f;
  const auto packets = full_field_packets();
  for (const auto& p : packets) f1::parse_f1_packet(f.state, p);
  for (std::uint8_t car = 0; car < f1::kF1Cars; ++car) {  // best laps from session history
    // Relies on the session history being the tenth packet of the demo. Each pass patches a fresh
    // copy, with the car's index at byte 29 and a lap time at 36 that differs per car: car 4 gets
    // 90,004.
    auto history = packets[9];
    history[29] = car;
    store_le<std::uint32_t>(history.data() + 36, 90'000u + car);
    f1::parse_f1_packet(f.state, history);
  }
  // Byte 6 holds the packet's kind. The search reads the original packets, so the SessionHistory
  // benchmark times the demo's own history and not one of the patched copies. With no match,
  // `packet` would stay empty.
  for (const auto& p : packets)
    if (p[6] == static_cast<std::uint8_t>(id)) f.packet = p;
  return f;
}

// Parses the same unchanged datagram on every iteration against one state that lives through the
// whole run; the setup stays outside the timed loop.
void run_f1_parse(benchmark::State& bench, f1::F1PacketId id) {
  Field f = field_with_packet(id);
  for (auto _ : bench) {
    // The result is a local of the loop body, so destroying it is timed along with building it.
    auto frame = f1::parse_f1_packet(f.state, f.packet);
    benchmark::DoNotOptimize(frame);
  }
  // Adds a rate to the report, in datagrams per second, as each iteration parses one.
  bench.SetItemsProcessed(bench.iterations());
}

void BM_F1Parse_Motion(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::Motion); }
void BM_F1Parse_Session(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::Session); }
void BM_F1Parse_LapData(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::LapData); }
void BM_F1Parse_Participants(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::Participants); }
void BM_F1Parse_CarSetups(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::CarSetups); }
void BM_F1Parse_CarStatus(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::CarStatus); }
void BM_F1Parse_CarDamage(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::CarDamage); }
void BM_F1Parse_SessionHistory(benchmark::State& s) {
  run_f1_parse(s, f1::F1PacketId::SessionHistory);
}
void BM_F1Parse_MotionEx(benchmark::State& s) { run_f1_parse(s, f1::F1PacketId::MotionEx); }
// Builds the frame: 258 values, snapshot, five texts and 22 standings.
void BM_F1Parse_CarTelemetryFrame(benchmark::State& s) {
  run_f1_parse(s, f1::F1PacketId::CarTelemetry);
}

// One registration for each of the ten kinds the demo encodes; a function left out here would
// compile but not run.
BENCHMARK(BM_F1Parse_Motion);
BENCHMARK(BM_F1Parse_Session);
BENCHMARK(BM_F1Parse_LapData);
BENCHMARK(BM_F1Parse_Participants);
BENCHMARK(BM_F1Parse_CarSetups);
BENCHMARK(BM_F1Parse_CarStatus);
BENCHMARK(BM_F1Parse_CarDamage);
BENCHMARK(BM_F1Parse_SessionHistory);
BENCHMARK(BM_F1Parse_MotionEx);
BENCHMARK(BM_F1Parse_CarTelemetryFrame);

}  // namespace

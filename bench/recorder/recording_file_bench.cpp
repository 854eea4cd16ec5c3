// Recording files of GT7 packets (layout C, 368 bytes, from the demo car): one sample
// written (target 10 us amortised, flushes and the system's writes included), and a whole
// 1 h recording read (216,000 samples, target 1.5 s). The 3 h recording reports the memory
// its samples hold (`heldMiB`).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/demo_car/demo_step.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "recorder/file/recording_reader.h"
#include "recorder/file/recording_writer.h"
#include "recorder/scratch_path.h"

namespace {

namespace fs = std::filesystem;
using namespace varnell_core;
using namespace varnell_core::recorder::file;

constexpr std::uint32_t kHour = 216'000;  // samples at 60 Hz

RecordingMeta packet_recording_meta() {
  return {
      1,     model::GameId::Gt7, "bench", 1767225600000, "bench", 3345, "Car", "GR3", "C", "live",
      "Demo"};
}

// 600 consecutive packets of the demo car: one flush interval of real-looking data.
const std::vector<std::vector<std::uint8_t>>& demo_packets() {
  static const auto packets = [] {
    std::vector<std::vector<std::uint8_t>> out;
    games::demo_car::DemoStepper stepper;
    for (int i = 0; i < 600; ++i) {
      auto car = stepper.next().car;
      car.type = gt7::protocol::raw::PacketType::C;
      out.push_back(gt7::protocol::raw::encode_demo_packet(car));
    }
    return out;
  }();
  return packets;
}

using varnell_bench::scratch_path;

// A recording of `samples` demo packets at 60 Hz.
fs::path packet_recording(const std::string& name, std::uint32_t samples) {
  const fs::path path = scratch_path(name);
  auto writer = write_recording_header(path, packet_recording_meta());
  const auto& packets = demo_packets();
  for (std::uint32_t n = 0; n < samples; ++n)
    (void)write_recording_sample(*writer, n * 50 / 3, 4, packets[n % packets.size()]);
  (void)finish_recording(std::move(*writer));
  return path;
}

double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  double size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_WriteRecordingSample(benchmark::State& state) {
  const fs::path path = scratch_path("write.gt7rec");
  const auto& packets = demo_packets();
  auto writer = write_recording_header(path, packet_recording_meta());
  std::uint32_t n = 0;
  for (auto _ : state) {
    if (!write_recording_sample(*writer, n * 50 / 3, 4, packets[n % packets.size()]))
      state.SkipWithError("write failed");
    if (++n == kHour) {  // keep the scratch file at one hour
      state.PauseTiming();
      (void)finish_recording(std::move(*writer));
      writer = write_recording_header(path, packet_recording_meta());
      n = 0;
      state.ResumeTiming();
    }
  }
  (void)finish_recording(std::move(*writer));
  fs::remove(path);
}
BENCHMARK(BM_WriteRecordingSample);

void BM_ReadRecordingFileOneHour(benchmark::State& state) {
  const fs::path path = packet_recording("1h.gt7rec", kHour);
  for (auto _ : state) {
    auto r = read_recording_file(path);
    if (!r || r->samples.size() != kHour) state.SkipWithError("not 216,000 samples");
    benchmark::DoNotOptimize(r);
  }
  state.counters["fileMiB"] = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  fs::remove(path);
}
BENCHMARK(BM_ReadRecordingFileOneHour)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadRecordingFileThreeHours(benchmark::State& state) {
  const fs::path path = packet_recording("3h.gt7rec", 3 * kHour);
  double held = 0;
  for (auto _ : state) {
    const double before = resident_mib();
    auto r = read_recording_file(path);
    if (!r || r->samples.size() != 3 * kHour) state.SkipWithError("not 648,000 samples");
    held = resident_mib() - before;
    benchmark::DoNotOptimize(r);
  }
  state.counters["heldMiB"] = held;
  fs::remove(path);
}
BENCHMARK(BM_ReadRecordingFileThreeHours)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Max on the engine thread: a sentence heard and answered within 20 µs (ten words, a full
// 50-lap history, a field of 20 cars), and the box reminder within 100 ns a frame without
// allocating (it allocates only on the frame it calls the driver in).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "max/hearing.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace {

using namespace varnell_core;
using normalized::channel_index;

normalized::Values race_frame() {
  normalized::Values v = normalized::absent_values();
  const std::pair<std::size_t, double> set[] = {
      {channel_index("race.position"), 5},
      {channel_index("race.carCount"), 20},
      {channel_index("timing.lastLap"), 93'420},
      {channel_index("timing.bestLap"), 92'900},
      {channel_index("timing.totalLaps"), 60},
      {channel_index("timing.lapCount"), 51},
      {channel_index("fuel.level"), 30.2},
      {channel_index("fuel.lapsRemaining"), 12.5},
      {channel_index("fuel.surplusLaps"), -0.5},
      {channel_index("fuel.deficitLiters"), 2.2},
      {channel_index("session.raceLapsRemaining"), 9.4},
      {channel_index("race.gapAhead"), 900},
      {channel_index("race.gapBehind"), 1'400},
      {channel_index("flags.inPitLane"), 0},
  };
  for (const auto& [index, value] : set) v[index] = value;
  return v;
}

max::MaxState full_history() {
  max::MaxState state;
  for (int lap = 0; lap < 60; ++lap)
    max::max_record_lap(state, 90'000 + 37.0 * (lap % 11), lap % 7 != 0,
                        {30'000 + 11.0 * (lap % 5), 30'000 + 13.0 * (lap % 3), 30'000.0});
  return state;
}

std::vector<model::CarStanding> field_standings() {
  std::vector<model::CarStanding> cars(20);
  for (std::uint32_t i = 0; i < cars.size(); ++i) {
    cars[i].position = i + 1;
    cars[i].name = "Driver " + std::to_string(i + 1);
    cars[i].bestLapMs = 91'000 + 100.0 * i;
  }
  return cars;
}

// Ten words each; the arguments pick English, Portuguese with accents, and a sentence whose
// kind is found late in the order (the pace), after every earlier group was tried.
void BM_MaxHeardTenWords(benchmark::State& state) {
  static const char* const kSentences[] = {
      "Max, how many laps of fuel do we have left now?",
      "Máx, quantas voltas de combustível ainda faltam até o fim",
      "Max what is the average pace of my recent laps mate",
  };
  const std::string sentence = kSentences[state.range(0)];
  max::MaxState max = full_history();
  const auto frame = race_frame();
  const auto cars = field_standings();
  double now = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(max::on_max_heard(max, sentence, frame, cars, true, now));
    now += 1'000;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaxHeardTenWords)->Arg(0)->Arg(1)->Arg(2);

// Every frame of a race with a reminder armed for a lap not yet reached.
void BM_MaxBoxReminderFrame(benchmark::State& state) {
  max::MaxState max = full_history();
  max.reminder_lap = 1'000'000;
  auto frame = race_frame();
  double fuel = 30;
  for (auto _ : state) {
    frame[channel_index("fuel.level")] = fuel;
    fuel = fuel > 1 ? fuel - 0.001 : 30;
    benchmark::DoNotOptimize(max::max_box_reminder(max, frame));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaxBoxReminderFrame);

}  // namespace

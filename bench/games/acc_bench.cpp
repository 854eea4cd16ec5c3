// The ACC family on the engine thread: one parse of the ACC demo pages and of the AC EVO
// demo pages (what the shared-memory source does per new image), and the broadcasting
// client's handling of one realtime car update (up to a few hundred a second in a full
// field).
#include <benchmark/benchmark.h>

#include "games/acc/acc_memory.h"
#include "games/acc/demo/acc_demo_pages.h"
#include "games/acc_broadcast/acc_broadcast_client.h"
#include "games/acc_broadcast/demo/acc_demo_messages.h"
#include "games/acevo/acevo_memory.h"
#include "games/acevo/demo/acevo_demo_pages.h"

namespace {

namespace games = varnell_core::games;

void BM_ParseAccDemoPages(benchmark::State& state) {
  const auto pages = games::acc::demo::build_demo_acc_pages(games::acc::AcLayout::Acc,
                                                            games::demo_car::demo_step_at(120));
  for (auto _ : state) {
    benchmark::DoNotOptimize(games::acc::parse_acc_memory(games::acc::AcLayout::Acc, pages.physics,
                                                          pages.graphics, pages.static_page));
  }
}
BENCHMARK(BM_ParseAccDemoPages);

void BM_ParseAcevoDemoPages(benchmark::State& state) {
  const auto pages = games::acevo::demo::build_demo_acevo_pages(games::demo_car::demo_step_at(120));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        games::acevo::parse_acevo_memory(pages.physics, pages.graphics, pages.static_page));
  }
}
BENCHMARK(BM_ParseAcevoDemoPages);

void BM_HandleAccCarUpdate(benchmark::State& state) {
  games::acc_broadcast::AccBroadcastClient client;
  games::acc_broadcast::handle_acc_broadcast_message(
      client, games::acc_broadcast::demo::encode_demo_acc_registration_result(1));
  games::acc_broadcast::handle_acc_broadcast_message(
      client, games::acc_broadcast::demo::encode_demo_acc_entry_car(4, 13, "Demo", "Driver"));
  client.outbox.clear();
  games::acc_broadcast::demo::DemoAccCar car;
  car.car_index = 4;
  car.position = 4;
  car.laps = 3;
  car.speed_kmh = 180;
  car.spline_position = 0.4F;
  car.best_lap_ms = 138'750;
  const auto update = games::acc_broadcast::demo::encode_demo_acc_car_update(car);
  for (auto _ : state) games::acc_broadcast::handle_acc_broadcast_message(client, update);
  if (client.state.cars.size() != 1 || !client.outbox.empty()) state.SkipWithError("not one car");
}
BENCHMARK(BM_HandleAccCarUpdate);

}  // namespace

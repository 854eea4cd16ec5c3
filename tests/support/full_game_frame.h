#pragma once

// Game frames for tests and benchmarks of recorded frames: a frame with every member set
// (258 finite values, every meta key the adapters write, a 20-car standings list) and an
// equality that takes NaN as equal to NaN. Header-only.

#include <cmath>
#include <string>

#include "games/game_frame.h"
#include "normalized/channel_ids.h"

namespace varnell_test {

// Every value finite and distinct (some whole, some with a fraction), every input field
// set, the eight meta keys, 20 cars with every field.
inline varnell_core::games::GameFrame full_game_frame() {
  using namespace varnell_core;
  games::GameFrame f;
  f.game_time_ms = 123456.25;
  for (std::size_t i = 0; i < normalized::kChannelCount; ++i)
    f.values[i] = i % 3 == 0 ? static_cast<double>(i) : static_cast<double>(i) * 1.0625 - 40.1;
  model::SessionInput& in = f.input;
  in.on_track = true;
  in.lap_count = 7;
  in.total_laps = 20;
  in.last_lap_ms = 92345;
  in.current_lap_ms = 45678.5;
  in.car_code = 3345;
  in.fuel_level = 42.7F;
  in.fuel_capacity = 100;
  in.speed = 61.3F;
  in.rpm = 7200.5F;
  in.gear = 4;
  in.throttle = 255;
  in.brake = 10;
  in.position = std::array<float, 3>{-120.5F, 3.3F, 840.1F};
  in.tyre_temp = {80.1F, 81.2F, 79.9F, 80.5F};
  in.lap_fraction = 0.4375;
  in.game_delta_ms = -0.35;
  in.session_key = "f1:7349012";
  in.timing_sample = 99;
  in.timing_age_ms = 16.5;
  in.prefer_lap_fraction = true;
  in.official_last_lap = model::OfficialLap{6, 92345.125};
  in.official_lap_identity_required = true;
  in.body_slip_deg = 1.7F;
  in.track_hint = model::TrackHint{"spa", "Spa-Francorchamps"};
  f.meta = {{"vehicle.carName", "Ferrari 296 GT3"},
            {"session.trackName", "Spa-Francorchamps"},
            {"car.setup", R"({"wing":7})"},
            {"vehicle.carId", "296gt3"},
            {"session.trackId", "spa"},
            {"tyres.temperatureSource", "surface"},
            {"vehicle.class", "GT3"},
            {"session.type", "race"}};
  std::vector<model::CarStanding> cars;
  for (std::uint32_t p = 1; p <= 20; ++p) {
    model::CarStanding c;
    c.position = p;
    c.name = "Driver " + std::to_string(p);
    c.team = "Team " + std::to_string(p % 10);
    c.number = std::to_string(p + 10);
    c.class_ = "GT3";
    c.classPosition = p;
    c.laps = 6;
    c.lastLapMs = 92000.5 + p;
    c.bestLapMs = 91000.25 + p;
    c.gapMs = 1500.5 * (p - 1);
    c.lapsDown = p > 18 ? std::optional<std::uint32_t>(1) : std::nullopt;
    c.intervalMs = p > 1 ? 1500.5 : 0.0;
    c.inPit = p == 20;
    c.pitStops = p % 2;
    c.tyre = "M";
    c.tyreAgeLaps = 6;
    c.player = p == 5;
    c.lapFraction = 0.05F * static_cast<float>(p);
    c.x = -100.5F + static_cast<float>(p);
    c.z = 200.25F - static_cast<float>(p);
    cars.push_back(std::move(c));
  }
  f.standings = std::move(cars);
  return f;
}

// Equal members, NaN equal to NaN (in the values and in the snapshot's NaN fields).
inline bool same_game_frame(const varnell_core::games::GameFrame& a,
                            const varnell_core::games::GameFrame& b) {
  const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (!same(a.values[i], b.values[i])) return false;
  auto x = a.input;
  auto y = b.input;
  for (auto [p, q] : {std::pair{&x.fuel_level, &y.fuel_level},
                      {&x.fuel_capacity, &y.fuel_capacity},
                      {&x.speed, &y.speed},
                      {&x.rpm, &y.rpm},
                      {&x.tyre_temp[0], &y.tyre_temp[0]},
                      {&x.tyre_temp[1], &y.tyre_temp[1]},
                      {&x.tyre_temp[2], &y.tyre_temp[2]},
                      {&x.tyre_temp[3], &y.tyre_temp[3]}}) {
    if (!same(*p, *q)) return false;
    *p = *q = 0;
  }
  return x == y && a.game_time_ms == b.game_time_ms && a.meta == b.meta &&
         a.standings == b.standings;
}

}  // namespace varnell_test

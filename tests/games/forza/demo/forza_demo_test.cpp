/*
 * Runs the demo car through the Forza encoders and back through the real parser. One fixed step of
 * the demo drive is encoded as a Motorsport or a Horizon datagram, parsed with a fresh lap state,
 * and compared with the step or with the other form. An encoder and the parser that disagree on an
 * offset or a unit therefore fail here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "games/demo_car/demo_step.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "games/forza/forza_packet.h"
#include "games/forza/forza_test_packets.h"
#include "normalized/channel_ids.h"
#include "support/game_frame_values.h"

namespace varnell_core::games::forza {
namespace {

using demo::encode_demo_fh_packet;
using demo::encode_demo_forza_packet;

using varnell_test::value;

// A step well into the first lap, with the car moving.
constexpr std::uint32_t kStep = 600;

TEST(ForzaDemo, MotorsportDatagramParses) {
  const auto step = demo_car::demo_step_at(kStep);
  const auto datagrams = encode_demo_forza_packet(step);
  ASSERT_EQ(datagrams.size(), 1u);
  ASSERT_EQ(datagrams[0].size(), 331u);
  ForzaLapState state;
  const auto frame = parse_forza_packet(state, datagrams[0]);
  ASSERT_TRUE(frame);
  EXPECT_EQ(value(*frame, "vehicle.carCode"), 3072);
  EXPECT_EQ(value(*frame, "race.position"), 3);
  // Each wheel has its own wear value, so swapped corners would be noticed.
  EXPECT_NEAR(value(*frame, "tyres.fl.wear"), 5, 1e-5);
  EXPECT_NEAR(value(*frame, "tyres.fr.wear"), 6, 1e-5);
  EXPECT_NEAR(value(*frame, "tyres.rl.wear"), 7, 1e-5);
  EXPECT_NEAR(value(*frame, "tyres.rr.wear"), 8, 1e-5);
  const std::vector<TextChannel> texts = {{"session.trackId", "1640"},
                                          {"session.trackName", "Hakone (Grand Prix Circuit)"},
                                          {"vehicle.carName", "2019 Porsche 911 GT3 RS"}};
  // Compares the whole list, so an extra text or another order fails too.
  EXPECT_EQ(frame->meta, texts);
  // The demo car's own values come back.
  EXPECT_NEAR(*frame->game_time_ms, step.elapsed_ms, 1);
  EXPECT_NEAR(value(*frame, "vehicle.speed"), step.car.speed, 1e-4);
  EXPECT_NEAR(value(*frame, "engine.rpm"), step.car.engine_rpm, 1e-3);
  EXPECT_NEAR(value(*frame, "engine.alertRpmMax"), step.car.rpm_alert_max + 500, 1e-3);
  EXPECT_NEAR(value(*frame, "tyres.fl.temperature"), step.car.tyre_temp[0], 1e-3);
  // 7.25 psi times 0.06895 is about 0.4999 bar.
  EXPECT_NEAR(value(*frame, "engine.boost"), 0.49988, 1e-4);  // 7.25 psi
  EXPECT_NEAR(value(*frame, "fuel.percent"), 100.0 * step.car.fuel_level / step.car.fuel_capacity,
              1e-3);
  // Only the low four bits of the demo car's gear are the gear itself; the upper ones must not
  // reach the channel.
  EXPECT_EQ(value(*frame, "transmission.gear"), step.car.gear & 15);
  EXPECT_NEAR(value(*frame, "inputs.steering"), 10.0 / 127, 1e-9);
  // The parsed lap count is at least 1, even where the demo car still counts 0.
  EXPECT_EQ(frame->input.lap_count, std::max<int>(step.car.lap_count, 1));
  EXPECT_EQ(frame->input.throttle, step.car.throttle);
  EXPECT_EQ(frame->input.position, step.car.position);
  ASSERT_TRUE(frame->input.current_lap_ms);
  EXPECT_NEAR(*frame->input.current_lap_ms, *demo_car::demo_current_lap_ms(step.car), 1);
}

TEST(ForzaDemo, HorizonFormParsesToTheSameWithoutWearNorTexts) {
  const auto step = demo_car::demo_step_at(kStep);
  const auto horizon = encode_demo_fh_packet(step);
  ASSERT_EQ(horizon.size(), 1u);
  ASSERT_EQ(horizon[0].size(), 324u);
  // Each form gets its own state, so neither parse can influence the other.
  ForzaLapState forza_state, fh_state;
  const auto forza = parse_forza_packet(forza_state, encode_demo_forza_packet(step)[0]);
  const auto fh = parse_forza_packet(fh_state, horizon[0]);
  ASSERT_TRUE(forza && fh);
  EXPECT_TRUE(fh->meta.empty());
  for (std::size_t i = 0; i < normalized::kChannelCount; ++i) {
    const std::string_view id = normalized::kChannelIds[i];
    if (id.ends_with(".wear")) {
      EXPECT_TRUE(std::isnan(fh->values[i])) << id;
    } else if (std::isnan(forza->values[i])) {
      // NaN never equals NaN, so a channel missing from both forms needs this check in place of
      // EXPECT_EQ.
      EXPECT_TRUE(std::isnan(fh->values[i])) << id;
    } else {
      // Exact equality is possible because both values come from the same step through the same
      // parser.
      EXPECT_EQ(fh->values[i], forza->values[i]) << id;
    }
  }
  EXPECT_EQ(fh->input, forza->input);
  EXPECT_EQ(fh->game_time_ms, forza->game_time_ms);
}

}  // namespace
}  // namespace varnell_core::games::forza

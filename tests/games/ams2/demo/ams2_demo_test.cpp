/*
 * Runs the demo's simulated car through the packet encoder and feeds the resulting datagrams to
 * the real parser. The first test checks the datagrams themselves: their sizes, their headers and
 * how often the full set is sent. The second keeps one parser state over 40 steps and compares the
 * frames with the demo car's values. Order matters in both, because telemetry comes first in a
 * step and its frame can show just what earlier datagrams have taught the parser.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "games/ams2/ams2_test_packets.h"
#include "games/ams2/demo/ams2_demo_packets.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::ams2 {
namespace {

using demo::encode_demo_ams2_packets;

using gt7::protocol::raw::load_le;
using varnell_test::ams2::meta;
using varnell_test::ams2::meta_all;
using varnell_test::ams2::value;

std::vector<std::size_t> sizes(const std::vector<std::vector<std::uint8_t>>& datagrams) {
  std::vector<std::size_t> out;
  for (const auto& d : datagrams) out.push_back(d.size());
  return out;
}

TEST(Ams2Demo, DatagramsOfASteps) {
  const std::vector<std::size_t> all = {559, 1063, 308, 24, 1040, 1136, 1164};
  const std::vector<std::size_t> two(all.begin(), all.begin() + 2);
  demo_car::DemoStepper stepper;
  // 61 steps take in three full sets, at steps 1, 31 and 61; the other steps send the first two
  // datagrams.
  for (std::uint32_t s = 1; s <= 61; ++s) {
    const auto datagrams = encode_demo_ams2_packets(stepper.next());
    EXPECT_EQ(sizes(datagrams), s % 30 == 1 ? all : two) << "step " << s;
    for (const auto& d : datagrams) {
      const auto header = ams2_packet_header(d);
      ASSERT_TRUE(header) << "accepted";
      EXPECT_EQ(header->packet_number, s);
      EXPECT_EQ(header->category_number, s);
      EXPECT_EQ(header->partial_index, 1);
      EXPECT_EQ(header->partial_count, 1);
      EXPECT_EQ(header->version, 2);
    }
    // The last four bytes of the telemetry datagram grow by 10 per step, so step 61 holds 610.
    EXPECT_EQ(load_le<std::uint32_t>(datagrams[0].data() + 555), s * 10);
  }
}

TEST(Ams2Demo, ParsedFrames) {
  demo_car::DemoStepper stepper;
  Ams2ParserState state;
  for (std::uint32_t s = 1; s <= 40; ++s) {
    const demo_car::DemoStep step = stepper.next();
    const auto datagrams = encode_demo_ams2_packets(step);
    int frames = 0;
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
      auto frame = parse_ams2_packet(state, datagrams[i], step.elapsed_ms);
      if (i != 0) {
        EXPECT_FALSE(frame) << "only telemetry gives frames";
        continue;
      }
      ASSERT_TRUE(frame) << "step " << s;
      ++frames;
      EXPECT_EQ(meta_all(*frame, "tyres.temperatureSource"),
                std::vector<std::string>{"ams2UdpTread"});
      EXPECT_EQ(*meta(*frame, "tyres.compound"), "Slick Medium");
      EXPECT_DOUBLE_EQ(value(*frame, "car.brakeBias"), 56.1);
      EXPECT_DOUBLE_EQ(value(*frame, "engine.oilPressure"), 3.5);
      // The full set is sent again at step 31 with the same track and car; the key staying at 0
      // shows that repeating it starts no new session.
      EXPECT_EQ(frame->input.session_key, "ams2:0");
      // Telemetry is parsed before the rest of step 1, so this frame has no track name or
      // standings yet. The loop still goes on to the other datagrams, which fill the state for
      // step 2.
      if (s == 1) {
        EXPECT_FALSE(meta(*frame, "session.trackName"));
        EXPECT_FALSE(frame->standings) << "no timings yet";
        continue;
      }
      EXPECT_EQ(*meta(*frame, "session.trackName"), "Demo Circuit \u2014 GP");
      EXPECT_EQ(*meta(*frame, "vehicle.carName"), "Demo GT3");
      ASSERT_TRUE(frame->standings);
      const auto& cars = *frame->standings;
      ASSERT_EQ(cars.size(), 3u);
      EXPECT_EQ(cars[0].name, "A. Costa");
      EXPECT_EQ(cars[0].position, 1u);
      EXPECT_FALSE(cars[0].intervalMs);
      EXPECT_EQ(cars[1].name, "Demo Driver");
      EXPECT_EQ(cars[1].position, 2u);
      EXPECT_TRUE(cars[1].player);
      EXPECT_EQ(cars[1].intervalMs, 900);
      EXPECT_EQ(cars[2].name, "C. Moreau");
      EXPECT_EQ(cars[2].position, 3u);
      EXPECT_EQ(cars[2].intervalMs, 600);
      for (const auto& car : cars) EXPECT_EQ(car.team, "Demo GT3");
      EXPECT_TRUE(frame->input.on_track);
      EXPECT_EQ(value(*frame, "race.position"), 2);
      EXPECT_EQ(value(*frame, "session.airTemperature"), 22);
      EXPECT_EQ(value(*frame, "session.trackTemperature"), 31);
      EXPECT_EQ(value(*frame, "race.carCount"), 3);
      // The packet carries whole kelvins, so the expected value is rounded the same way: 80.3 °C
      // is 353.45 K, sent as 353 and read back as 79.85.
      EXPECT_NEAR(value(*frame, "tyres.fl.temperature"),
                  std::round(step.car.tyre_temp[0] + 273.15) - 273.15, 1e-9);
      // Capacity loses its fraction instead of being rounded: 100.7 would arrive as 100.
      EXPECT_EQ(value(*frame, "fuel.capacity"), std::trunc(step.car.fuel_capacity));
    }
    EXPECT_EQ(frames, 1);
  }
}

}  // namespace
}  // namespace varnell_core::games::ams2

// `decode ams2` end to end on the AMS2 demo's datagrams.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "games/ams2/demo/ams2_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "json/json.h"
#include "support/run_command.h"

namespace {

// The demo's datagrams of steps 1 to `steps`, one hex line each.
std::string ams2_demo_hex(int steps, std::size_t& count) {
  // One stepper serves the whole call, so the steps follow each other; a new call starts again
  // from the first step.
  varnell_core::games::demo_car::DemoStepper stepper;
  std::string text;
  count = 0;
  for (int s = 0; s < steps; ++s) {
    for (const auto& datagram :
         varnell_core::games::ams2::demo::encode_demo_ams2_packets(stepper.next())) {
      // Room for two digits and the terminating NUL. The zero padding of %02x keeps each byte two
      // digits wide, so 5 becomes "05" and the line can be split back into bytes.
      char pair[3];
      for (std::uint8_t b : datagram) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
      }
      text += '\n';
      ++count;
    }
  }
  return text;
}

TEST(DevtoolsDecodeAms2, DemoDatagramsGiveAFramePerTelemetryPacket) {
  std::size_t count = 0;
  const std::string hex = ams2_demo_hex(3, count);
  ASSERT_EQ(count, 11u);  // seven, two, two
  const auto result = varnell_test::run_devtools({"decode", "ams2", "--hex"}, hex);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("game"), "ams2");
  EXPECT_EQ(answer.at("inputs"), 11);
  const auto& frames = answer.at("frames");
  ASSERT_EQ(frames.size(), 3u);
  // Each frame comes from the first datagram of its step: step 1 has seven datagrams, so step 2
  // starts at 7 and, with two more, step 3 at 9.
  EXPECT_EQ(frames[0].at("from"), 0);
  EXPECT_EQ(frames[1].at("from"), 7);
  EXPECT_EQ(frames[2].at("from"), 9);

  const auto& first = frames[0];
  // Frame 0 is made from datagram 0, before the other six of step 1 have been read, so there are
  // no standings, timings or names yet.
  EXPECT_TRUE(first.at("standings").is_null());
  EXPECT_TRUE(first.at("input").at("timing_age_ms").is_null()) << "+infinity before timings";
  EXPECT_EQ(first.at("meta"), nlohmann::json::parse(R"([["tyres.temperatureSource","ams2UdpTread"],
                                                        ["tyres.compound","Slick Medium"]])"));

  const auto& second = frames[1];
  // By datagram 7 the whole of step 1 has gone through the same decoder state, which is why this
  // frame has what the first one lacked.
  EXPECT_EQ(second.at("input").at("session_key"), "ams2:0");
  EXPECT_EQ(second.at("input").at("timing_sample"), 1);
  // Datagram 7 at 7000/60 ms, the timings at 1000/60 ms.
  EXPECT_NEAR(second.at("input").at("timing_age_ms").get<double>(), 100, 1e-9);
  EXPECT_EQ(second.at("input").at("on_track"), true);
  EXPECT_EQ(second.at("frame").at("car.brakeBias"), 56.1);
  EXPECT_EQ(second.at("frame").at("engine.oilPressure"), 3.5);
  EXPECT_EQ(second.at("frame").at("race.position"), 2.0);
  EXPECT_EQ(second.at("meta").at(2), nlohmann::json::array({"vehicle.carName", "Demo GT3"}));
  EXPECT_EQ(second.at("meta").at(3),
            nlohmann::json::array({"session.trackName", "Demo Circuit \u2014 GP"}));
  const auto& cars = second.at("standings");
  // Fatal on purpose: the indexing below must not run past the end of a shorter array.
  ASSERT_EQ(cars.size(), 3u);
  EXPECT_EQ(cars[0].at("name"), "A. Costa");
  EXPECT_EQ(cars[1].at("name"), "Demo Driver");
  EXPECT_EQ(cars[1].at("player"), true);
  EXPECT_EQ(cars[1].at("intervalMs"), 900.0);
  EXPECT_EQ(cars[2].at("name"), "C. Moreau");
  EXPECT_EQ(cars[2].at("intervalMs"), 600.0);
  for (const auto& car : cars) EXPECT_EQ(car.at("team"), "Demo GT3");
  // One more timing reading arrived between the second and the third frame, so the sample number
  // moves from 1 to 2.
  EXPECT_EQ(frames[2].at("input").at("timing_sample"), 2);
}

}  // namespace

/*
 * Decodes the demo datagrams of Forza, Forza Horizon and Assetto Corsa through the command line
 * and checks the frames that come back. Step datagrams are turned into hex lines and fed on stdin,
 * while the Assetto Corsa test writes raw files. The order of inputs matters in the Horizon and
 * Assetto Corsa tests, since both rely on state kept from one datagram to the next: a lap count
 * that grows while a clock stands still, and names learned from a handshake answer.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/ac/demo/ac_demo_packets.h"
#include "games/demo_car/demo_step.h"
#include "games/forza/demo/forza_demo_packets.h"
#include "gt7/protocol/raw/byte_order.h"
#include "json/json.h"
#include "normalized/channel_ids.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace games = varnell_core::games;
using varnell_test::run_devtools;

// Uppercase digits here, lowercase in the F1 test, so the two files together show that the command
// reads both.
std::string hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + "\n";
}

using Writer = std::vector<std::vector<std::uint8_t>> (*)(const games::demo_car::DemoStep&);

// The demo datagrams of steps 1 .. n, one hex line each.
std::string demo_packets_hex(Writer writer, int n) {
  // Taking the writer as a function pointer lets the Forza and Horizon tests share this loop; each
  // call begins with a new stepper at step 1.
  games::demo_car::DemoStepper stepper;
  std::string out;
  for (int s = 0; s < n; ++s)
    for (const auto& d : writer(stepper.next())) out += hex(d);
  return out;
}

// For runs that must succeed. The exit code check is not fatal, as the function returns a value;
// output that is not JSON then makes parse throw, which also fails the test.
nlohmann::json decode_input(const std::vector<std::string>& args, const std::string& input = "") {
  const auto result = run_devtools(args, input);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return nlohmann::json::parse(result.out);
}

TEST(DevtoolsDecode, ForzaDemoDatagrams) {
  const auto answer =
      decode_input({"decode", "forza", "--hex"},
                   demo_packets_hex(games::forza::demo::encode_demo_forza_packet, 3) + "00\n");
  EXPECT_EQ(answer.at("game"), "forza");
  // Three demo datagrams and the one-byte line "00": the short one counts as an input although it
  // gives no frame.
  EXPECT_EQ(answer.at("inputs"), 4);
  const auto& frames = answer.at("frames");
  ASSERT_EQ(frames.size(), 3u);  // the 1-byte datagram gives none
  const auto& last = frames[2];
  EXPECT_EQ(last.at("from"), 2);
  EXPECT_EQ(last.at("frame").size(), varnell_core::normalized::kChannelCount);
  EXPECT_EQ(last.at("frame").at("vehicle.carCode"), 3072.0);
  EXPECT_EQ(last.at("frame").at("race.position"), 3.0);
  // Three steps at 60 a second make 50 ms; the tolerance of 1 ms leaves room for a timestamp in
  // whole milliseconds.
  EXPECT_NEAR(last.at("game_time_ms").get<double>(), 50, 1);
  EXPECT_EQ(last.at("input").at("car_code"), 3072);
  const auto texts = nlohmann::json::array({{"session.trackId", "1640"},
                                            {"session.trackName", "Hakone (Grand Prix Circuit)"},
                                            {"vehicle.carName", "2019 Porsche 911 GT3 RS"}});
  EXPECT_EQ(last.at("meta"), texts);
  EXPECT_TRUE(last.at("standings").is_null());
}

// Horizon datagram of a race at lap number 2, position 3, 20 m/s.
std::vector<std::uint8_t> horizon(std::uint32_t timestamp_ms, float clock_s) {
  using varnell_core::gt7::protocol::raw::store_le;
  // Starts as 324 zero bytes, so every field not set below reads as zero. A test that needs
  // another field must write it at its offset.
  std::vector<std::uint8_t> d(324, 0);
  store_le(d.data(), std::int32_t{1});
  store_le(d.data() + 4, timestamp_ms);
  store_le(d.data() + 8, 8000.0F);
  store_le(d.data() + 256, 20.0F);
  store_le(d.data() + 304, clock_s);
  // The two-byte lap number fills 312 and 313, which puts the position in the single byte at 314.
  store_le(d.data() + 312, std::uint16_t{2});
  d[314] = 3;
  return d;
}

TEST(DevtoolsDecode, HorizonDatagramsShareOneLapState) {
  auto answer = decode_input({"decode", "fh", "--hex"},
                             demo_packets_hex(games::forza::demo::encode_demo_fh_packet, 2));
  EXPECT_EQ(answer.at("game"), "fh");
  ASSERT_EQ(answer.at("frames").size(), 2u);
  EXPECT_EQ(answer.at("frames")[1].at("frame").at("race.position"), 3.0);
  EXPECT_TRUE(answer.at("frames")[1].at("meta").empty());
  EXPECT_TRUE(answer.at("frames")[1].at("frame").at("tyres.fl.wear").is_null());

  // A clock frozen at the end of the lap for 1.6 s: the last frame counts one more lap.
  std::string lines = hex(horizon(1000, 60.0F)) + hex(horizon(2000, 83.2F));
  // Adds 16 datagrams 100 ms apart, from 2100 to 3600 ms, all with the clock at 83.2 s. With the
  // one at 2000 ms the clock has then stood still for 1600 ms.
  for (int i = 1; i <= 16; ++i) lines += hex(horizon(2000 + 100 * i, 83.2F));
  answer = decode_input({"decode", "fh", "--hex"}, lines);
  const auto& frames = answer.at("frames");
  ASSERT_EQ(frames.size(), 18u);
  // The datagram says lap number 2 and the frame reports lap 3, so the number on the wire counts
  // from zero.
  EXPECT_EQ(frames[0].at("input").at("lap_count"), 3);
  EXPECT_EQ(frames[17].at("input").at("lap_count"), 4);
  // The frozen clock becomes the time of the finished lap: 83.2 s is 83200 ms. The lap number in
  // the datagrams stays at 2 throughout, so the extra lap comes from the state kept between them.
  EXPECT_EQ(frames[17].at("input").at("last_lap_ms"), 83200);
  EXPECT_EQ(frames[17].at("frame").at("timing.lapCount"), 4.0);
}

TEST(DevtoolsDecode, AcHandshakeThenCarInformation) {
  varnell_test::TempDir dir;
  const auto handshake = dir / "handshake.bin";
  const auto car = dir / "car.bin";
  const auto answer_bytes = games::ac::demo::encode_demo_ac_handshake(
      "ks_mazda_mx5_cup", "Demo", "ks_vallelunga", "club_circuit");
  varnell_test::write_file(handshake, std::string(answer_bytes.begin(), answer_bytes.end()));
  // Takes the first datagram of the step at index 60, the car information; the same file is passed
  // twice below.
  const auto info = games::ac::demo::encode_demo_ac_packet(games::demo_car::demo_step_at(60))[0];
  varnell_test::write_file(car, std::string(info.begin(), info.end()));

  // Car information before and after the handshake answer, through one state.
  const auto answer =
      decode_input({"decode", "ac", car.string(), handshake.string(), car.string()});
  EXPECT_EQ(answer.at("game"), "ac");
  EXPECT_EQ(answer.at("inputs"), 3);
  const auto& frames = answer.at("frames");
  // The handshake answer is counted as an input but gives no frame, hence three inputs, two
  // frames, and 2 as the origin of the second.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].at("from"), 0);
  // The same bytes give no texts before the handshake answer and do give them after it, so the
  // names come from the handshake.
  EXPECT_TRUE(frames[0].at("meta").empty());
  EXPECT_EQ(frames[1].at("from"), 2);
  EXPECT_TRUE(frames[1].at("game_time_ms").is_null());
  EXPECT_EQ(frames[1].at("input").at("on_track"), true);
  EXPECT_EQ(frames[1].at("meta")[1], nlohmann::json::array({"vehicle.carId", "ks_mazda_mx5_cup"}));
  // Track and layout from the handshake are joined into one id, with the layout in brackets.
  EXPECT_EQ(frames[1].at("meta")[3],
            nlohmann::json::array({"session.trackId", "ks_vallelunga (club_circuit)"}));
  EXPECT_EQ(frames[1].at("frame").size(), varnell_core::normalized::kChannelCount);
}

}  // namespace

/*
 * Runs the decode command on F1 demo datagrams and checks its JSON answer, exit code and stderr.
 * The datagrams of two steps are built once per test, then fed either as hex lines on stdin or as
 * one raw file each, and both routes must give the same counts of inputs and frames. Datagrams of
 * one run pass through one decoder state in the order given, so what a frame contains depends on
 * those before it. The last test covers refused arguments and input without any datagram.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/demo_car/demo_step.h"
#include "games/f1/demo/f1_demo_packets.h"
#include "json/json.h"
#include "normalized/channel_ids.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

// The F1 demo datagrams of steps 1 and 2 (ten and six), in order.
std::vector<std::vector<std::uint8_t>> demo_datagrams() {
  // The stepper carries on from step 1 to step 2. Callers rely on the resulting layout: indexes 0
  // to 9 are step 1, 10 to 15 step 2, with the car telemetry third in each step.
  varnell_core::games::demo_car::DemoStepper stepper;
  std::vector<std::vector<std::uint8_t>> out;
  for (int s = 0; s < 2; ++s)
    for (auto& d : varnell_core::games::f1::demo::encode_demo_f1_packets(stepper.next()))
      out.push_back(std::move(d));
  return out;
}

// Two lowercase digits a byte, high half first, then a newline: 0x0f gives "0f". The newline is
// what ends a datagram in the hex form.
std::string hex_line(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + "\n";
}

TEST(DevtoolsDecode, F1HexLinesGiveAFramePerCarTelemetryDatagram) {
  std::string hex;
  // hex_line already ends its line, so the extra newline leaves an empty one after each datagram.
  // The input count of 16 below shows that empty lines are skipped.
  for (const auto& d : demo_datagrams()) hex += hex_line(d) + "\n";  // blank lines between
  const auto result = run_devtools({"decode", "f1", "--hex"}, hex);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("game"), "f1");
  EXPECT_EQ(answer.at("inputs"), 16);
  const auto& frames = answer.at("frames");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].at("from"), 2);   // step 1's car telemetry
  // Ten datagrams of step 1 come first, and car telemetry is at offset 2 within a step: 10 + 2 =
  // 12.
  EXPECT_EQ(frames[1].at("from"), 12);  // step 2's
  const auto& last = frames[1];
  ASSERT_EQ(last.at("frame").size(), varnell_core::normalized::kChannelCount);
  // In catalogue order, absent values as null.
  const auto ordered = nlohmann::ordered_json::parse(result.out);
  // Parsed a second time as ordered_json, because the plain json type sorts its keys and would
  // lose the order in which the command wrote the channels.
  std::size_t i = 0;
  for (const auto& [id, value] : ordered.at("frames")[1].at("frame").items())
    EXPECT_EQ(id, varnell_core::normalized::kChannelIds[i++]);
  EXPECT_TRUE(last.at("frame").at("connection.state").is_null());
  EXPECT_EQ(last.at("frame").at("race.position"), 2.0);
  EXPECT_TRUE(last.at("frame").at("timing.lastLap").is_null());
  // The second step at 60 steps a second: 2000 / 60 is about 33.333 ms.
  EXPECT_NEAR(last.at("game_time_ms").get<double>(), 2000.0 / 60, 1e-3);
  EXPECT_EQ(last.at("input").size(), 29u);
  EXPECT_EQ(last.at("input").at("session_key"), "f1:000000005eedf125");
  EXPECT_EQ(last.at("input").at("car_code"), 2);
  EXPECT_EQ(last.at("meta").at(0), nlohmann::json::array({"tyres.compound", "Medium (C4)"}));
  EXPECT_EQ(last.at("meta").at(1),
            nlohmann::json::array({"vehicle.carName", "Ferrari \u2014 DEMO DRIVER"}));
  ASSERT_EQ(last.at("standings").size(), 3u);
  EXPECT_EQ(last.at("standings").at(1).at("player"), true);
  EXPECT_EQ(last.at("standings").at(1).at("name"), "DEMO DRIVER");
  // The first frame has its standings too, as two datagrams of step 1 come before its car
  // telemetry.
  EXPECT_TRUE(frames[0].at("standings").size() == 3u);
}

TEST(DevtoolsDecode, RawFilesInOrderThroughOneState) {
  const auto datagrams = demo_datagrams();
  varnell_test::TempDir dir;
  // Without --hex each file is one datagram, so 16 files must give the same 16 inputs and two
  // frames as the hex lines did.
  std::vector<std::string> args = {"decode", "f1"};
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    const auto path = dir / ("d" + std::to_string(i) + ".bin");
    varnell_test::write_file(path, std::string(datagrams[i].begin(), datagrams[i].end()));
    args.push_back(path.string());
  }
  auto result = run_devtools(args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("inputs"), 16);
  ASSERT_EQ(answer.at("frames").size(), 2u);
  EXPECT_EQ(answer.at("frames")[1].at("meta").size(), 5u) << "names from step 1's participants";

  // Stdin without --hex is one datagram: the car-telemetry packet alone, no standings.
  const auto& telemetry = datagrams[2];
  // A new run starts with an empty state. The same telemetry datagram that gave a full frame after
  // its predecessors now gives one without standings and with on_track false.
  result = run_devtools({"decode", "f1"}, std::string(telemetry.begin(), telemetry.end()));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("inputs"), 1);
  ASSERT_EQ(answer.at("frames").size(), 1u);
  EXPECT_TRUE(answer.at("frames")[0].at("standings").is_null());
  EXPECT_EQ(answer.at("frames")[0].at("input").at("on_track"), false);

  // A hex file holds several datagrams; a datagram that is no F1 packet gives no frame.
  const auto hex_file = dir / "two.hex";
  // The two-byte datagram sits between two good ones to show that it neither stops the run nor
  // disturbs the frame after it.
  varnell_test::write_file(hex_file, hex_line(telemetry) + "00ff\n" + hex_line(telemetry));
  result = run_devtools({"decode", "f1", "--hex", hex_file.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("inputs"), 3);
  ASSERT_EQ(answer.at("frames").size(), 2u);
  // The refused datagram keeps its place in the numbering: the second frame is from input 2, not
  // 1.
  EXPECT_EQ(answer.at("frames")[1].at("from"), 2);
}

TEST(DevtoolsDecode, ErrorsAndUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string err;  // expected start of stderr
  };
  // "0g" has a character that is no hex digit and "abc" an odd number of digits; both are refused
  // as text that is not hex. Bad files, bad text and unknown games exit with 1, while a missing
  // game or an unknown option exits with 2 and prints the usage.
  const std::vector<Case> cases = {
      {{"decode", "f1", "/nonexistent/datagram.bin"}, "", 1, "error: cannot read file: "},
      {{"decode", "f1", "--hex"}, "0g\n", 1, "error: not hex text: standard input"},
      {{"decode", "f1", "--hex"}, "abc\n", 1, "error: not hex text"},
      {{"decode", "gt7"}, "", 1, "error: no decoder for game: gt7"},
      {{"decode", "nosuchgame"}, "", 1, "error: no decoder for game: nosuchgame"},
      {{"decode"}, "", 2, "usage: varnell-devtools decode GAME [--hex] [FILE...]"},
      {{"decode", "f1", "--raw"}, "", 2, "usage: varnell-devtools decode GAME"},
  };
  for (const Case& c : cases) {
    const auto result = run_devtools(c.args, c.input);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.args.back();
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    // A refused run must leave stdout empty, so that a reader of the JSON is not handed half an
    // answer.
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  // Empty input: no datagram, no frame.
  const auto result = run_devtools({"decode", "f1", "--hex"}, "\n\n");
  ASSERT_EQ(result.exit_code, 0);
  // Compared as raw text, which also fixes the key order, the lack of spaces and the closing
  // newline; parsing would hide these. No input is a success, not an error.
  EXPECT_EQ(result.out, "{\"game\":\"f1\",\"inputs\":0,\"frames\":[]}\n");
}

}  // namespace

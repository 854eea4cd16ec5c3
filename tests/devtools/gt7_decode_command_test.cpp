/*
 * Feeds single demo datagrams to the gt7-decode command on standard input, as raw bytes or as hex
 * text, and checks the JSON it prints. Each datagram is the first packet of a freshly built demo,
 * so the expected channel values are those of a session that has just begun. The tests cover the
 * choice of layout, channels that a layout leaves null, and the line between an answer such as
 * TooShort, which still exits with 0, and an error.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "json/json.h"
#include "normalized/channel_ids.h"
#include "support/run_command.h"

namespace {

using varnell_core::gt7::protocol::raw::PacketType;
using varnell_test::run_devtools;

std::string demo_datagram(PacketType layout) {
  auto demo = varnell_core::gt7::demo::build_demo_track(layout);
  const auto bytes = varnell_core::gt7::demo::next_demo_packet(demo);
  return std::string(bytes.begin(), bytes.end());
}

// Writes two digits per byte and a line feed after every 32 bytes, so the command also has to
// accept hex text broken into lines.
std::string to_hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Without the cast a byte of 0x80 or more could be negative, and the shift would give a
    // negative index into `digits`. For example, 0xF3 gives "f3".
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    if (i % 32 == 31) out += '\n';
  }
  return out;
}

TEST(DevtoolsGt7Decode, PrintsEveryChannelOfTheFirstFrame) {
  const auto result = run_devtools({"gt7-decode"}, demo_datagram(PacketType::C));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("layout"), "C");
  EXPECT_EQ(answer.at("exact"), true);
  const auto& frame = answer.at("frame");
  // The size check rules out extra keys, and the loop below names a channel that is missing.
  ASSERT_EQ(frame.size(), varnell_core::normalized::CHANNEL_COUNT);
  for (std::string_view id : varnell_core::normalized::kChannelIds)
    ASSERT_TRUE(frame.contains(std::string(id))) << id;
  EXPECT_EQ(frame.at("session.packetId"), 1.0);
  EXPECT_EQ(frame.at("timing.lapCount"), 1.0);
  EXPECT_TRUE(frame.at("timing.bestLap").is_null());
  EXPECT_TRUE(frame.at("surface.fl").is_number());
  EXPECT_TRUE(frame.at("fuel.percent").is_number());        // derived
  EXPECT_TRUE(frame.at("race.position").is_null());         // other games only
  EXPECT_TRUE(frame.at("connection.state").is_null());      // the engine's
  EXPECT_TRUE(frame.at("motion.gLongitudinal").is_null());  // a first packet
}

TEST(DevtoolsGt7Decode, HexInputAndOddSizes) {
  std::string a = demo_datagram(PacketType::A);
  auto result = run_devtools({"gt7-decode", "--hex"}, to_hex(a));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("layout"), "A");
  // `at` throws for an absent key, so this shows that the channel is still listed, with null as
  // its value, when the layout does not supply it.
  EXPECT_TRUE(answer.at("frame").at("steering.wheelRotation").is_null());

  // A layout-~ packet padded to 370 bytes: found after C fails, size not exact.
  auto demo = varnell_core::gt7::demo::build_demo_track(PacketType::Tilde);
  auto written = varnell_core::gt7::protocol::raw::encode_demo_packet(
      varnell_core::gt7::demo::step_demo_physics(demo));
  // The padding comes before encryption, so the zeros are encrypted with the rest and the command
  // receives 370 bytes of cipher text.
  written.resize(370, 0);
  const auto odd =
      varnell_core::gt7::protocol::decrypt::encrypt_packet(written, PacketType::Tilde, 77);
  result = run_devtools({"gt7-decode"}, std::string(odd.begin(), odd.end()));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("layout"), "TILDE");
  EXPECT_EQ(answer.at("exact"), false);
  EXPECT_TRUE(answer.at("frame").at("surface.fl").is_null());
  EXPECT_TRUE(answer.at("frame").at("inputs.throttleFiltered").is_number());
}

TEST(DevtoolsGt7Decode, Failures) {
  const std::string c = demo_datagram(PacketType::C);
  // 295 bytes are one too few for any layout to be tried, while 296 are enough for layout A and so
  // give another answer.
  auto result = run_devtools({"gt7-decode"}, c.substr(0, 295));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "{\"result\":\"TooShort\"}\n");
  result = run_devtools({"gt7-decode"}, c.substr(0, 296));  // C bytes tried as A
  EXPECT_EQ(result.out, "{\"result\":\"NoLayout\"}\n");
  result = run_devtools({"gt7-decode"});
  EXPECT_EQ(result.out, "{\"result\":\"TooShort\"}\n");

  // Two ways to be wrong as hex: a character that is no digit, and an odd number of digits. Both
  // are input errors and exit with 1, while the unknown option `--raw` is a usage error and exits
  // with 2.
  result = run_devtools({"gt7-decode", "--hex"}, "0g");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("not hex"), std::string::npos);
  result = run_devtools({"gt7-decode", "--hex"}, "abc");
  EXPECT_EQ(result.exit_code, 1);
  result = run_devtools({"gt7-decode", "--raw"});
  EXPECT_EQ(result.exit_code, 2);
}

}  // namespace

/*
 * Checks the fixed properties of each packet type and the texts that name types and modes in both
 * directions. The same parsers are then reached through the JSON readers, where a bad text must
 * come out as a read error. A mode is either one of the types or AUTO.
 */
#include "gt7/protocol/raw/packet_type.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::gt7::protocol::raw {
namespace {

TEST(PacketType, PropertiesByLayout) {
  struct Case {
    PacketType type;
    std::string_view text;
    char heartbeat;
    std::size_t size;
    std::uint8_t cap;
  };
  const Case cases[] = {{PacketType::A, "A", 'A', 296, 1},
                        {PacketType::B, "B", 'B', 316, 2},
                        {PacketType::Tilde, "TILDE", '~', 344, 3},
                        {PacketType::C, "C", 'C', 368, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(packet_type_text(c.type), c.text);
    EXPECT_EQ(heartbeat_byte(c.type), c.heartbeat);
    EXPECT_EQ(packet_size(c.type), c.size);
    EXPECT_EQ(packet_cap(c.type), c.cap);
    // Reading the text back must give the same type, so a stored setting survives being written
    // and read.
    auto read = packet_type_from_str(c.text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, c.type);
  }
}

TEST(PacketType, TildeIsSpelledOutAndOtherTextsAreUnknownVariants) {
  // The tilde character is the heartbeat byte, not the name. The whole message is compared,
  // including the list of accepted names.
  auto tilde = packet_type_from_str("~");
  ASSERT_FALSE(tilde);
  EXPECT_EQ(tilde.error(), "unknown variant `~`, expected one of `A`, `B`, `TILDE`, `C`");
  // Names are case-sensitive, and AUTO is valid for a mode but not for a type, since a received
  // packet always has a definite layout.
  EXPECT_FALSE(packet_type_from_str("a"));
  EXPECT_FALSE(packet_type_from_str("AUTO"));
  EXPECT_FALSE(packet_type_from_str(""));
}

TEST(PacketMode, TextsAndUnknownVariant) {
  auto aut = packet_mode_from_str("AUTO");
  ASSERT_TRUE(aut);
  // Auto has to keep the numeric value 0, which is also what a zero-initialised mode holds.
  EXPECT_EQ(static_cast<int>(*aut), 0);
  auto tilde = packet_mode_from_str("TILDE");
  ASSERT_TRUE(tilde);
  EXPECT_EQ(*tilde, PacketMode::Tilde);
  EXPECT_EQ(packet_mode_text(PacketMode::C), "C");
  auto bad = packet_mode_from_str("auto");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "unknown variant `auto`, expected one of `AUTO`, `A`, `B`, `TILDE`, `C`");
}

TEST(PacketType, JsonReaders) {
  // The raw string keeps the inner quotes, so the reader receives a JSON string and not a bare
  // word.
  auto type = json::read_text(R"("TILDE")", read_packet_type);
  ASSERT_TRUE(type);
  EXPECT_EQ(*type, PacketType::Tilde);
  auto mode = json::read_text(R"("AUTO")", read_packet_mode);
  ASSERT_TRUE(mode);
  EXPECT_EQ(*mode, PacketMode::Auto);

  auto bad = json::read_text(R"("~")", read_packet_type);
  ASSERT_FALSE(bad);
  // Only part of the message is compared, which leaves the JSON reader free to add its own words
  // around the parser's error.
  EXPECT_NE(bad.error().message.find("unknown variant `~`"), std::string::npos);
  // A number is refused, even a small one that could be taken for an enumerator's value.
  EXPECT_FALSE(json::read_text("3", read_packet_mode));
}

}  // namespace
}  // namespace varnell_core::gt7::protocol::raw

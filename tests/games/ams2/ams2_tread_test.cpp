/*
 * Checks how tyre tread temperatures are read from a raw byte block and put into a parsed
 * telemetry frame. A valid block is built once and then spoiled in one way per case, and the
 * reader must return nothing for each spoiled copy. The reader also takes the viewed participant
 * and a sequence number from the caller, and both have to agree with the block. The last test
 * takes the viewed participant from a telemetry packet, as the frame and the block must describe
 * the same car.
 */
#include "games/ams2/ams2_tread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ams2_test_packets.h"

namespace varnell_core::games::ams2 {
namespace {

using namespace varnell_test::ams2;
using gt7::protocol::raw::store_le;

// Even on purpose: an odd number is refused even when block and caller agree on it.
constexpr std::uint32_t kSequence = 40;

// A block of the game playing, viewing participant 3, not being written.
std::vector<std::uint8_t> block(std::size_t size = kPcars2BlockMinSize) {
  std::vector<std::uint8_t> b(size, 0);
  store_le<std::uint32_t>(b.data(), 12);
  store_le<std::uint32_t>(b.data() + 8, 2);
  store_le<std::int32_t>(b.data() + 20, 3);
  // Kelvin, one degree apart per wheel, so a swapped wheel shows: 353.15 K reads as 80 °C and the
  // fourth wheel as 83.
  for (std::size_t w = 0; w < 4; ++w)
    store_le<float>(b.data() + 7200 + 4 * w, 353.15F + static_cast<float>(w));
  store_le<std::uint32_t>(b.data() + 7320, kSequence);
  return b;
}

TEST(Pcars2TreadBlock, ValidCopyGivesCelsius) {
  const auto b = block();
  const auto temps = read_pcars2_tread_block(b, 3, kSequence);
  ASSERT_TRUE(temps);
  EXPECT_NEAR((*temps)[0], 80, 1e-4);
  EXPECT_NEAR((*temps)[3], 83, 1e-4);
  auto paused = block(8000);
  store_le<std::uint32_t>(paused.data() + 8, 3);
  EXPECT_TRUE(read_pcars2_tread_block(paused, 3, kSequence)) << "paused, a longer block";
}

TEST(Pcars2TreadBlock, RefusedCopies) {
  // The defaults match block(), so a case changes just what its name says.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    int viewed = 3;
    std::uint32_t sequence = kSequence;
  };
  const auto u32 = [](std::size_t at, std::uint32_t v) {
    return [=](std::vector<std::uint8_t>& b) { store_le<std::uint32_t>(b.data() + at, v); };
  };
  const auto f32 = [](std::size_t at, float v) {
    return [=](std::vector<std::uint8_t>& b) { store_le<float>(b.data() + at, v); };
  };
  // The sequence field fills bytes 7320 to 7323, so a block of 7323 bytes cuts off its last byte.
  // For "written during the copy" the block says 42 and the caller 40: both even, but different.
  const Case cases[] = {
      {"version 9", u32(0, 9)},
      {"version 15", u32(0, 15)},
      {"in the menus", u32(8, 1)},
      {"negative viewed byte", [](auto&) {}, -1},
      {"another participant", [](auto&) {}, 4},
      {"an odd sequence", u32(7320, kSequence + 1), 3, kSequence + 1},
      {"written during the copy", u32(7320, kSequence + 2)},
      {"one wheel at 0 K", f32(7204, 0)},
      {"one wheel not finite", f32(7212, std::numeric_limits<float>::infinity())},
      {"one wheel NaN", f32(7200, std::numeric_limits<float>::quiet_NaN())},
      {"short block", [](auto& b) { b.resize(7323); }},
      {"header only", [](auto& b) { b.resize(23); }},
      {"empty", [](auto& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    auto b = block();
    c.change(b);
    EXPECT_FALSE(read_pcars2_tread_block(b, c.viewed, c.sequence)) << c.name;
  }
}

TEST(Pcars2TreadBlock, ReplacesTheFrameTemperatures) {
  Ams2ParserState s;
  Packet p = telemetry(1, 3);
  // 373 K would show as 99.85 °C, far from the block's 80 to 83, so the checks below can tell
  // which source won.
  for (std::size_t w = 0; w < 4; ++w) p.put<std::uint16_t>(216 + 2 * w, 373);
  auto frame = parse_ams2_packet(s, p, 0);
  ASSERT_TRUE(frame);
  p.put<std::uint8_t>(12, 3);
  const auto temps =
      read_pcars2_tread_block(block(), static_cast<std::int8_t>(p.bytes()[12]), kSequence);
  ASSERT_TRUE(temps);
  apply_ams2_shared_tread(*frame, *temps);
  EXPECT_NEAR(value(*frame, "tyres.fl.temperature"), 80, 1e-4);
  // Rear left is wheel index 2, hence 80 + 2.
  EXPECT_NEAR(value(*frame, "tyres.rl.temperature"), 82, 1e-4);
  EXPECT_NEAR(frame->input.tyre_temp[3], 83, 1e-4);
  EXPECT_EQ(meta_all(*frame, "tyres.temperatureSource"),
            std::vector<std::string>{"ams2SharedTread"});
  apply_ams2_shared_tread(*frame, *temps);
  EXPECT_EQ(meta_all(*frame, "tyres.temperatureSource").size(), 1u) << "applied twice";
}

}  // namespace
}  // namespace varnell_core::games::ams2

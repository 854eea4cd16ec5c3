#include "games/demo_car/demo_datagram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::demo_car {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DemoDatagram, WritesLittleEndianFieldsAndTextsIntoZeroes) {
  DemoDatagram d(8);
  d.put<std::uint16_t>(0, 0x0201).text(3, "ab").put<std::uint8_t>(7, 9);
  EXPECT_EQ(d.take(), (Bytes{1, 2, 0, 'a', 'b', 0, 0, 9}));
}

// A field that would run past the end is left out; a text is cut at the end.
TEST(DemoDatagram, NeverWritesPastTheEnd) {
  DemoDatagram d(4);
  d.put<std::uint32_t>(1, 0xffffffff).put<std::uint8_t>(4, 1).text(2, "xyz").text(9, "q");
  EXPECT_EQ(d.take(), (Bytes{0, 0, 'x', 'y'}));
}

Bytes first_byte(const DemoStep& step) { return {1, static_cast<std::uint8_t>(step.step)}; }
Bytes second_byte(const DemoStep& step) { return {2, static_cast<std::uint8_t>(step.step)}; }
Bytes slow_byte(const DemoStep& step) { return {3, static_cast<std::uint8_t>(step.step)}; }

// The slow packets go out on step 1 and every 30th step after it, behind the others.
TEST(DemoDatagrams, SlowPacketsEveryThirtiethStep) {
  constexpr DemoPacket kEvery[] = {first_byte, second_byte};
  constexpr DemoPacket kSlow[] = {slow_byte};
  struct Case {
    std::uint32_t step;
    std::vector<Bytes> want;
  };
  const Case cases[] = {
      {1, {{1, 1}, {2, 1}, {3, 1}}},
      {2, {{1, 2}, {2, 2}}},
      {30, {{1, 30}, {2, 30}}},
      {31, {{1, 31}, {2, 31}, {3, 31}}},
  };
  for (const Case& c : cases) {
    DemoStep step;
    step.step = c.step;
    EXPECT_EQ(demo_datagrams(step, kEvery, kSlow), c.want) << c.step;
  }
}

}  // namespace
}  // namespace varnell_core::games::demo_car

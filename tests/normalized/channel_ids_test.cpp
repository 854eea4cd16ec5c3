/*
 * Checks the lookup from channel id to position, at compile time with channel_index and at run
 * time with find_channel, and the absent state of a Frame. Both rest on the same positions, which
 * index kChannelIds and Frame::v.
 */
#include "normalized/channel_ids.h"

#include <gtest/gtest.h>

#include <cmath>

#include "normalized/frame.h"

namespace varnell_core::normalized {
namespace {

static_assert(channel_index("motion.position.x") == 0);
static_assert(channel_index("engine.rpmRatio") == 22);
static_assert(channel_index("replay.duration") == kChannelCount - 1);

TEST(ChannelIds, LookupIsExactAndCaseSensitive) {
  struct Case {
    const char* id;
    std::optional<std::size_t> position;
  };
  const Case cases[] = {
      {"motion.position.x", 0},
      {"replay.duration", 257},
      {"session.source", 254},
      {"Motion.Position.X", std::nullopt},
      {"motion.position.X", std::nullopt},
      {"motion.position.x ", std::nullopt},
      {"motion.position", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_channel(c.id), c.position) << c.id;
}

// If two positions shared an id, the lookup could return only one of them, and the other would
// fail here.
TEST(ChannelIds, IdsAreUnique) {
  for (std::size_t i = 0; i < kChannelCount; ++i)
    EXPECT_EQ(find_channel(kChannelIds[i]), i) << kChannelIds[i];
}

TEST(Frame, DefaultAndClearedFramesHoldOnlyAbsentValues) {
  Frame frame;
  // NaN marks an absent value and compares unequal even to itself, so isnan is needed.
  for (double x : frame.v) EXPECT_TRUE(std::isnan(x));
  EXPECT_EQ(frame.cap, 0);
  frame.cap = 4;
  frame.seq = 7;
  frame.v.fill(1.5);
  frame.clear();
  EXPECT_EQ(frame.cap, 0);
  // clear() resets cap and the values but keeps the sequence number.
  EXPECT_EQ(frame.seq, 7u);
  for (double x : frame.v) EXPECT_TRUE(std::isnan(x));
}

}  // namespace
}  // namespace varnell_core::normalized

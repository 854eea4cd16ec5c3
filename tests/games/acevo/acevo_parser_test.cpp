// parse_acevo_memory: the minimum page lengths, the player's car slot, the delta marker,
// the flag table, the pit bytes, the swapped accelerations, and the demo pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "games/acc/demo/acc_page_writer.h"
#include "games/acevo/acevo_memory.h"
#include "games/acevo/demo/acevo_demo_pages.h"
#include "games/display_names.h"
#include "support/game_frame_values.h"
#include "support/non_finite.h"

namespace varnell_core::games::acevo {
namespace {

using demo::AcevoPages;
using demo::build_demo_acevo_pages;

using acc::demo::PageWriter;
using varnell_test::value;

using varnell_test::kNaN;

// Three zeroed pages of full size with a writer over each. The vectors are declared before the
// writers because members are initialised in declaration order. Tests write their values first and
// shorten a page afterwards, so that a value can be cut off.
struct Pages {
  std::vector<std::uint8_t> physics = std::vector<std::uint8_t>(kAcevoPhysicsSize, 0);
  std::vector<std::uint8_t> graphics = std::vector<std::uint8_t>(kAcevoGraphicsSize, 0);
  std::vector<std::uint8_t> static_page = std::vector<std::uint8_t>(kAcevoStaticSize, 0);
  PageWriter p{physics}, g{graphics}, s{static_page};
  GameFrame parse() const { return parse_acevo_memory(physics, graphics, static_page); }
};

// NaN is how a numeric channel says it is absent, hence isnan instead of a comparison. Text
// channels must be missing too, and the session input must equal a default one, so a half-filled
// frame does not pass.
bool all_absent(const GameFrame& f) {
  for (double v : f.values)
    if (!std::isnan(v)) return false;
  return f.meta.empty() && f.input == model::SessionInput{};
}

TEST(AcevoMemory, ShortPagesGiveTheAllAbsentFrame) {
  struct Case {
    const char* why;
    std::size_t physics, graphics, static_page;
  };
  // Each of the first three rows makes one page a byte shorter than its minimum of 800, 3,940 or
  // 208 bytes and keeps the others long enough, so one short page is enough to reject the set.
  const Case cases[] = {{"physics 799 bytes", 799, 4'900, 208},
                        {"graphics 3,939 bytes", 800, 3'939, 208},
                        {"static 207 bytes", 800, 4'900, 207},
                        {"all empty", 0, 0, 0}};
  for (const Case& c : cases) {
    Pages pages;
    // A race position and a track name are written before the cut. A parser that skipped a length
    // check would show them, while all-zero pages could hide the mistake.
    pages.g.put(2388, std::uint32_t{5});
    pages.s.utf8(136, 33, "imola");
    pages.physics.resize(c.physics);
    pages.graphics.resize(c.graphics);
    pages.static_page.resize(c.static_page);
    EXPECT_TRUE(all_absent(pages.parse())) << c.why;
  }
}

TEST(AcevoMemory, A3940ByteGraphicsPageHasNoCarIdTable) {
  Pages pages;
  // The player's id is two 64-bit words at 24 and 32. The table of car ids starts at 3940 with 16
  // bytes a slot, and the matching slot's coordinates sit at 3124.
  pages.g.put(24, std::uint64_t{7}).put(32, std::uint64_t{8});
  pages.g.put(3940, std::uint64_t{7}).put(3948, std::uint64_t{8});  // slot 0, cut below
  pages.g.put(3124, 1.0F).put(3128, 2.0F).put(3132, 3.0F);
  pages.g.put(2388, std::uint32_t{5});
  EXPECT_EQ(value(pages.parse(), "motion.position.x"), 1) << "the whole page: slot 0 matches";
  // 3,940 bytes end at offset 3939, exactly before the table. The coordinates at 3124 to 3135 are
  // still inside the page, so the position goes missing because no slot can be matched, while the
  // race position at 2388 still reads 5.
  pages.graphics.resize(3'940);
  const GameFrame f = pages.parse();
  EXPECT_EQ(value(f, "race.position"), 5) << "a full frame";
  EXPECT_FALSE(f.input.position);
  EXPECT_TRUE(std::isnan(value(f, "motion.position.x")));
}

TEST(AcevoMemory, PlayerPosition) {
  struct Case {
    const char* why;
    std::uint64_t player_hi, player_lo, slot_hi, slot_lo;
    float z;
    bool position;
  };
  const Case cases[] = {
      {"both words match", 7, 8, 7, 8, 3.0F, true},
      {"one word differs", 7, 8, 7, 9, 3.0F, false},
      {"player (0, 0) is none, even when a slot holds (0, 0)", 0, 0, 0, 0, 3.0F, false},
      {"a NaN coordinate", 7, 8, 7, 8, kNaN, false},
  };
  for (const Case& c : cases) {
    Pages pages;
    pages.g.put(24, c.player_hi).put(32, c.player_lo);
    // The match is put in slot 2 to check both strides: ids are 16 bytes apart, so the words are
    // at 3972 and 3980, and coordinates are 12 bytes apart, so x is at 3148.
    pages.g.put(3940 + 16 * 2, c.slot_hi).put(3948 + 16 * 2, c.slot_lo);
    pages.g.put(3124 + 24, 1.0F).put(3128 + 24, 2.0F).put(3132 + 24, c.z);
    // Slots 0 and 2 both match an all-zero player here. The x of 9 would give a visible position
    // if (0, 0) were looked up like a normal id.
    if (c.player_hi == 0) pages.g.put(3124, 9.0F);  // slot 0 holds (0, 0) too
    const GameFrame f = pages.parse();
    EXPECT_EQ(f.input.position.has_value(), c.position) << c.why;
    // Only z is NaN in the last row, yet y must be absent as well: the three coordinates are
    // accepted or dropped together.
    EXPECT_EQ(std::isnan(value(f, "motion.position.y")), !c.position) << c.why;
  }
}

TEST(AcevoMemory, DeltaNeedsTheMarkerAndARunningLap) {
  struct Case {
    std::int32_t marker, current_lap;
    double expected;
  };
  // Markers -1 and 1 both let the stored -250 through with its own sign, so the marker is not a
  // factor. Markers 0 and 2 hide it, and so does a current lap time of 0 even with a valid marker.
  for (const Case c : {Case{0, 5'000, kNaN}, Case{-1, 5'000, -250}, Case{1, 5'000, -250},
                       Case{2, 5'000, kNaN}, Case{-1, 0, kNaN}}) {
    Pages pages;
    pages.g.put(184, std::int32_t{-250}).put(2764, c.marker).put(188, c.current_lap);
    const GameFrame f = pages.parse();
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(value(f, "delta.game"))) << c.marker << " " << c.current_lap;
      EXPECT_FALSE(f.input.game_delta_ms);
    } else {
      EXPECT_EQ(value(f, "delta.game"), c.expected) << c.marker;
      EXPECT_EQ(f.input.game_delta_ms, c.expected);
    }
  }
}

TEST(AcevoMemory, FlagTable) {
  // The index is the game's flag number and the entry is the channel's value. For example, 3
  // becomes 7, while 7 and 9 have no counterpart and give an absent channel.
  const double expected[] = {0, 5, 1, 7, 4, 2, 9, kNaN, 6, kNaN};
  for (std::int32_t game = -1; game <= 9; ++game) {
    Pages pages;
    pages.g.put(2404, game);
    const double flag = value(pages.parse(), "session.flag");
    // The range starts at -1 to cover a negative flag, which must be caught before it is used as
    // an index into the table.
    const double want = game < 0 ? kNaN : expected[game];
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(flag)) << game;
    else
      EXPECT_EQ(flag, want) << game;
  }
}

TEST(AcevoMemory, PitBytesCountOnlyWhenOne) {
  struct Case {
    std::uint8_t in_pit, in_pit_lane;
    double expected;
  };
  // A byte of 2 counts as not set, so the parser compares with 1 instead of testing for non-zero.
  // Either byte alone is enough to report the pit lane.
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 1}, Case{2, 0, 0}, Case{0, 2, 0}}) {
    Pages pages;
    pages.g.put(3119, c.in_pit).put(3120, c.in_pit_lane);
    EXPECT_EQ(value(pages.parse(), "flags.inPitLane"), c.expected)
        << int(c.in_pit) << " " << int(c.in_pit_lane);
  }
}

TEST(AcevoMemory, PhysicsAndGraphicsConversions) {
  Pages pages;
  // Offset 48 feeds the longitudinal and 52 the vertical acceleration. The fuel of 55 in the
  // physics page is a decoy for the 40 in graphics.
  pages.p.put(48, 0.7F).put(52, -0.3F).put(12, 55.0F);  // fuel comes from graphics
  pages.g.put(196, 40.0F).put(45, std::uint8_t{1}).put(46, std::uint8_t{2});
  pages.g.put(2384, std::int32_t{-4}).put(2544, std::int32_t{0}).put(2396, std::int32_t{0});
  // These are signed bytes: -1 must stay -1 for the traction control level and not turn into 255.
  // The engine map is shown one higher than stored, so 4 becomes 5.
  pages.g.put(1872, std::int8_t{-1}).put(1884, std::int8_t{4}).put(3121, std::uint8_t{0});
  // Gaps are stored in seconds and shown in milliseconds, so 1.25 becomes 1,250. The negative gap
  // behind is treated as absent.
  pages.g.put(3844, 1.25F).put(3848, -1.0F).put(3928, 0.0F).put(2524, std::int32_t{90'000});
  // Wheel records are 256 bytes apart, so this is the second wheel, front right. Its 25 psi
  // becomes about 172.37 kPa.
  pages.g.put(228 + 256, 25.0F);
  const GameFrame f = pages.parse();
  const struct {
    const char* id;
    double expected;
  } expected[] = {{"motion.gLongitudinal", 0.7F},
                  {"motion.gVertical", -0.3F},
                  {"fuel.level", 40},
                  {"flags.tcsActive", 1},
                  {"flags.absActive", 0},
                  {"timing.lapCount", 1},
                  {"car.tcLevel", -1},
                  {"car.engineMap", 5},
                  {"race.gapAhead", 1'250},
                  {"session.timeRemaining", 90'000},
                  {"tyres.fr.pressure", 25 * 6.894757},
                  {"flags.pitLimiter", 0}};
  // Expected values such as 0.7F are floats widened to double. A plain 0.7 would differ by more
  // than this comparison allows.
  for (const auto& e : expected) EXPECT_DOUBLE_EQ(value(f, e.id), e.expected) << e.id;
  for (const char* id : {"timing.totalLaps", "timing.lastLap", "race.gapBehind", "fuel.capacity"})
    EXPECT_TRUE(std::isnan(value(f, id))) << id;
  // The session input uses plain numbers where the channels are absent: the last lap is -1 and the
  // capacity 0, although both channels are NaN above.
  EXPECT_EQ(f.input.fuel_level, 40.0F);
  EXPECT_EQ(f.input.lap_count, 1);
  EXPECT_EQ(f.input.last_lap_ms, -1);
  EXPECT_EQ(f.input.fuel_capacity, 0.0F);
  EXPECT_TRUE(f.input.lap_invalid);
  EXPECT_EQ(f.input.current_lap_ms, 0);
}

TEST(AcevoMemory, DemoPages) {
  const demo_car::DemoStep step = demo_car::demo_step_at(90);
  const AcevoPages pages = build_demo_acevo_pages(step);
  EXPECT_EQ(pages.physics.size(), 800u);
  EXPECT_EQ(pages.graphics.size(), 4'900u);
  EXPECT_EQ(pages.static_page.size(), 208u);
  const GameFrame f = parse_acevo_memory(pages.physics, pages.graphics, pages.static_page);
  EXPECT_EQ(value(f, "race.position"), 5);
  EXPECT_EQ(value(f, "race.carCount"), 20);
  // The gaps pass through 32-bit seconds, where 0.8 has no exact form, so a small tolerance is
  // needed after the conversion to milliseconds.
  EXPECT_NEAR(value(f, "race.gapAhead"), 1'500, 1e-3);
  EXPECT_NEAR(value(f, "race.gapBehind"), 800, 1e-3);
  EXPECT_EQ(value(f, "session.flag"), 1);
  EXPECT_EQ(value(f, "car.engineMap"), 1);
  EXPECT_EQ(value(f, "car.brakeBias"), 56.0);
  EXPECT_EQ(value(f, "car.tcLevel"), 3);
  EXPECT_EQ(value(f, "engine.oilTemp"), 95);
  EXPECT_EQ(value(f, "session.timeRemaining"), 1'200'000);
  ASSERT_TRUE(f.input.position);
  EXPECT_EQ(*f.input.position, step.car.position);
  EXPECT_FALSE(f.input.lap_invalid);
  EXPECT_TRUE(f.input.on_track);
  const std::vector<TextChannel> texts = {{"vehicle.carName", display_name_from_id("bmw_m4")},
                                          {"vehicle.carId", "bmw_m4"},
                                          {"tyres.compound", "Sport"},
                                          {"session.trackName", track_display_name("imola", "gp")},
                                          {"session.trackId", "imola (gp)"}};
  // Comparing the whole list also fixes the order of the text channels and rules out extra ones.
  EXPECT_EQ(f.meta, texts);
}

}  // namespace
}  // namespace varnell_core::games::acevo

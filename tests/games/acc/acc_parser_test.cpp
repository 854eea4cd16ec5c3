// parse_acc_memory in both layouts: the defaults of missing fields (pages of any length),
// the player's car slot, the delta's sign, the two flag tables, weather, the rpm fallback,
// the texts, and the demo pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "games/acc/acc_memory.h"
#include "games/acc/demo/acc_demo_pages.h"
#include "games/acc/demo/acc_page_writer.h"
#include "games/display_names.h"
#include "normalized/channel_ids.h"
#include "support/game_frame_values.h"
#include "support/non_finite.h"

namespace varnell_core::games::acc {
namespace {

using demo::AccPages;
using demo::build_demo_acc_pages;
using demo::PageWriter;

using varnell_test::meta;
using varnell_test::value;

using varnell_test::kNaN;
const char* name(AcLayout layout) { return layout == AcLayout::Acc ? "ACC" : "AC"; }

// Zeroed pages of the games' full lengths.
struct Pages {
  // Builds each page at the full length its layout needs; only the graphics page differs in size
  // between ACC and AC. A test that wants a short page resizes the vector after writing to it.
  explicit Pages(AcLayout l)
      : layout(l),
        physics(kAccPhysicsSize, 0),
        graphics(l == AcLayout::Acc ? kAccGraphicsSize : kAcGraphicsSize, 0),
        static_page(kAcStaticSize, 0) {}
  AcLayout layout;
  std::vector<std::uint8_t> physics, graphics, static_page;
  // Declared after the three vectors because members are initialised in declaration order and each
  // writer is built from its vector. Moving this line up would hand the writers vectors that do
  // not exist yet.
  PageWriter p{physics}, g{graphics}, s{static_page};
  GameFrame parse() const { return parse_acc_memory(layout, physics, graphics, static_page); }
};

// One channel and the value it should hold after parsing, so a test can list its expectations as a
// table.
struct Expected {
  const char* id;
  double value;  // NaN: absent
};

// Checks the listed channels and ignores the others. NaN is unequal to itself, so an absent
// channel has to be tested with isnan: a plain comparison against an expected NaN would fail even
// when the channel is rightly absent. The text in why names the case in the failure output.
void expect_values(const GameFrame& f, const std::vector<Expected>& expected, const char* why) {
  for (const Expected& e : expected) {
    if (std::isnan(e.value))
      EXPECT_TRUE(std::isnan(value(f, e.id))) << why << ": " << e.id << " = " << value(f, e.id);
    else
      EXPECT_DOUBLE_EQ(value(f, e.id), e.value) << why << ": " << e.id;
  }
}

// With no bytes at all, each field takes its own default instead of all of them being absent:
// counters and flags become 0, the lap count 1. The three car settings exist for ACC alone and
// have to stay absent for AC.
TEST(AccMemory, EmptyPagesGiveTheDefaultsOfBothLayouts) {
  for (AcLayout layout : {AcLayout::Acc, AcLayout::Ac}) {
    const GameFrame f = parse_acc_memory(layout, {}, {}, {});
    std::vector<Expected> set = {{"engine.rpm", 0},      {"transmission.gear", 0},
                                 {"flags.inGear", 0},    {"flags.pitLimiter", 0},
                                 {"flags.tcsActive", 0}, {"flags.absActive", 0},
                                 {"timing.lapCount", 1}, {"timing.currentLapTimeGame", 0},
                                 {"flags.inPitLane", 0}, {"session.flag", 0}};
    const bool acc = layout == AcLayout::Acc;
    // For AC these entries carry NaN, so they assert absence, yet they still count towards
    // set.size(). The count further down corrects for that.
    for (const char* id : {"car.tcLevel", "car.absLevel"}) set.push_back({id, acc ? 0 : kNaN});
    set.push_back({"car.engineMap", acc ? 1 : kNaN});
    expect_values(f, set, name(layout));
    std::size_t present = 0;
    // Counting every present channel catches one that is set but not listed, which expect_values
    // would pass over. The list has 13 entries: ACC must show 13 present values, AC 13 - 3 = 10.
    for (double v : f.values) present += std::isnan(v) ? 0 : 1;
    EXPECT_EQ(present, set.size() - (acc ? 0 : 3)) << name(layout) << ": nothing else is set";
    EXPECT_TRUE(f.meta.empty());
    EXPECT_FALSE(f.standings);
    // The session input has defaults of its own: lap 1, a running lap of 0 ms, and -1 for a last
    // lap that has no time. The other members keep what SessionInput starts with.
    model::SessionInput expected;
    expected.lap_count = 1;
    expected.current_lap_ms = 0;
    expected.last_lap_ms = -1;
    EXPECT_EQ(f.input, expected) << name(layout);
  }
}

// A page may end anywhere, and a field counts only if all its bytes are there. The four tyre
// temperatures start at 152 and end before 168, so they survive the cut at 250; the values at 252
// and beyond are gone.
TEST(AccMemory, A250BytePhysicsPageEndsAfterTheTyreTemperatures) {
  for (AcLayout layout : {AcLayout::Acc, AcLayout::Ac}) {
    Pages pages(layout);
    pages.p.put(4, 0.5F).put(28, 180.0F);
    for (std::size_t w = 0; w < 4; ++w) pages.p.put(152 + 4 * w, 80.0F + w);
    pages.p.put(204, 0.3F);  // AC's traction-control value, inside the cut page
    // The value at 248 straddles the cut: two of its four bytes remain, and the first of them is
    // the 1. It must be treated as missing, not pieced together from what is left.
    for (std::size_t at : {248u, 252u, 672u, 676u}) pages.p.put(at, std::int32_t{1});
    for (std::size_t at : {288u, 292u, 348u, 364u, 712u}) pages.p.put(at, 0.5F);
    // The cut comes after the writes, so real non-zero data is lost and an expected 0 or NaN
    // proves the length check, not just a zeroed page.
    pages.physics.resize(250);
    const GameFrame f = pages.parse();
    const bool ac = layout == AcLayout::Ac;
    // 180 km/h becomes 50 m/s, and the fourth tyre value, 80 + 3, lands at the rear right. Flags
    // whose field is missing fall back to 0, while missing measurements are absent. Traction
    // control is active for AC alone, since only that layout takes it from 204.
    expect_values(f,
                  {{"inputs.throttle", 50},
                   {"vehicle.speed", 50},
                   {"tyres.rr.temperature", 83},
                   {"flags.tcsActive", ac ? 1.0 : 0.0},
                   {"flags.pitLimiter", 0},
                   {"flags.absActive", 0},
                   {"session.airTemperature", kNaN},
                   {"session.trackTemperature", kNaN},
                   {"brakes.fl.temperature", kNaN},
                   {"inputs.clutch", kNaN},
                   {"engine.waterTemp", kNaN}},
                  name(layout));
    // Half of 255 is 127.5; the fraction is dropped, not rounded up.
    EXPECT_EQ(f.input.throttle, 127);
    EXPECT_FLOAT_EQ(f.input.tyre_temp[3], 83);
  }
}

// Each case writes a single float into a zeroed ACC page and checks the one channel it feeds, so
// offset, unit and limit are tested together.
TEST(AccMemory, PhysicsConversions) {
  struct Case {
    const char* why;
    std::size_t offset;
    float raw;
    Expected expected;
  };
  // Finite values out of range are clamped, but NaN and infinity make the channel absent: clamping
  // them would turn a broken reading into a believable one. The pressure row is 10 psi × 6.894757
  // = 68.94757 kPa.
  const Case cases[] = {
      {"throttle above 1 is clamped", 4, 1.7F, {"inputs.throttle", 100}},
      {"brake below 0 is clamped", 8, -0.2F, {"inputs.brake", 0}},
      {"a NaN pedal stays absent", 4, kNaN, {"inputs.throttle", kNaN}},
      {"steering is clamped to -1..1", 24, -3.0F, {"inputs.steering", -1}},
      {"psi to kPa", 92, 10.0F, {"tyres.fr.pressure", 68.94757}},
      {"acceleration x is lateral", 44, 1.5F, {"motion.gLateral", 1.5}},
      {"acceleration y is vertical", 48, 0.25F, {"motion.gVertical", 0.25}},
      {"acceleration z is longitudinal", 52, -0.5F, {"motion.gLongitudinal", -0.5}},
      {"clutch in percent", 364, 0.25F, {"inputs.clutch", 25}},
      {"an infinite value stays absent",
       288,
       std::numeric_limits<float>::infinity(),
       {"session.airTemperature", kNaN}},
  };
  for (const Case& c : cases) {
    // New pages for each case, so that no earlier value carries over into the next result.
    Pages pages(AcLayout::Acc);
    pages.p.put(c.offset, c.raw);
    expect_values(pages.parse(), {c.expected}, c.why);
  }
}

// The gear is the raw value minus one, held within 0..15: 8 gives 7, 40 gives 15 and -2 gives 0.
// Raw 0 and raw 1 both yield gear 0, and only flags.inGear tells them apart, being 0 for raw 1
// alone. A missing gear field gives the same pair as raw 1, as the empty pages show.
TEST(AccMemory, GearRule) {
  struct Case {
    std::int32_t raw;
    double gear, in_gear;
  };
  for (const Case c : {Case{0, 0, 1}, Case{1, 0, 0}, Case{2, 1, 1}, Case{8, 7, 1}, Case{40, 15, 1},
                       Case{-2, 0, 1}}) {
    Pages pages(AcLayout::Acc);
    pages.p.put(16, c.raw);
    const GameFrame f = pages.parse();
    EXPECT_EQ(value(f, "transmission.gear"), c.gear) << c.raw;
    EXPECT_EQ(value(f, "flags.inGear"), c.in_gear) << c.raw;
    EXPECT_EQ(f.input.gear, c.gear) << c.raw;
  }
}

// Both layouts get the same bytes, so each difference in the results comes from which offsets a
// layout reads. The values are chosen to oppose each other: ACC's fields say traction control on
// and ABS off, AC's say the reverse.
TEST(AccMemory, LayoutSpecificPhysicsFields) {
  for (AcLayout layout : {AcLayout::Acc, AcLayout::Ac}) {
    Pages pages(layout);
    // AC takes its two assists from floats at 204 and 252, where any share above 0, such as 0.2,
    // counts as active. The brake bias 0.5678 is 56.78 % and is rounded to one decimal, 56.8.
    pages.p.put(204, 0.0F).put(252, 0.2F).put(564, 0.5678F);
    // ACC takes its assists from whole numbers at 672 and 676 and its maximum rpm from 588. AC
    // must leave 588 alone, and as its static page is zero here it has no maximum rpm at all.
    pages.p.put(588, std::int32_t{7'800}).put(672, std::int32_t{1}).put(676, std::int32_t{0});
    // A negative engine speed is raised to 0 in both layouts, not reported as absent.
    pages.p.put(712, 91.0F).put(20, std::int32_t{-40});
    const bool acc = layout == AcLayout::Acc;
    expect_values(pages.parse(),
                  {{"flags.tcsActive", acc ? 1.0 : 0.0},
                   {"flags.absActive", acc ? 0.0 : 1.0},
                   {"car.brakeBias", acc ? kNaN : 56.8},
                   {"engine.alertRpmMax", acc ? 7'800 : kNaN},
                   {"engine.waterTemp", acc ? 91 : kNaN},
                   {"engine.rpm", 0}},
                  name(layout));
  }
}

// The physics page's maximum is used only when plausible. 99,999 is still accepted, while 0 and
// 100,000 are rejected and give way to the 8,500 at 412 of the static page.
TEST(AccMemory, MaximumRpmFallsBackToTheStaticPage) {
  for (std::int32_t physics : {0, 100'000, 99'999}) {
    Pages pages(AcLayout::Acc);
    pages.p.put(588, physics);
    pages.s.put(412, std::int32_t{8'500});
    EXPECT_EQ(value(pages.parse(), "engine.alertRpmMax"), physics == 99'999 ? 99'999 : 8'500)
        << physics;
  }
  // When the last source holds 0 as well, the channel is absent: a maximum of 0 rpm would mislead
  // whoever compares the engine speed with it.
  Pages none(AcLayout::Ac);
  none.s.put(412, std::int32_t{0});
  EXPECT_TRUE(std::isnan(value(none.parse(), "engine.alertRpmMax")));
}

// ACC lists all cars' positions by slot, so the player's slot must first be found by comparing the
// car ids with the player's id. If no slot matches, there is no position at all, rather than that
// of another car.
TEST(AccMemory, PlayerPositionFromTheSlotHoldingThePlayersCarId) {
  struct Case {
    const char* why;
    std::int32_t player;
    float z;
    std::size_t graphics_length;
    bool position;
  };
  // In the last case the page stops at 1,000. Slot 5's id fills bytes 996 to 999 and survives, but
  // the player id at 1216 is lost and counts as -1. The ids of the slots past the cut are lost
  // too, and must not match that -1.
  const Case cases[] = {
      {"slot 5 holds the player", 42, 3.0F, kAccGraphicsSize, true},
      {"no slot holds the player", 43, 3.0F, kAccGraphicsSize, false},
      {"the slot's z is NaN", 42, kNaN, kAccGraphicsSize, false},
      {"the page ends after slot 5's id, the player id counts as -1", -1, 3.0F, 1'000, false},
  };
  for (const Case& c : cases) {
    Pages pages(AcLayout::Acc);
    // Ids take 4 bytes per slot from 976, so slot 5 sits at 996. The player's id is at 1216.
    pages.g.put(976 + 4 * 5, std::int32_t{42}).put(1216, c.player);
    // Positions take three floats, 12 bytes, per slot from 256, so slot 5 starts at 256 + 5 × 12 =
    // 316.
    pages.g.put(256 + 60, 1.0F).put(256 + 64, 2.0F).put(256 + 68, c.z);
    pages.graphics.resize(c.graphics_length);
    const GameFrame f = pages.parse();
    // The session input and the channels have to agree: one NaN coordinate withdraws the whole
    // position from the input.
    EXPECT_EQ(f.input.position.has_value(), c.position) << c.why;
    EXPECT_EQ(std::isnan(value(f, "motion.position.z")), !c.position) << c.why;
    if (c.position) {
      EXPECT_EQ(value(f, "motion.position.x"), 1);
      EXPECT_EQ((*f.input.position)[2], 3.0F);
    }
  }
  Pages ac(AcLayout::Ac);
  ac.g.put(252, 10.0F).put(256, 20.0F).put(260, 30.0F);
  EXPECT_EQ(value(ac.parse(), "motion.position.y"), 20) << "AC: the one position at 252";
}

// The number at 1360 gives only the size of the delta, and its own sign is ignored: the stored
// -300 becomes +300 when the field at 1400 is 1 and -300 when it is 0. While the current lap time
// is 0 there is no delta.
TEST(AccMemory, DeltaSignFromItsOwnField) {
  struct Case {
    std::int32_t positive, current_lap;
    double expected;
  };
  for (const Case c : {Case{1, 5'000, 300}, Case{0, 5'000, -300}, Case{1, 0, kNaN}}) {
    Pages pages(AcLayout::Acc);
    pages.g.put(1360, std::int32_t{-300}).put(1400, c.positive).put(140, c.current_lap);
    const GameFrame f = pages.parse();
    expect_values(f, {{"delta.game", c.expected}}, "delta");
    EXPECT_EQ(f.input.game_delta_ms.has_value(), !std::isnan(c.expected));
    if (f.input.game_delta_ms) {
      EXPECT_EQ(*f.input.game_delta_ms, c.expected);
    }
  }
}

// The two layouts number their flags differently, so the same raw value must go through the table
// of its own layout: 7 is flag 0 in AC but 1 in ACC. Numbers outside the table, such as 8 or -4 in
// ACC, give 0 and not an absent channel.
TEST(AccMemory, FlagTables) {
  struct Case {
    AcLayout layout;
    std::int32_t game;
    double flag;
  };
  const Case cases[] = {{AcLayout::Ac, 7, 0},  {AcLayout::Acc, 7, 1}, {AcLayout::Acc, 8, 0},
                        {AcLayout::Ac, 1, 4},  {AcLayout::Acc, 3, 9}, {AcLayout::Ac, 5, 6},
                        {AcLayout::Acc, 6, 0}, {AcLayout::Acc, -4, 0}};
  for (const Case& c : cases) {
    Pages pages(c.layout);
    // The flag also sits at a different offset in each layout, and AC's graphics page ends long
    // before 1224.
    pages.g.put(c.layout == AcLayout::Acc ? 1224 : 268, c.game);
    EXPECT_EQ(value(pages.parse(), "session.flag"), c.flag) << name(c.layout) << " " << c.game;
  }
}

// Grip values map to a wetness in percent, from 0 at 2 to 100 at 6. Rain goes in steps of 20 %, so
// 5 gives 100. A number beyond either scale, like rain 6 or grip 7, makes its channel absent
// instead of being capped.
TEST(AccMemory, WetnessAndRain) {
  struct Case {
    std::int32_t grip, rain;
    double wetness, rain_pct;
  };
  for (const Case c :
       {Case{2, 0, 0, 0}, Case{3, 5, 10, 100}, Case{6, 6, 100, kNaN}, Case{7, -1, kNaN, kNaN}}) {
    Pages pages(AcLayout::Acc);
    pages.g.put(1556, c.grip).put(1560, c.rain);
    // The temporary string lives until the end of this full expression, so the pointer from
    // c_str() is valid throughout the call.
    expect_values(pages.parse(),
                  {{"weather.trackWetness", c.wetness}, {"weather.rain", c.rain_pct}},
                  ("grip " + std::to_string(c.grip)).c_str());
  }
}

// Puts extreme and negative numbers into the AC lap fields. Each one has its own rule: the current
// lap is raised to 0, a last lap of the int32 maximum is no time, and a negative number of total
// laps is absent.
TEST(AccMemory, LapTimesAndCounts) {
  Pages pages(AcLayout::Ac);
  // The channel shows completed laps plus one. Adding one to the int32 maximum would overflow,
  // which is undefined for signed integers, so the result stays at the maximum.
  pages.g.put(132, std::numeric_limits<std::int32_t>::max());  // +1 saturates
  pages.g.put(140, std::int32_t{-5}).put(144, std::numeric_limits<std::int32_t>::max());
  pages.g.put(148, std::int32_t{91'000}).put(172, std::int32_t{-3}).put(248, 1.02F);
  pages.g.put(160, std::int32_t{0}).put(276, std::int32_t{1}).put(4, std::int32_t{3});
  const GameFrame f = pages.parse();
  // The lap progress of 1.02 is capped at 1. The best lap of 91,000 is an ordinary time and passes
  // through unchanged.
  expect_values(f,
                {{"timing.lapCount", std::numeric_limits<std::int32_t>::max()},
                 {"timing.currentLapTimeGame", 0},
                 {"timing.lastLap", kNaN},
                 {"timing.bestLap", 91'000},
                 {"timing.totalLaps", kNaN},
                 {"timing.lapProgress", 1},
                 {"flags.inPitLane", 1}},
                "AC lap fields");
  // The session input has no NaN for these integers, so it uses -1 for no last lap and 0 for an
  // unknown number of laps where the channels are absent.
  EXPECT_EQ(f.input.last_lap_ms, -1);
  EXPECT_EQ(f.input.total_laps, 0);
  EXPECT_EQ(f.input.current_lap_ms, 0);
  EXPECT_EQ(f.input.lap_fraction, 1.0);
  // The car counts as on track although the pit lane flag is set and the game is paused; these are
  // separate facts.
  EXPECT_TRUE(f.input.on_track);
  EXPECT_TRUE(f.input.paused);
}

// Texts are fields of 33 UTF-16 units, 66 bytes, so the car's text at 68 ends exactly where the
// track's begins at 134. Surrounding spaces are trimmed, as with the compound. AC adds the track's
// layout in brackets to the id.
TEST(AccMemory, CarAndTrackTexts) {
  Pages pages(AcLayout::Ac);
  pages.g.utf16(176, 33, "  HR ");
  pages.s.utf16(68, 33, "ks_mazda_mx5_cup");
  pages.s.utf16(134, 33, "ks_vallelunga");
  pages.s.utf16(524, 33, "club_circuit");
  const std::vector<TextChannel> expected = {
      {"tyres.compound", "HR"},
      {"vehicle.carName", display_name_from_id("ks_mazda_mx5_cup")},
      {"vehicle.carId", "ks_mazda_mx5_cup"},
      {"session.trackName", track_display_name("ks_vallelunga", "club_circuit")},
      {"session.trackId", "ks_vallelunga (club_circuit)"}};
  // Comparing the whole vector also fixes the order of the text channels, and shows that no other
  // one is added.
  EXPECT_EQ(pages.parse().meta, expected);
  // ACC has no layout text: 524 is not read.
  Pages acc(AcLayout::Acc);
  acc.s.utf16(134, 33, "monza");
  acc.s.utf16(524, 33, "junk");
  EXPECT_EQ(*meta(acc.parse(), "session.trackId"), "monza");
  // Only the track's name and id remain: the compound and car texts are empty on these pages and
  // produce no channel.
  EXPECT_EQ(acc.parse().meta.size(), 2u);
}

// Runs the demo writer and the parser against each other, so a field moved in one but not in the
// other shows up here. The sizes are written as plain numbers, which also catches an unintended
// change of the page constants.
TEST(AccMemory, DemoPagesParsedAsAcc) {
  const demo_car::DemoStep step = demo_car::demo_step_at(120);
  const AccPages pages = build_demo_acc_pages(AcLayout::Acc, step);
  EXPECT_EQ(pages.physics.size(), 800u);
  EXPECT_EQ(pages.graphics.size(), 1'588u);
  EXPECT_EQ(pages.static_page.size(), 820u);
  const GameFrame f =
      parse_acc_memory(AcLayout::Acc, pages.physics, pages.graphics, pages.static_page);
  expect_values(f,
                {{"race.carCount", 20},
                 {"race.position", 5},
                 {"session.flag", 1},
                 {"delta.game", -250},
                 {"weather.trackWetness", 35},
                 {"weather.rain", 20},
                 {"weather.rainIn10", 40},
                 {"weather.rainIn30", 80},
                 {"race.gapAhead", 1'500},
                 {"race.gapBehind", 800},
                 {"car.engineMap", 1},
                 {"car.tcLevel", 3},
                 {"car.absLevel", 2},
                 {"engine.waterTemp", 88},
                 {"engine.alertRpmMax", static_cast<double>(step.car.rpm_alert_max)},
                 {"timing.estimatedLapGame", 102'345}},
                "ACC demo");
  // The page stores 32-bit floats, and 3.1 as a float differs from the double 3.1 by about 1e-7,
  // so an exact comparison would fail.
  EXPECT_NEAR(value(f, "fuel.perLapGame"), 3.1, 1e-6);
  // The tolerance covers what is lost on the way from m/s to km/h in a float and back.
  EXPECT_NEAR(value(f, "vehicle.speed"), step.car.speed, 1e-4);
  ASSERT_TRUE(f.input.position);
  EXPECT_EQ(*f.input.position, step.car.position);
  EXPECT_TRUE(f.input.on_track);
  EXPECT_EQ(*meta(f, "vehicle.carId"), "porsche_992_gt3_r");
  EXPECT_EQ(*meta(f, "session.trackId"), "spa");
  EXPECT_EQ(*meta(f, "tyres.compound"), "DHF");
  // The static page has to identify its own game as well, since the parser is told the layout and
  // does not check it here.
  EXPECT_EQ(classify_ac_static_page(pages.static_page), AcLayout::Acc);
}

// The same demo car written in AC's layout, with its far shorter graphics page. The maximum rpm is
// 300 above the ACC one because AC does not read the physics field and takes the static page's
// value. The car count is absent, although the position in the race is known.
TEST(AccMemory, DemoPagesParsedAsAc) {
  const demo_car::DemoStep step = demo_car::demo_step_at(30);
  const AccPages pages = build_demo_acc_pages(AcLayout::Ac, step);
  EXPECT_EQ(pages.graphics.size(), 288u);
  const GameFrame f =
      parse_acc_memory(AcLayout::Ac, pages.physics, pages.graphics, pages.static_page);
  expect_values(f,
                {{"car.brakeBias", 56},
                 {"engine.alertRpmMax", step.car.rpm_alert_max + 300.0},
                 {"race.position", 5},
                 {"race.carCount", kNaN},
                 {"session.flag", 0}},
                "AC demo");
  ASSERT_TRUE(f.input.position);
  EXPECT_EQ(*f.input.position, step.car.position);
  EXPECT_EQ(*meta(f, "session.trackId"), "magione");
  EXPECT_EQ(*meta(f, "vehicle.carId"), "ks_mazda_mx5_cup");
  EXPECT_EQ(classify_ac_static_page(pages.static_page), AcLayout::Ac);
}

}  // namespace
}  // namespace varnell_core::games::acc

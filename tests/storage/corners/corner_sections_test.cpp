/*
 * Checks the corner calculations on hand-built analyses, with no database. The functions form a
 * chain: analysis_is_complete decides whether a lap can be used, reference_sections turns its
 * braking zones into ordered sections, reference_corners gives these a beginning and an end, and
 * measure_session_corners reads another lap's time, braking point and minimum speed within them.
 * The sections and the corners passed to the last step must come from the same reference.
 */
#include "storage/corners/corner_sections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "corner_fixtures.h"

namespace varnell_core::storage::corners {
namespace {

using varnell_test::corners::complete_analysis;

TEST(CornerSections, CompletenessTests) {
  const auto good = complete_analysis(100'000, 4'000, {});
  EXPECT_TRUE(analysis_is_complete(good, 100'000));
  EXPECT_TRUE(analysis_is_complete(good, 100'001)) << "within 1 ms";
  struct Case {
    analysis::LapAnalysis analysis;
    double time_ms;
    const char* why;
  };
  auto with = [&](auto change) {
    // Copies the good analysis and changes one thing, so each refusal below has a single cause.
    auto a = good;
    change(a);
    return a;
  };
  const Case cases[] = {
      {good, 100'001.5, "stored time 1.5 ms away"},
      {good, std::nan(""), "stored time not a number"},
      {with([](auto& a) { a.valid = false; }), 100'000, "not valid"},
      {with([](auto& a) { a.lengthM = 0; }), 100'000, "no length"},
      {with([](auto& a) { a.lengthM = NAN; }), 100'000, "length not a number"},
      {with([](auto& a) { a.splits.pop_back(); }), 100'000, "100 splits"},
      {with([](auto& a) { a.splits[50] = a.splits[49] - 1; }), 100'000, "splits decrease"},
      {with([](auto& a) { a.splits[3] = NAN; }), 100'000, "a split not a number"},
      {with([](auto& a) { a.splits[0] = 0.001; }), 100'000, "first split 0.001"},
      {with([](auto& a) { a.splits[100] = 100'001.5; }), 100'000, "last split 1.5 ms away"},
      {with([](auto& a) { a.timeMs = 99'998; }), 100'000, "analysed time 2 ms away"},
  };
  for (const Case& c : cases) EXPECT_FALSE(analysis_is_complete(c.analysis, c.time_ms)) << c.why;
}

TEST(CornerSections, SectionsFromTheBrakingZones) {
  // Zones numbered in stored order; 1.0, a negative and a NaN start are dropped but counted.
  const auto a = complete_analysis(
      100'000, 4'000, {{0.5, 0}, {1.0, 0}, {0.009, 0}, {-0.1, 0}, {0.005, 0}, {NAN, 0}, {0.3, 0}});
  // Zones 2, 4 and 6 are dropped, but the others keep their numbers from the stored list, counted
  // from 1. Sorted by start they are 5, 3, 7 and 1. A section begins 0.01 before its braking point
  // but not below 0, so zones 5 and 3 collide and 3 is dropped.
  const auto sections = reference_sections(a);
  const std::vector<ReferenceSection> expected = {{5, 0.005}, {7, 0.3}, {1, 0.5}};
  EXPECT_EQ(sections, expected) << "0.005 and 0.009 both start at 0: only the first stays";

  auto no_brake = a;
  no_brake.channels = {"vehicle.speed"};
  EXPECT_TRUE(reference_sections(no_brake).empty());

  // Ties keep stored order; -0 sorts before +0.
  const auto zero = complete_analysis(1, 1, {{0.0, 0}, {-0.0, 0}});
  EXPECT_EQ(reference_sections(zero), (std::vector<ReferenceSection>{{2, -0.0}}));
  // Equality cannot see the sign, because -0.0 == 0.0, so the sign bit is checked separately.
  EXPECT_TRUE(std::signbit(reference_sections(zero)[0].startFrac));
}

TEST(CornerSections, CornersEndAtTheNextSectionOrTheLine) {
  std::vector<ReferenceSection> sections;
  for (int i = 0; i < 60; ++i) sections.push_back({i + 1, 0.015 * i + 0.05});
  // The limit of 50 applies to the corners, not to the sections read: corner 50 still ends at
  // 0.79, just before section 51 at 0.8, instead of running on to the line.
  const auto corners = reference_corners(sections, 2'000);
  ASSERT_EQ(corners.size(), 50u);
  EXPECT_DOUBLE_EQ(corners[0].fromFraction, 0.04);
  EXPECT_DOUBLE_EQ(corners[0].positionM, 100);
  EXPECT_DOUBLE_EQ(corners[49].toFraction, 0.015 * 50 + 0.05 - 0.01) << "1 % before the 51st";
  // The second start is 0.505, so the first corner ends at 0.495; the last one has no successor
  // and ends at 1.0.
  const std::vector<ReferenceSection> two = {{1, 0.2}, {4, 0.005 + 0.5}};
  const auto last = reference_corners(two, 1'000);
  EXPECT_EQ(last[1].toFraction, 1.0);
  EXPECT_EQ(last[1].zone, 4);
  EXPECT_DOUBLE_EQ(last[0].toFraction, 0.495);
}

TEST(CornerSections, MeasuredByHand) {
  // Reference: 4,000 m in 100 s, zones at 0.2 and 0.5. The lap: 4,100 m in 110 s (splits
  // 1,100 ms a percent), braking at 0.21 (19 m/s) and 0.515 (25 m/s), and at 0.03 (too far
  // from any section) and 0.53 (outside the 0.02 reach).
  const auto reference = complete_analysis(100'000, 4'000, {{0.2, 20}, {0.5, 30}});
  const auto sections = reference_sections(reference);
  const auto corners = reference_corners(sections, 4'000);
  const auto lap =
      complete_analysis(110'000, 4'100, {{0.03, 1}, {0.21, 19}, {0.53, 2}, {0.515, 25}});
  // Corner 1 spans 0.19 to 0.49, so its time is 53,900 - 20,900 = 33,000 ms. Braking at 0.21 is
  // placed on the reference's 4,000 m, giving 840 m and not the 861 m of the lap's own length, so
  // laps can be compared. Speeds go from m/s to km/h: 19 * 3.6 = 68.4.
  const auto m = measure_session_corners(lap, corners, sections, 4'000);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NEAR(*m[0].sectionMs, 33'000, 1e-6) << "t(0.49) - t(0.19)";
  EXPECT_NEAR(*m[0].brakePointM, 840, 1e-9) << "on the reference length";
  EXPECT_NEAR(*m[0].minSpeedKmh, 68.4, 1e-9);
  EXPECT_NEAR(*m[1].sectionMs, 110'000 - 53'900, 1e-6) << "t(1.0) - t(0.49)";
  EXPECT_NEAR(*m[1].brakePointM, 2'060, 1e-9);
  EXPECT_NEAR(*m[1].minSpeedKmh, 90, 1e-9);

  // Measuring the reference against itself must return its own values: 30 % of 100,000 ms, braking
  // at 0.5 * 4,000 m, and 30 m/s as 108 km/h.
  const auto self = measure_session_corners(reference, corners, sections, 4'000);
  EXPECT_NEAR(*self[0].sectionMs, 30'000, 1e-6);
  EXPECT_EQ(self[1].brakePointM, 2'000.0);
  EXPECT_NEAR(*self[1].minSpeedKmh, 108, 1e-9);

  auto no_speed = lap;
  // The zones still hold minimum speeds, but without the speed channel they are not reported.
  no_speed.channels = {"inputs.brake"};
  EXPECT_EQ(measure_session_corners(no_speed, corners, sections, 4'000)[0].minSpeedKmh,
            std::nullopt);
  // 200 m is exactly 5 % of 4,000, so the limit itself still counts as compatible.
  EXPECT_TRUE(distance_compatible(4'200, 4'000));
  EXPECT_FALSE(distance_compatible(4'240, 4'000)) << "6 % longer";
}

TEST(CornerSections, AZoneTooFarKeepsOnlyTheSectionTime) {
  const auto reference = complete_analysis(100'000, 4'000, {{0.4, 20}});
  const auto sections = reference_sections(reference);
  const auto corners = reference_corners(sections, 4'000);
  // Both zones lie 0.03 from the section at 0.4, one on each side, beyond the 0.02 reach. The
  // section time comes from the splits alone and needs no matching zone.
  const auto lap = complete_analysis(100'000, 4'000, {{0.43, 20}, {0.37, 20}});
  const auto m = measure_session_corners(lap, corners, sections, 4'000);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].sectionMs);
  EXPECT_EQ(m[0].brakePointM, std::nullopt);
  EXPECT_EQ(m[0].minSpeedKmh, std::nullopt);
}

TEST(CornerSections, StoredFractionsOutsideTheLapStayBounded) {
  // Fractions far outside 0..1 clamp the percent index instead of reading past the splits.
  auto lap = complete_analysis(100'000, 4'000, {});
  // The last two values are the fractions where the corner begins and ends. NaN has no place in
  // the order of numbers, so the second corner must come back without a section time.
  const CornerSection odd[] = {{1, 0, 0, -1e300, 1e300}, {2, 0, 0, NAN, 5}};
  const auto m = measure_session_corners(lap, odd, {}, 4'000);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_FALSE(m[1].sectionMs);
}

}  // namespace
}  // namespace varnell_core::storage::corners

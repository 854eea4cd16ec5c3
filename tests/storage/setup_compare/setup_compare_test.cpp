/*
 * Checks the comparison of two sessions' setups from the choice of sessions to the written report.
 * The first tests cover refusals: bad ids, sessions that don't match each other, and sessions that
 * don't qualify on their own. The next ones work out lap statistics, their differences and the
 * handling of laps with unknown pit status. The last ones cover the parameter differences and the
 * JSON text. Differences are taken as B minus A throughout.
 */
#include "storage/setup_compare/setup_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/json.h"
#include "storage/setup_compare/compare_fixtures.h"

namespace varnell_core::storage::setup_compare {
namespace {

using setups::SetupParameter;
using varnell_test::compare::CompareDb;
using varnell_test::compare::Pit;
using varnell_test::compare::setup;
using varnell_test::setups::context_json;
using varnell_test::setups::kCar;
using varnell_test::setups::kMonza;
using varnell_test::setups::kSpa;
using varnell_test::setups::parameter;

// Sessions "A" and "B" of car 24 at Spa in practice, each with its own declared setup.
struct Fixture : CompareDb {
  // Adds no laps, so each test decides what the statistics rest on. A side left without laps still
  // compares.
  Fixture() {
    session("A", setup("sa"));
    session("B", setup("sb"));
  }
  db::DbResult<SetupCompareReport> compare(bool include_unknown_pit = false) {
    return compare_setups(db, {"A", "B", include_unknown_pit});
  }
};

TEST(CompareSetups, TwoDistinctNonBlankIds) {
  Fixture f;
  // The same id twice, a blank one, an empty one and one of 1,025 bytes all get the same message,
  // before any session is looked up.
  for (const SetupCompareQuery& q :
       {SetupCompareQuery{"A", "A"}, SetupCompareQuery{"A", "   "}, SetupCompareQuery{"", "B"},
        SetupCompareQuery{"A", std::string(1025, 'x')}}) {
    auto report = compare_setups(f.db, q);
    ASSERT_FALSE(report) << q.sessionB;
    EXPECT_EQ(report.error().message, "choose two distinct saved sessions");
  }
  // 1,024 bytes pass the test and reach the session lookup.
  auto long_id = compare_setups(f.db, {"A", std::string(1024, 'x')});
  ASSERT_FALSE(long_id);
  // A different error from the one above shows that the id passed the first check.
  EXPECT_EQ(long_id.error().message, "session not found");
}

TEST(CompareSetups, BothSidesOfOneGameCarLayoutAndSessionType) {
  struct Case {
    std::string context_b;
    bool comparable;
    const char* why;
  };
  const Case cases[] = {
      {context_json(kCar, kMonza), false, "another layout"},
      {context_json(kCar, kSpa, "race"), false, "another session type"},
      {context_json(kCar, kSpa, "practice"), true, "the same"},
  };
  // Each case needs its own database, because session B is inserted anew with another context.
  for (const Case& c : cases) {
    CompareDb f;
    f.session("A", setup("sa"));
    f.session("B", setup("sb"), c.context_b);
    auto report = compare_setups(f.db, {"A", "B"});
    EXPECT_EQ(static_cast<bool>(report), c.comparable) << c.why;
    if (!c.comparable) {
      EXPECT_EQ(report.error().message,
                "sessions must have the same game, car, layout and session type")
          << c.why;
    }
  }
  // Two sessions of type "unknown" count as the same type, not as a missing one.
  CompareDb unknown;
  unknown.session("A", setup("sa"), context_json(kCar, kSpa, "unknown"));
  unknown.session("B", setup("sb"), context_json(kCar, kSpa, "unknown"));
  EXPECT_TRUE(compare_setups(unknown.db, {"A", "B"}));
}

TEST(CompareSetups, EachSideMustBeAnOwnCountedSessionWithAFittingDeclaration) {
  constexpr const char* kNotOwn =
      "comparison requires own live sessions with known game, car and layout, included in "
      "statistics";
  // B is given as a whole row, since the fixture's session() can only make own sessions. Session A
  // always qualifies, so the error must come from B.
  struct Case {
    varnell_test::rows::SessionRow b;
    bool declare;
    const char* error;
  };
  const Case cases[] = {
      {{.id = "B", .context = context_json(), .source = "imported", .car_name = "Car"},
       true,
       kNotOwn},
      {{.id = "B", .context = context_json(), .driver = "Other", .car_name = "Car"}, true, kNotOwn},
      {{.id = "B", .context = context_json(), .excluded_from_stats = true, .car_name = "Car"},
       true,
       kNotOwn},
      {{.id = "B", .context = context_json(kCar, "  "), .car_name = "Car"}, true, kNotOwn},
      {{.id = "B", .context = context_json("", kSpa), .car_name = "Car"}, true, kNotOwn},
      {{.id = "B", .context = context_json(), .car_name = "Car"},
       false,
       "session has no declared setup"},
      {{.id = "B", .context = context_json("gt7:car:7", kSpa), .car_name = "Car"},
       true,
       "declared setup no longer matches session context"},
  };
  for (const Case& c : cases) {
    CompareDb f;
    f.session("A", setup("sa"));
    varnell_test::rows::insert_session(f.db, c.b);
    // Declared even for rows that don't qualify, so that a missing setup can't be the reason. The
    // row itself is judged first: with an empty car key the setup doesn't fit either, yet the
    // error is the one about own sessions.
    if (c.declare) f.declare("B", setup("sb"));
    auto report = compare_setups(f.db, {"A", "B"});
    ASSERT_FALSE(report) << c.error;
    EXPECT_EQ(report.error().message, c.error);
  }
  // Here B has no row at all, which is reported differently from a session that doesn't qualify.
  CompareDb f;
  f.session("A", setup("sa"));
  auto missing = compare_setups(f.db, {"A", "B"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "session not found");
}

TEST(CompareSetups, StatisticsFromThreeEligibleLaps) {
  Fixture f;
  f.laps("A", {90'000, 91'000, 95'000});
  // The 92,000 comes last on purpose: the median is right only if the times are sorted first.
  f.laps("B", {90'000, 91'000, 95'000, 92'000});
  auto report = f.compare();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->a.bestLapMs, 90'000);
  EXPECT_EQ(report->a.averageMs, 92'000);
  EXPECT_EQ(report->a.medianMs, 91'000);
  ASSERT_TRUE(report->a.consistencyMs);
  // Consistency is the standard deviation over all laps, divided by n and not n - 1. The
  // deviations from 92,000 are -2,000, -1,000 and 3,000, their squares add up to 14e6, and the
  // root of 14e6 / 3 is about 2,160.25.
  EXPECT_NEAR(*report->a.consistencyMs, 2'160.2469, 1e-3);
  // Of four laps the median is the mean of the middle two, 91,000 and 92,000.
  EXPECT_EQ(report->b.medianMs, 91'500);
  EXPECT_EQ(report->b.averageMs, 92'000);
  EXPECT_NEAR(*report->b.consistencyMs, std::sqrt(14e6 / 4), 1e-6);
  EXPECT_EQ(report->delta.bestLapMs, 0);
  // B minus A: 91,500 - 91,000. A positive value means B was slower.
  EXPECT_EQ(report->delta.medianMs, 500);
  EXPECT_NEAR(*report->delta.consistencyMs, std::sqrt(14e6 / 4) - std::sqrt(14e6 / 3), 1e-6);
  EXPECT_EQ(report->a.laps.size(), 3u);
  EXPECT_EQ(report->a.laps[2].lapId, "A-L3");
  EXPECT_EQ(report->a.laps[2].timeMs, 95'000);
}

TEST(CompareSetups, TwoEligibleLapsGiveOnlyTheBest) {
  Fixture f;
  // One lap short of the three that average, median and consistency need.
  f.laps("A", {91'000, 90'000});
  f.laps("B", {90'000, 91'000, 95'000});
  auto report = f.compare();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->a.bestLapMs, 90'000);
  EXPECT_FALSE(report->a.averageMs);
  EXPECT_FALSE(report->a.medianMs);
  EXPECT_FALSE(report->a.consistencyMs);
  // The difference of best laps is withheld too, although A has a best lap: one side with too few
  // laps empties the whole delta.
  EXPECT_FALSE(report->delta.bestLapMs);
  EXPECT_FALSE(report->delta.averageMs);
  EXPECT_FALSE(report->delta.medianMs);
  EXPECT_FALSE(report->delta.consistencyMs);
  EXPECT_TRUE(report->b.averageMs);
}

TEST(CompareSetups, UnknownPitCoverageCountsAndIsExcludedUnlessIncluded) {
  Fixture f;
  f.laps("A", {90'000, 91'000});
  // A now has four laps: two of known pit status, one unknown but valid, and one both unknown and
  // invalid.
  f.laps("A", {92'000}, Pit::Unknown);
  f.laps("A", {93'000}, Pit::Unknown, false);
  auto report = f.compare();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->a.totalLaps, 4u);
  // Counts both unknown laps, the invalid one included. Among the exclusions each lap appears
  // under one reason, with invalid ahead of unknownPit, so 2 eligible and 1 + 1 excluded make up
  // the total of 4.
  EXPECT_EQ(report->a.unknownPitLaps, 2u);
  EXPECT_EQ(report->a.eligibleLaps, 2u);
  EXPECT_EQ(report->a.exclusions,
            (std::map<std::string, std::uint32_t>{{"invalid", 1}, {"unknownPit", 1}}));
  // Including unknown laps frees only the valid one. The count of unknown laps stays at 2, and the
  // average becomes (90,000 + 91,000 + 92,000) / 3 = 91,000.
  auto included = f.compare(true);
  ASSERT_TRUE(included);
  EXPECT_EQ(included->a.eligibleLaps, 3u);
  EXPECT_EQ(included->a.unknownPitLaps, 2u);
  EXPECT_EQ(included->a.exclusions, (std::map<std::string, std::uint32_t>{{"invalid", 1}}));
  EXPECT_EQ(included->a.averageMs, 91'000);
  // No laps is not an error: the side is reported with a zero count and without statistics.
  EXPECT_EQ(included->b.totalLaps, 0u);
  EXPECT_FALSE(included->b.bestLapMs);
}

TEST(DiffSetupParameters, PairsByLowerCaseKeyInByteOrder) {
  const std::vector<SetupParameter> a = {parameter("Camber", -2, "deg"),
                                         parameter("Toe", 0.1, "deg"), parameter("Arb", 3),
                                         parameter("Spring", 9, "N/mm")};
  const std::vector<SetupParameter> b = {parameter("camber", -2.5, "DEG"),
                                         parameter("Toe", 0.1, "deg"),
                                         parameter("Spring", 9.5, "N/mm"), parameter("Wing", 12)};
  const auto d = diff_setup_parameters(a, b);
  // Five distinct keys, less Toe, which is equal on both sides and so left out.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].key, "Arb");
  EXPECT_EQ(d[0].a, parameter("Arb", 3));
  EXPECT_FALSE(d[0].b);
  EXPECT_FALSE(d[0].delta);
  // When both sides have the parameter, B's spelling is shown. The order follows the lower-case
  // key; sorted by the spelling itself, camber would come after Wing.
  EXPECT_EQ(d[1].key, "camber");
  EXPECT_TRUE(d[1].a && d[1].b);
  EXPECT_FALSE(d[1].delta) << "units differ in letter case";
  EXPECT_EQ(d[2].key, "Spring");
  // 9.5 - 9 is exact in binary, so plain equality is enough.
  EXPECT_EQ(d[2].delta, 0.5);
  EXPECT_EQ(d[3].key, "Wing");
  EXPECT_FALSE(d[3].a);
  EXPECT_TRUE(diff_setup_parameters(a, a).empty());
}

TEST(CompareSetups, ReportWritesBothSidesDeltaAndDifferences) {
  CompareDb f;
  f.session("A", setup("sa", {parameter("Camber", -2, "deg"), parameter("Toe", 1)}));
  // Camber has the same value on both sides and differs only in the case of its unit. It must
  // still be listed, with a null delta, while Toe has no partner in B.
  f.session("B", setup("sb", {parameter("Camber", -2, "DEG")}));
  f.laps("A", {90'000, 91'000, 95'000});
  f.laps("B", {90'000, 91'000, 95'000, 92'000});
  auto report = compare_setups(f.db, {"A", "B"});
  ASSERT_TRUE(report) << report.error().message;
  const json::Value v = setup_compare_report_value(*report);
  // The laps are those of the statistics test, so consistency is about 1,870.83 - 2,160.25. A
  // negative value means B's laps were closer together.
  EXPECT_EQ(json::dump(v["delta"]),
            R"({"averageMs":0.0,"bestLapMs":0.0,"consistencyMs":-289.41820608231615,)"
            R"("medianMs":500.0})");
  EXPECT_EQ(
      json::dump(v["differences"]),
      R"([{"a":{"key":"Camber","unit":"deg","value":-2.0},"b":{"key":"Camber","unit":"DEG",)"
      R"("value":-2.0},"delta":null,"key":"Camber"},{"a":{"key":"Toe","unit":"","value":1.0},)"
      R"("b":null,"delta":null,"key":"Toe"}])");
  EXPECT_EQ(v["a"]["session"]["id"], "A");
  EXPECT_EQ(v["b"]["setup"]["id"], "sb");
  // Without excluded laps this is an empty object, not null.
  EXPECT_EQ(v["a"]["exclusions"], json::Value::object());
  EXPECT_EQ(v["b"]["laps"].size(), 4u);
}

}  // namespace
}  // namespace varnell_core::storage::setup_compare

/*
 * Covers the way from a lap selection to a comparison: reading a pick from JSON, judging whether
 * it is usable, loading the saved lap with its context, and comparing two of them. A pick names a
 * lap either by id or by number and time, and the two ways follow different rules throughout. The
 * SavedLaps fixture stores two comparable laps in one session, and tests add further laps or edit
 * the session context with SQL to reach each refusal.
 */
#include "storage/laps/saved_laps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"

namespace varnell_core::storage::laps {
namespace {

using namespace varnell_test::laps;

// Leaves the number at 0 and the time unset, which is allowed only because an id is given.
LapPick by_id(std::string session, std::string lap_id) {
  return {std::move(session), std::move(lap_id), 0, std::nullopt};
}
LapPick by_number(std::string session, int lap, double time_ms) {
  return {std::move(session), std::nullopt, lap, time_ms};
}

TEST(ReadLapPick, StrictKeysAndTypes) {
  auto pick = read_lap_pick(json::Value{{"sessionId", "s"}, {"lapId", nullptr}, {"timeMs", 5}});
  ASSERT_TRUE(pick) << pick.error();
  EXPECT_EQ(pick->sessionId, "s");
  EXPECT_FALSE(pick->lapId);
  EXPECT_EQ(pick->lap, 0);
  EXPECT_EQ(pick->timeMs, 5.0);
  // Reading is stricter than for a session query: an unknown key is an error. Null is fine for
  // lapId but not for lap, and a lap of 3.0 is refused as floating point although the integer 5
  // above is accepted as a time.
  const std::vector<std::pair<json::Value, std::string>> refused = {
      {{{"sessionId", "s"}, {"number", 3}}, "unknown field `number`"},
      {{{"lap", 3}}, "missing field `sessionId`"},
      {{{"sessionId", "s"}, {"lap", 3.0}}, "invalid type: floating point `3.0`"},
      {{{"sessionId", "s"}, {"lap", nullptr}}, "invalid type: null"},
      {{{"sessionId", 5}}, "invalid type: integer `5`"},
      {json::Value::array(), "invalid type: sequence, expected struct LapPick"},
      {"s", "invalid type: string \"s\", expected struct LapPick"},
  };
  for (const auto& [value, message] : refused) {
    auto read = read_lap_pick(value);
    ASSERT_FALSE(read) << json::dump(value);
    EXPECT_NE(read.error().find(message), std::string::npos) << read.error();
  }
  // The repeated key is read from text through a json::Node, so both occurrences reach the reader.
  auto twice = json::read_text(R"({"sessionId":"s","sessionId":"t"})",
                               [](const json::Node& n) { return read_lap_pick(n); });
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().message.find("duplicate field `sessionId`"), std::string::npos);
}

TEST(LapPickUsable, TheSelectionRules) {
  // One character over the limit for a session id, which is 1024; for a lap id it is 512, and both
  // limits are tested from either side.
  const std::string long_id(1025, 's');
  const struct {
    LapPick pick;
    // Without an id, a pick needs a lap number above 0 and a time that is a positive number. With
    // an id both may be missing, yet a time that is given must still be valid, so -1.0 spoils the
    // pick.
    bool usable;
  } cases[] = {
      {by_id("s", "l"), true},
      {by_number("s", 3, 812), true},
      {by_number(std::string(1024, 's'), 3, 812), true},
      {by_number(long_id, 3, 812), false},
      {by_number(" \t", 3, 812), false},
      {by_number("s", 0, 812), false},
      {{"s", std::nullopt, 3, std::nullopt}, false},
      {by_number("s", 3, 0), false},
      {by_number("s", 3, NAN), false},
      {{"s", "l", 0, -1.0}, false},
      {by_id("s", " "), false},
      {by_id("s", std::string(512, 'l')), true},
      {by_id("s", std::string(513, 'l')), false},
  };
  for (const auto& c : cases) EXPECT_EQ(lap_pick_is_usable(c.pick), c.usable) << c.pick.sessionId;
}

class SavedLaps : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  db::SessionDatabase db = open_db(dir.path());

  // A failed ASSERT in here only leaves this helper; the calling test goes on.
  void store(const std::string& session, const LapSummary& summary, const LapTrace& trace) {
    ASSERT_TRUE(store_lap(db, session, summary, 1, std::nullopt,
                          std::pair{trace, analysis::LapAnalysis{}}));
  }
  // Both traces have 200 points over the same trace times, but lap four covers 2.1 m per point
  // instead of 2, so it reaches 417.9 m against 398 m.
  void SetUp() override {
    rankable_session(db, "s1");
    store(db_lap("three", 3, 10'000), trace_of(200));
    store(db_lap("four", 4, 10'500), trace_of(200, 2.1f));
  }
  void store(const LapSummary& summary, const LapTrace& trace) { store("s1", summary, trace); }
  static LapSummary db_lap(std::string id, int number, double time_ms) {
    return clean_lap(std::move(id), number, time_ms);
  }
  // Loads the stored context and writes it back with only the fuel unit and origin changed, so the
  // car and track keys that loading a lap depends on survive.
  void capture(const std::string& session, std::optional<context::FuelUnit> unit,
               std::string_view origin = context::kOriginTelemetry) {
    auto stored = db::load_session(db, session);
    ASSERT_TRUE(stored && *stored);
    auto context = (*stored)->context;
    context.fuelUnit = unit;
    context.contextOrigin = std::string(origin);
    ASSERT_TRUE(db::capture_session_context(db, session, context));
  }
};

TEST_F(SavedLaps, PicksByIdAndByNumberWithinHalfAMillisecond) {
  auto found = load_saved_lap(db, {"s1", "four", 0, 1.0});  // a time never rejects an id
  ASSERT_TRUE(found) << found.error().message;
  EXPECT_EQ(found->context.summary.lapId, "four");
  EXPECT_EQ(found->analysis.lap, 4);
  EXPECT_EQ(found->analysis.timeMs, 10'500);
  EXPECT_EQ(found->trace.time.size(), 200u);

  // The stored time is 10,000 ms. A difference of 0.4 ms matches, while exactly 0.5 ms on either
  // side does not.
  auto near = load_saved_lap(db, by_number("s1", 3, 10'000.4));
  ASSERT_TRUE(near) << near.error().message;
  EXPECT_EQ(near->context.summary.lapId, "three");
  EXPECT_EQ(load_saved_lap(db, by_number("s1", 3, 10'000.5)).error().message,
            "saved lap not found or ambiguous");
  EXPECT_EQ(load_saved_lap(db, by_number("s1", 3, 9'999.5)).error().message,
            "saved lap not found or ambiguous");
  // Now two laps numbered 3 lie within the tolerance of 10,000.1, at 0.1 and 0.2 ms. The pick is
  // refused as ambiguous instead of taking the nearer one.
  store(db_lap("three-again", 3, 10'000.3), trace_of(200));
  EXPECT_EQ(load_saved_lap(db, by_number("s1", 3, 10'000.1)).error().message,
            "saved lap not found or ambiguous");
}

TEST_F(SavedLaps, Refusals) {
  store(db_lap("no-detail", 5, 10'000), LapTrace{});
  // Both sources of detail have to go, trace and samples, to reach the refusal for missing data.
  ASSERT_TRUE(
      db.execute("UPDATE stored_laps SET trace=NULL,samples=NULL WHERE lap_id='no-detail'"));
  rankable_session(db, "no-car");
  ASSERT_TRUE(
      db.execute("UPDATE sessions SET context=json_remove(context,'$.carKey') "
                 "WHERE id='no-car'"));
  // The order of the checks shows in the messages. A 1024-character id passes the selection check
  // and fails only at the lookup, and "no-car" is refused for its context although it holds no lap
  // "three" either.
  const std::vector<std::pair<LapPick, std::string>> cases = {
      {by_number(std::string(1025, 's'), 3, 10'000), "invalid lap selection"},
      {by_number(std::string(1024, 's'), 3, 10'000), "session not found"},
      {by_number("s1", 0, 10'000), "invalid lap selection"},
      {{"s1", std::nullopt, 3, std::nullopt}, "invalid lap selection"},
      {by_id("nobody", "three"), "session not found"},
      {by_id("no-car", "three"), "compare.context.incompatible"},
      {by_id("s1", "gone"), "saved lap not found"},
      {by_id("s1", "no-detail"), "this lap has no detailed data"},
  };
  for (const auto& [pick, message] : cases)
    EXPECT_EQ(load_saved_lap(db, pick).error().message, message) << pick.sessionId.substr(0, 10);
}

TEST_F(SavedLaps, FuelUnitAndFuelAtTheFirstSample) {
  LapTrace fuelled = trace_of(200);
  fuelled.channels.push_back({"fuel.level", std::vector<float>(200, 120.0f)});
  // A first point that is not at 0 shows that atMs comes from the trace. The float 0.1 is widened
  // to double, which explains the long number in the JSON below.
  fuelled.time[0] = 0.1f;
  store(db_lap("fuel", 6, 10'000), fuelled);

  capture("s1", context::FuelUnit::Litres);
  auto litres = load_saved_lap(db, by_id("s1", "fuel"));
  ASSERT_TRUE(litres) << litres.error().message;
  EXPECT_EQ(litres->context.fuel_unit, context::FuelUnit::Litres);
  ASSERT_TRUE(litres->context.fuel_at_first_sample);
  const json::Value value = picked_lap_context_value(litres->context);
  EXPECT_EQ(json::dump(value["fuelAtFirstSample"]),
            "{\"atMs\":0.10000000149011612,\"value\":120.0}");
  EXPECT_EQ(value["fuelUnit"], "L");
  EXPECT_EQ(value["session"]["id"], "s1");
  EXPECT_EQ(value["summary"]["lapId"], "fuel");
  // The first 22 characters are enough to show that fuelAtFirstSample is the first key written.
  EXPECT_EQ(json::dump(value).substr(0, 22), "{\"fuelAtFirstSample\":{");

  // Only the session's unit changes; the stored lap is the same. Its reading of 120 gives a fuel
  // value in litres but none in percent.
  capture("s1", context::FuelUnit::Percent);
  auto percent = load_saved_lap(db, by_id("s1", "fuel"));
  ASSERT_TRUE(percent);
  EXPECT_FALSE(percent->context.fuel_at_first_sample);
  EXPECT_TRUE(picked_lap_context_value(percent->context)["fuelAtFirstSample"].is_null());
  // This lap's trace has no fuel.level channel, so there is nothing to read.
  EXPECT_FALSE(load_saved_lap(db, by_id("s1", "three"))->context.fuel_at_first_sample);

  // An imported session whose context was chosen by hand has no fuel unit.
  ASSERT_TRUE(
      db::start_session(db, "imp", 24, "Mazda RX-7", std::nullopt, "Spa", db::kSourceImported));
  // Copies the context from s1 so that the imported session has the keys needed to load a lap at
  // all.
  ASSERT_TRUE(
      db.execute("UPDATE sessions SET context=(SELECT context FROM sessions "
                 "WHERE id='s1') WHERE id='imp'"));
  store("imp", db_lap("i", 1, 10'000), trace_of(200));
  // Litres are passed in here, so the missing unit below results from the imported source together
  // with the manual origin.
  capture("imp", context::FuelUnit::Litres, context::kOriginManual);
  auto imported = load_saved_lap(db, by_id("imp", "i"));
  ASSERT_TRUE(imported) << imported.error().message;
  EXPECT_FALSE(imported->context.fuel_unit);
  EXPECT_TRUE(picked_lap_context_value(imported->context)["fuelUnit"].is_null());
}

TEST_F(SavedLaps, CompareTwoPicks) {
  auto same = compare_saved_laps(db, by_id("s1", "three"), by_id("s1", "three"));
  ASSERT_TRUE(same) << same.error().message;
  for (const auto& point : same->comparison.points) EXPECT_EQ(point.deltaMs, 0);
  auto two = compare_saved_laps(db, by_id("s1", "three"), by_id("s1", "four"));
  ASSERT_TRUE(two) << two.error().message;
  // The delta is the first pick's time minus the second's: 10,000 - 10,500 = -500 at the end of
  // the lap.
  EXPECT_FLOAT_EQ(two->comparison.points.back().deltaMs, -500);
  EXPECT_EQ(two->a.summary.lapId, "three");
  EXPECT_EQ(two->b.summary.lapId, "four");

  // Keys compare byte for byte.
  rankable_session(db, "s2");
  store("s2", db_lap("x", 1, 10'000), trace_of(200));
  // Changes nothing but the case of the car key, and that alone makes the sessions incompatible.
  ASSERT_TRUE(
      db.execute("UPDATE sessions SET context=json_set(context,'$.carKey',"
                 "upper(json_extract(context,'$.carKey'))) WHERE id='s2'"));
  EXPECT_EQ(compare_saved_laps(db, by_id("s1", "three"), by_id("s2", "x")).error().message,
            "compare.context.incompatible");
  EXPECT_EQ(compare_saved_laps(db, by_id("s1", "three"), by_id("s1", "gone")).error().message,
            "saved lap not found");

  LapTrace no_distance = trace_of(200);
  // The first channel of trace_of is lap.distance. Without it the lap still loads, but the two
  // laps cannot be lined up by position.
  no_distance.channels.erase(no_distance.channels.begin());
  store(db_lap("flat", 7, 10'000), no_distance);
  EXPECT_EQ(compare_saved_laps(db, by_id("s1", "three"), by_id("s1", "flat")).error().message,
            "these laps cannot be compared");
}

}  // namespace
}  // namespace varnell_core::storage::laps

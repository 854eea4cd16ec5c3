/*
 * Stores laps in a temporary session database and checks what compute_session_stints makes of
 * them. Rows go in through store, the Fixture runs the computation, and shape folds the result
 * into a short text that shows boundaries and exclusions at once. Further tests pin the pace and
 * fuel figures, the limits on laps, trace bytes and decoded values, the errors, and the JSON
 * answer. The computation reads the database anew on each call, so a test may add laps and ask
 * again.
 */
#include "storage/stints/session_stints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"
#include "storage/stints/stint_fixtures.h"
#include "support/lap_rows.h"
#include "support/paths.h"

namespace varnell_core::storage::stints {
namespace {

using session::records::LapSummary;
using varnell_test::TempDir;
using varnell_test::rows::context_text;
using varnell_test::rows::insert_lap;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;
using varnell_test::stints::pit_blob;
using Blob = std::vector<std::uint8_t>;

// A valid lap without fuel figure, invalid reason or estimate, so a test changes just the field it
// is about. The id follows from the number: two laps with the same number need ids of their own.
LapSummary summary(std::int32_t number, double time_ms = 100'000) {
  LapSummary s;
  s.lapId = "L" + std::to_string(number);
  s.number = number;
  s.timeMs = time_ms;
  s.valid = true;
  return s;
}

// Writes the lap twice, as plain columns and as the serialized summary. An empty `trace` stores a
// lap without a trace, which the tests tell apart from a trace that was stored but not read.
void store(db::Connection& db, const LapSummary& s, const std::optional<Blob>& trace = {},
           const std::string& session = "S") {
  // The row's own time column holds no NaN (SQLite stores it as NULL).
  insert_lap(db, session, s.lapId, s.number, std::isfinite(s.timeMs) ? s.timeMs : 0, s.valid,
             session::records::serialize_lap_summary(s), trace);
}

// A fresh database with session "S" (fuel in kg).
struct Fixture {
  // Declared before the database because members are destroyed in reverse order: the connection
  // closes while the directory object still exists.
  TempDir dir;
  db::SessionDatabase db = open_db(dir.path());
  Fixture() { insert_session(db, {.id = "S", .context = context_text("gt7", "c", "t", "kg")}); }
  // Throws on an error, so a test that expects a result fails with the message. Tests that expect
  // an error call compute_session_stints themselves.
  SessionStints stints() {
    auto out = compute_session_stints(db, "S");
    if (!out) throw std::runtime_error(out.error().message);
    return std::move(out).value();
  }
};

// "start(pit) pit(outLap,-)": each stint's boundary and its laps' exclusions ("-": counts).
std::string shape(const SessionStints& s) {
  std::string out;
  for (const Stint& stint : s.stints) {
    if (!out.empty()) out += ' ';
    out += stint.boundary + "(";
    for (std::size_t i = 0; i < stint.laps.size(); ++i)
      out += (i ? "," : "") + stint.laps[i].excluded.value_or("-");
    out += ")";
  }
  return out;
}

// What a lap has stored: nothing, or a trace with the pit-lane flag at 1 or 0 throughout. NoTrace
// must come back as Unknown.
enum class Pit { NoTrace, In, Out };

TEST(SessionStints, BoundariesAndExclusions) {
  struct Lap {
    std::int32_t number;
    Pit pit;
  };
  struct Case {
    std::vector<Lap> laps;
    const char* shape;
    const char* why;
  };
  // A new stint starts after a pit lap that is followed by a lap not known to be in the pits, or
  // where the numbers do not continue. If both hold, the boundary reads gap and the lap is still
  // an out lap. In the case of the largest number, a wrapped 2147483647 + 1 would equal the next
  // lap's number and hide the gap.
  const Case cases[] = {
      {{{1, Pit::In}, {2, Pit::Out}},
       "start(pit) pit(outLap)",
       "a pit lap opens the first stint; the next lap opens a pit stint as out lap"},
      {{{1, Pit::Out}, {2, Pit::In}, {3, Pit::In}, {4, Pit::Out}, {5, Pit::Out}},
       "start(-,pit,pit) pit(outLap,-)",
       "two pit laps stay in one stint"},
      {{{3, Pit::Out}, {5, Pit::Out}}, "start(-) gap(-)", "3 then 5"},
      {{{1, Pit::In}, {3, Pit::Out}},
       "start(pit) gap(outLap)",
       "a pit lap, then a jump: gap, still the out lap"},
      {{{1, Pit::In}, {2, Pit::NoTrace}},
       "start(pit) pit(outLap)",
       "an unknown status after a pit lap leaves the pit lane too"},
      {{{1, Pit::NoTrace}, {2, Pit::NoTrace}, {3, Pit::Out}},
       "start(-,-,-)",
       "unknown statuses open nothing"},
      {{{2147483647, Pit::Out}, {-2147483647 - 1, Pit::Out}},
       "start(-) gap(-)",
       "no lap follows the largest number"},
      {{{4, Pit::Out}, {4, Pit::Out}}, "start(-) gap(-)", "a repeated number"},
  };
  for (const Case& c : cases) {
    Fixture f;
    int n = 0;
    for (const Lap& lap : c.laps) {
      LapSummary s = summary(lap.number);
      // Numbered by position, since the repeated-number case would otherwise store two laps with
      // the id L4.
      s.lapId = "L" + std::to_string(++n);
      store(f.db, s,
            lap.pit == Pit::NoTrace ? std::nullopt
                                    : std::optional<Blob>(pit_blob(lap.pit == Pit::In ? 1 : 0)));
    }
    const SessionStints out = f.stints();
    EXPECT_EQ(shape(out), c.shape) << c.why;
    EXPECT_FALSE(out.traceLimited) << c.why;
    // Runs on across the stints, so it also requires that no lap is lost or moved when the laps
    // are grouped.
    std::size_t k = 0;
    for (const Stint& stint : out.stints)
      for (const StintLap& lap : stint.laps) {
        const Pit pit = c.laps[k++].pit;
        EXPECT_EQ(lap.inPit, pit == Pit::In    ? PitLaneStatus::Yes
                             : pit == Pit::Out ? PitLaneStatus::No
                                               : PitLaneStatus::Unknown)
            << c.why;
      }
  }
}

// No lap here has a trace, so neither pit nor outLap can apply and the remaining reasons show. The
// numbers 1 to 7 continue, which keeps all laps in one stint.
TEST(SessionStints, LapExclusionsAfterThePitLane) {
  Fixture f;
  LapSummary invalid = summary(1);
  invalid.valid = false;
  // Stays valid = true: a reason alone is enough to exclude the lap as invalid.
  LapSummary reason = summary(2);
  reason.invalidReason = "cut";
  LapSummary estimated = summary(3);
  estimated.estimated = true;
  // One millisecond over the limit; lap 6 with exactly 3,600,000 ms still counts and is the one
  // eligible lap.
  LapSummary over_an_hour = summary(4, 3'600'001);
  LapSummary no_time = summary(5, 0);
  LapSummary an_hour = summary(6, 3'600'000);
  LapSummary not_finite = summary(7, std::nan(""));
  for (const auto& s : {invalid, reason, estimated, over_an_hour, no_time, an_hour, not_finite})
    store(f.db, s);
  const SessionStints out = f.stints();
  EXPECT_EQ(shape(out), "start(invalid,invalid,estimated,time,time,-,time)");
  const auto& laps = out.stints[0].laps;
  EXPECT_EQ(laps[3].timeMs, 3'600'001) << "kept, though not counted";
  EXPECT_EQ(laps[4].timeMs, std::nullopt);
  EXPECT_EQ(laps[6].timeMs, std::nullopt);
  EXPECT_EQ(out.stints[0].eligibleLaps, 1u);
}

// The median of the first three times is 101,000, and 150,000 lies too far from it: the average is
// (100,000 + 101,000) / 2 = 100,500, though the lap stays eligible. The two times left are too few
// for a consistency figure.
TEST(SessionStints, PaceOverTheTimesNearTheMedian) {
  Fixture f;
  store(f.db, summary(1, 100'000));
  store(f.db, summary(2, 101'000));
  store(f.db, summary(3, 150'000));
  const Stint stint = f.stints().stints.at(0);
  EXPECT_EQ(stint.eligibleLaps, 3u);
  EXPECT_EQ(stint.bestLapMs, 100'000);
  EXPECT_EQ(stint.averageMs, 100'500);
  EXPECT_EQ(stint.consistencyMs, std::nullopt);
  EXPECT_EQ(stint.pitKnownLaps, 0u);

  store(f.db, summary(4, 102'000));
  store(f.db, summary(5, 101'000));
  const Stint more = f.stints().stints.at(0);
  ASSERT_TRUE(more.consistencyMs);
  // The mean is 101,000 and the squared deviations sum to 2,000,000. Divided by all four times,
  // not three, that is 500,000, whose root is 707.107.
  EXPECT_NEAR(*more.consistencyMs, 707.10678, 1e-4) << "100, 101, 102, 101 thousand";
}

// Fuel counts for excluded laps too: 2.5 + 3 = 5.5 over two laps. A negative figure is dropped
// rather than subtracted.
TEST(SessionStints, FuelOfEveryLapWithAFigure) {
  Fixture f;
  LapSummary first = summary(1);
  first.fuelUsed = 2.5;
  LapSummary negative = summary(2);
  negative.fuelUsed = -1;
  LapSummary excluded = summary(3);
  excluded.fuelUsed = 3;
  excluded.valid = false;
  for (const auto& s : {first, negative, excluded}) store(f.db, s);
  // Number 4 is missing, so this lap opens a second stint; its fuel total must be empty, not 0.
  store(f.db, summary(5));  // a stint without fuel figures
  const SessionStints out = f.stints();
  ASSERT_EQ(out.stints.size(), 2u);
  EXPECT_EQ(out.fuelUnit, "kg");
  EXPECT_EQ(out.stints[0].laps[1].fuelUsed, std::nullopt);
  EXPECT_EQ(out.stints[0].fuelLaps, 2u);
  EXPECT_EQ(out.stints[0].fuelUsed, 5.5);
  EXPECT_EQ(out.stints[1].fuelLaps, 0u);
  EXPECT_EQ(out.stints[1].fuelUsed, std::nullopt);
}

TEST(SessionStints, TakesTheFirst500Laps) {
  for (int count : {500, 501}) {
    Fixture f;
    // One transaction for all rows, so that SQLite does not commit each insert separately.
    ASSERT_TRUE(f.db.execute_batch("BEGIN"));
    for (int i = 1; i <= count; ++i) store(f.db, summary(i));
    ASSERT_TRUE(f.db.execute_batch("COMMIT"));
    const SessionStints out = f.stints();
    ASSERT_EQ(out.stints.size(), 1u);
    EXPECT_EQ(out.stints[0].laps.size(), 500u) << count;
    EXPECT_EQ(out.stints[0].laps.back().number, 500) << count;
    // Exactly 500 laps are complete; the flag needs a 501st lap that was left out.
    EXPECT_EQ(out.truncated, count == 501) << count;
  }
}

TEST(SessionStints, AnOversizedTraceIsNotReadButLaterOnesAre) {
  Fixture f;
  // One byte over 256 KiB (262,144). Lap 3 sits exactly at the limit: its content does not decode,
  // which leaves its status Unknown without failing the session.
  store(f.db, summary(1), Blob(262'145, 0x1f));
  store(f.db, summary(2), pit_blob(0));
  store(f.db, summary(3), Blob(262'144, 0x1f));  // read, and does not decode
  const SessionStints out = f.stints();
  EXPECT_TRUE(out.traceLimited);
  const auto& laps = out.stints.at(0).laps;
  EXPECT_EQ(laps[0].inPit, PitLaneStatus::Unknown);
  EXPECT_EQ(laps[1].inPit, PitLaneStatus::No);
  EXPECT_EQ(laps[2].inPit, PitLaneStatus::Unknown);
  EXPECT_EQ(out.stints[0].pitKnownLaps, 1u);
}

TEST(SessionStints, TheByteBudgetHoldsExactly8MiB) {
  Fixture f;
  ASSERT_TRUE(f.db.execute_batch("BEGIN"));
  // 32 x 262,144 = 8,388,608 bytes. Traces that do not decode still use up the budget, so even the
  // small trace of lap 33 is not read.
  for (int i = 1; i <= 32; ++i) store(f.db, summary(i), Blob(262'144, 0x1f));
  ASSERT_TRUE(f.db.execute_batch("COMMIT"));
  EXPECT_FALSE(f.stints().traceLimited) << "32 x 256 KiB is the budget itself";
  store(f.db, summary(33), pit_blob(0));
  const SessionStints out = f.stints();
  EXPECT_TRUE(out.traceLimited);
  EXPECT_EQ(out.stints.at(0).laps.back().inPit, PitLaneStatus::Unknown);
}

// Each trace holds 72,000 x (56 + 1) = 4,104,000 values with its times. Both are still admitted;
// the spent budget shows at the next lap that has a trace.
TEST(SessionStints, AfterTheValueBudgetALapWithoutTraceIsNotLimited) {
  Fixture f;
  // Two traces of 72,000 points and 56 constant channels: 8,208,000 values decoded.
  analysis::LapTrace big;
  big.time.assign(72'000, 0.0f);
  for (int c = 0; c < 56; ++c) big.channels.push_back({"c" + std::to_string(c), big.time});
  const Blob blob = analysis::encode_lap_trace(big);
  // A larger blob would hit the size limit instead and set traceLimited for another reason.
  ASSERT_LE(blob.size(), 262'144u);
  store(f.db, summary(1), blob);
  store(f.db, summary(2), blob);
  store(f.db, summary(3));
  EXPECT_FALSE(f.stints().traceLimited) << "a lap without a stored trace reads nothing";
  store(f.db, summary(4), pit_blob(0));
  const SessionStints out = f.stints();
  EXPECT_TRUE(out.traceLimited);
  EXPECT_EQ(out.stints.at(0).laps.back().inPit, PitLaneStatus::Unknown);
}

TEST(SessionStints, UnknownSessionAndUnreadableSummary) {
  Fixture f;
  for (const char* id : {"nobody", ""}) {
    auto out = compute_session_stints(f.db, id);
    ASSERT_FALSE(out) << id;
    EXPECT_EQ(db::sql_error_text(out.error()), "Query returned no rows") << id;
  }
  store(f.db, summary(1));
  // The row's own columns are fine, but its summary lacks required fields. One such lap fails the
  // whole session instead of being skipped.
  insert_lap(f.db, "S", "bad", 2, 1, true, R"({"number":2,"timeMs":1.0})");
  auto out = compute_session_stints(f.db, "S");
  ASSERT_FALSE(out);
  const auto reader = session::records::deserialize_lap_summary(R"({"number":2,"timeMs":1.0})");
  ASSERT_FALSE(reader);
  EXPECT_EQ(out.error().message, lap_data_error(reader.error()).message);
  // rfind from position 0 can match at the start alone, so this is a prefix test; the rest of the
  // message is the reader's.
  EXPECT_EQ(
      out.error().message.rfind("Conversion error from type Text at index: 1, missing field", 0),
      0u)
      << out.error().message;
}

// Pins the exact text: keys in alphabetical order, whole times with ".0", and null for what is
// unknown. Lap 2 shows this with its time of 0, which becomes null, and its missing trace, which
// makes inPit null rather than false.
TEST(SessionStints, AnswerValue) {
  Fixture f;
  LapSummary fuelled = summary(1, 100'000);
  fuelled.fuelUsed = 2.5;
  store(f.db, fuelled, pit_blob(0));
  store(f.db, summary(2, 0));
  EXPECT_EQ(
      json::dump(session_stints_value(f.stints())),
      R"({"fuelUnit":"kg","stints":[{"averageMs":null,"bestLapMs":100000.0,"boundary":"start",)"
      R"("consistencyMs":null,"eligibleLaps":1,"fuelLaps":1,"fuelUsed":2.5,"laps":[)"
      R"({"excluded":null,"fuelUsed":2.5,"inPit":false,"lapId":"L1","number":1,"timeMs":100000.0},)"
      R"({"excluded":"time","fuelUsed":null,"inPit":null,"lapId":"L2","number":2,"timeMs":null}],)"
      R"("pitKnownLaps":1}],"traceLimited":false,"truncated":false})");
  SessionStints none;
  EXPECT_EQ(json::dump(session_stints_value(none)),
            R"({"fuelUnit":null,"stints":[],"traceLimited":false,"truncated":false})");
}

}  // namespace
}  // namespace varnell_core::storage::stints

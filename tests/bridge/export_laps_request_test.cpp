/*
 * Runs the export_laps request end to end: laps are stored in a temporary database, the request
 * goes through bridge_call, and the answered file name and content are checked. A CSV export holds
 * the selected laps that have a trace, while a MoTeC export holds a single lap as base64. Since
 * numbered_trace sets a lap's speed to its number, the exported speeds show which lap was read.
 * The last test calls export_context_of directly to pin how the game label is chosen.
 */
#include "bridge/export_laps_request.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/lap_analysis.h"
#include "bridge/bridge.h"
#include "codec/base64.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"
#include "support/ld_bytes.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;

constexpr const char* kLago = "Autodrome Lago Maggiore - GP";

// A trace of `points` points 50 ms apart whose speed is the lap number in m/s, with a gear
// channel unless `gearless`.
analysis::LapTrace numbered_trace(int points, int number, bool gearless = false) {
  analysis::LapTrace trace;
  // Speed must stay at index 0 and gear at index 1, because the loop below fills the channels by
  // position.
  trace.channels = {{"vehicle.speed", {}}};
  if (!gearless) trace.channels.push_back({"transmission.gear", {}});
  for (int i = 0; i < points; ++i) {
    // Milliseconds here, seconds in the CSV: the second point, at 50, is written as 0.05.
    trace.time.push_back(static_cast<float>(i * 50));
    // The export converts to km/h, so lap 3 reads 3 * 3.6 = 10.8 and lap 5 reads 18.
    trace.channels[0].values.push_back(static_cast<float>(number));
    if (!gearless) trace.channels[1].values.push_back(3);
  }
  return trace;
}

// Throws when the store fails, so a test cannot go on with a lap missing from its data.
void store_lap_row(sdb::Connection& db, const std::string& session, const std::string& id,
                   int number, double time_ms, std::optional<analysis::LapTrace> trace) {
  auto lap = clean_lap(id, number, time_ms);
  // The flag and the stored detail both come from the same optional, so they agree.
  lap.hasTrace = trace.has_value();
  std::optional<storage::laps::LapDetail> detail;
  // Moved rather than copied: a trace from largest_trace holds about 21 MB of floats.
  if (trace) detail = std::pair{std::move(*trace), analysis::LapAnalysis{}};
  if (!storage::laps::store_lap(db, session, lap, 1, std::nullopt, detail))
    throw std::runtime_error("store_lap");
}

// "s1": a GT7 session at Lago Maggiore; laps 1 (trace), 2 (none), 3 (trace), 5 (a trace
// without the gear). "bare": laps without traces. "gr3": a session whose context names no
// game, category "Gr.3". "gt7-gr3": a GT7 session whose category is "Gr.3".
class ExportLaps : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  // Runs before each ExportLaps test on a new directory, so a test may add or damage rows without
  // touching the others. The connection ends with this function; requests are given just the
  // directory.
  void SetUp() override {
    auto db = open_db(dir.path());
    rankable_session(db, "s1", kLago);
    store_lap_row(db, "s1", "one", 1, 1'000, numbered_trace(2, 1));
    store_lap_row(db, "s1", "two", 2, 1'000, std::nullopt);
    store_lap_row(db, "s1", "three", 3, 95'000.25, numbered_trace(2, 3));
    // One point and no gear, so its whole CSV output is the row "5,0,18," with an empty last cell.
    store_lap_row(db, "s1", "five", 5, 1'000, numbered_trace(1, 5, true));
    rankable_session(db, "bare", kLago);
    store_lap_row(db, "bare", "b1", 1, 1'000, std::nullopt);
    ASSERT_TRUE(sdb::start_session(db, "gr3", 0, "Car", "Gr.3", "Spa", sdb::kSourceImported));
    store_lap_row(db, "gr3", "g1", 1, 1'000, numbered_trace(2, 1));
    rankable_session(db, "gt7-gr3", "Spa");
    // Gives the session both a game and a category, so the label test can tell which one wins.
    varnell_test::db::exec(db, "UPDATE sessions SET category='Gr.3' WHERE id='gt7-gr3'");
    store_lap_row(db, "gt7-gr3", "h1", 1, 1'000, numbered_trace(2, 1));
  }
  BridgeOutcome ask(const json::Value& params) {
    return bridge_call("export_laps", params, dir.path(), CommandSink{});
  }
};

// The largest trace a lap may hold: an hour at 20 Hz, 73 channels, each constant (a small
// blob that decodes to 5,328,000 values).
analysis::LapTrace largest_trace() {
  analysis::LapTrace trace;
  for (int c = 0; c < 73; ++c)
    trace.channels.push_back({"c" + std::to_string(c), std::vector<float>(72'000, 1.0f)});
  // 72,000 points 50 ms apart make 3,600 s. With the time axis there are 74 series, and 74 *
  // 72,000 = 5,328,000 values. The largest time, 3,599,950, is still exact in a float.
  for (int i = 0; i < 72'000; ++i) trace.time.push_back(static_cast<float>(i * 50));
  return trace;
}

// The fault this pins: laps of huge (imported) traces made a whole-session export decode and
// write gigabytes, up to an allocation failure. Six such laps fit the request's budget of
// decoded values, seven do not, and are refused before any is decoded; one of them alone
// still exports.
TEST(ExportLapsBudget, LapsOfHugeTracesPastTheBudgetAreRefused) {
  varnell_test::TempDir dir;
  {
    // Scoped so that this connection is gone before the request works on the same directory.
    auto db = open_db(dir.path());
    rankable_session(db, "big", kLago);
    // Seven laps come to 37,296,000 values and six to 31,968,000, so the budget has to lie between
    // the two for this test to pass.
    for (int n = 1; n <= 7; ++n)
      store_lap_row(db, "big", "L" + std::to_string(n), n, 3'600'000, largest_trace());
  }
  const auto ask = [&](const json::Value& params) {
    return bridge_call("export_laps", params, dir.path(), CommandSink{});
  };
  const auto whole = ask({{"sessionId", "big"}, {"format", "csv"}});
  ASSERT_EQ(whole.kind, Kind::Error);
  EXPECT_EQ(whole.error, "export too large: choose fewer laps");
  // The budget counts the selected laps, not the session: L4 alone exports although the whole
  // session was just refused.
  const auto one = ask({{"sessionId", "big"}, {"format", "csv"}, {"lapId", "L4"}});
  ASSERT_EQ(one.kind, Kind::Value) << one.error;
  EXPECT_EQ(one.value["name"], "Varnell GT7 Autodrome Lago Maggiore - GP lap 4.csv");
  {
    auto db = open_db(dir.path());
    // Leaves six laps, which pins the lower side of the limit as the refusal above pins the upper.
    varnell_test::db::exec(db, "DELETE FROM stored_laps WHERE lap_id='L7'");
  }
  EXPECT_EQ(ask({{"sessionId", "big"}, {"format", "csv"}}).kind, Kind::Value) << "six laps fit";
}

TEST_F(ExportLaps, WholeSessionCsvHasEveryLapWithATrace) {
  const auto answer = ask({{"sessionId", "s1"}, {"format", "csv"}});
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  // Comparing the dumped JSON also proves that the answer has no keys besides name and content.
  // Lap 2 has no trace and is left out without an error.
  EXPECT_EQ(
      json::dump(answer.value),
      json::dump(json::Value{{"name", "Varnell GT7 Autodrome Lago Maggiore - GP laps.csv"},
                             {"content",
                              "# Varnell lap export,GT7,Mazda RX-7,Autodrome Lago Maggiore - GP\n"
                              "Lap,Time (s),Ground Speed (km/h),Gear\n"
                              "1,0,3.6,3\n1,0.05,3.6,3\n"
                              "3,0,10.8,3\n3,0.05,10.8,3\n"
                              "5,0,18,\n"}}));
}

// The channel a later lap brings gives the rows written before it their empty cells, as the
// text of every channel added first: each trace is read once.
TEST_F(ExportLaps, ALaterLapsChannelWidensTheEarlierRows) {
  {
    auto db = open_db(dir.path());
    rankable_session(db, "late", kLago);
    // The reverse of "s1": here the first lap lacks the gear and the second brings it, so the
    // column is unknown when the first rows are read.
    store_lap_row(db, "late", "l1", 1, 1'000, numbered_trace(2, 1, true));
    store_lap_row(db, "late", "l2", 2, 1'000, numbered_trace(1, 2));
  }
  const auto answer = ask({{"sessionId", "late"}, {"format", "csv"}});
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  EXPECT_EQ(answer.value["content"].get<std::string>(),
            "# Varnell lap export,GT7,Mazda RX-7,Autodrome Lago Maggiore - GP\n"
            "Lap,Time (s),Ground Speed (km/h),Gear\n"
            "1,0,3.6,\n1,0.05,3.6,\n"
            "2,0,7.2,3\n");
}

TEST_F(ExportLaps, LapSelection) {
  struct Case {
    json::Value params;
    const char* name;  // nullptr: refused
    const char* lines;
    const char* why;
  };
  const char* lap3 = "3,0,10.8,3\n3,0.05,10.8,3\n";
  const char* all = "1,0,3.6,3\n1,0.05,3.6,3\n3,0,10.8,3\n3,0.05,10.8,3\n5,0,18,\n";
  const char* lap3_name = "Varnell GT7 Autodrome Lago Maggiore - GP lap 3.csv";
  const char* laps_name = "Varnell GT7 Autodrome Lago Maggiore - GP laps.csv";
  // The stored time of lap 3 is 95,000.25, so 95,000.65 is close enough and 95,000.85 is not. A
  // lap value that is no signed 64-bit integer counts as absent and the whole session is exported,
  // whereas an integer that matches no lap is refused. 4294967299 is 2^32 + 3 and must not be cut
  // down to lap 3. When lapId is present it decides, even if lap names another one.
  const Case cases[] = {
      {{{"sessionId", "s1"}, {"lap", 3}, {"timeMs", 95'000.65}}, lap3_name, lap3, "0.4 away"},
      {{{"sessionId", "s1"}, {"lap", 3}, {"timeMs", 94'999.85}}, lap3_name, lap3, "0.4 below"},
      {{{"sessionId", "s1"}, {"lap", 3}, {"timeMs", 95'000.85}}, nullptr, "", "0.6 away"},
      {{{"sessionId", "s1"}, {"lap", 3}}, lap3_name, lap3, "no time: the number alone"},
      {{{"sessionId", "s1"}, {"lap", 3}, {"timeMs", "95000.25"}},
       lap3_name,
       lap3,
       "a time that is no number is absent"},
      {{{"sessionId", "s1"}, {"lap", 1}, {"lapId", "three"}}, lap3_name, lap3, "lapId over lap"},
      {{{"sessionId", "s1"}, {"lap", 3}, {"lapId", "nine"}}, nullptr, "", "an unknown lapId"},
      {{{"sessionId", "s1"}, {"lapId", ""}}, nullptr, "", "an empty lapId is a selector"},
      {{{"sessionId", "s1"}, {"lap", 3.0}}, laps_name, all, "3.0 is no integer"},
      {{{"sessionId", "s1"}, {"lap", "3"}}, laps_name, all, "nor is a string"},
      {{{"sessionId", "s1"}, {"lap", 4294967299}}, nullptr, "", "no lap 2^32 + 3"},
      {{{"sessionId", "s1"}, {"lap", 18446744073709551615u}},
       laps_name,
       all,
       "beyond the signed 64-bit range: absent"},
      {{{"sessionId", "s1"}, {"lap", 2}}, nullptr, "", "lap 2 has no trace"},
      {{{"sessionId", "s1"}, {"format", "MOTEC"}}, laps_name, all, "only motec is MoTeC"},
      {{{"sessionId", "s1"}, {"format", 7}}, laps_name, all, "a format of another type"},
  };
  for (const Case& c : cases) {
    const auto answer = ask(c.params);
    if (c.name == nullptr) {
      EXPECT_EQ(answer.kind, Kind::Error) << c.why;
      // One text serves an unknown lap, a time too far off and a lap without a trace.
      EXPECT_EQ(answer.error, "this lap has no detailed data") << c.why;
      continue;
    }
    ASSERT_EQ(answer.kind, Kind::Value) << c.why << ": " << answer.error;
    EXPECT_EQ(answer.value["name"], c.name) << c.why;
    const std::string content = answer.value["content"];
    // Skips the context line and the column names, leaving the data rows; 5 is the length of
    // "Gear\n". This relies on Gear being the last column, which holds for the laps selected here.
    EXPECT_EQ(content.substr(content.find("Gear\n") + 5), c.lines) << c.why;
  }
}

TEST_F(ExportLaps, MotecWritesTheFirstExportedLapUnderTheOneLapName) {
  struct Case {
    json::Value params;
    const char* name;
    float speed_kmh;
  };
  // With no lap given, laps 1, 3 and 5 all qualify, and the file holds lap 1 under its single-lap
  // name.
  const Case cases[] = {
      {{{"sessionId", "s1"}, {"format", "motec"}},
       "Varnell GT7 Autodrome Lago Maggiore - GP lap 1.ld",
       1 * 3.6f},
      {{{"sessionId", "s1"}, {"format", "motec"}, {"lap", 5}},
       "Varnell GT7 Autodrome Lago Maggiore - GP lap 5.ld",
       5 * 3.6f},
  };
  for (const Case& c : cases) {
    const auto answer = ask(c.params);
    ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
    // Just name and base64; a MoTeC answer carries no content key.
    EXPECT_EQ(answer.value.size(), 2u);
    EXPECT_EQ(answer.value["name"], c.name);
    const auto bytes = codec::base64_decode(answer.value["base64"].get<std::string>());
    // Fatal on a failed decode, because the checks below dereference bytes.
    ASSERT_TRUE(bytes);
    EXPECT_EQ(varnell_test::ld::text(*bytes, 222, 64), "Mazda RX-7");
    const std::uint32_t channels = varnell_test::ld::u32(*bytes, 86);
    const std::uint32_t n = varnell_test::ld::u32(*bytes, 4'276 + 12);
    // The count follows the lap time, not the trace: 1 s gives 20 samples although lap 1 has two
    // points and lap 5 has one.
    EXPECT_EQ(n, 20u) << "laps 1 and 5 take 1 s";
    // Each channel takes a 124-byte record and n values of 4 bytes. Two channels would give 4,276
    // + 248 + 160 = 4,684 bytes.
    EXPECT_EQ(bytes->size(), 4'276 + 124 * channels + 4 * n * channels);
    // The first value after the channel records is the speed, already in km/h: 3.6 for lap 1, 18
    // for lap 5.
    EXPECT_EQ(varnell_test::ld::f32(*bytes, 4'276 + 124 * channels), c.speed_kmh);
  }
}

TEST_F(ExportLaps, LabelsOfTheFileName) {
  struct Case {
    const char* session;
    const char* name;
    const char* first_line;
  };
  // The dot of "Gr.3" becomes an underscore in the file name but stays in the CSV's first line.
  // Without a format the answer is CSV.
  const Case cases[] = {
      {"gr3", "Varnell Gr_3 Spa laps.csv", "# Varnell lap export,Gr.3,Car,Spa"},
      {"gt7-gr3", "Varnell GT7 Spa laps.csv", "# Varnell lap export,GT7,Mazda RX-7,Spa"},
  };
  for (const Case& c : cases) {
    const auto answer = ask({{"sessionId", c.session}});
    ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
    EXPECT_EQ(answer.value["name"], c.name);
    EXPECT_TRUE(
        answer.value["content"].get<std::string>().starts_with(std::string(c.first_line) + "\n"))
        << answer.value["content"];
  }
}

TEST_F(ExportLaps, Refusals) {
  struct Case {
    json::Value params;
    const char* error;
  };
  // A missing sessionId or one of another type is treated like an unknown session. "bare" does
  // exist, so its refusals concern the laps instead.
  const Case cases[] = {
      {{{"sessionId", "nope"}}, "session not found"},
      {json::Value::object(), "session not found"},
      {{{"sessionId", 5}}, "session not found"},
      {{{"sessionId", "bare"}}, "this lap has no detailed data"},
      {{{"sessionId", "bare"}, {"format", "motec"}}, "this lap has no detailed data"},
      {{{"sessionId", "bare"}, {"lap", 1}}, "this lap has no detailed data"},
  };
  for (const Case& c : cases) {
    const auto answer = ask(c.params);
    EXPECT_EQ(answer.kind, Kind::Error) << json::dump(c.params);
    EXPECT_EQ(answer.error, c.error) << json::dump(c.params);
  }
}

TEST_F(ExportLaps, StorageFailuresAnswerTheirText) {
  auto db = varnell_test::db::raw_open(dir / "gt7.db");
  // A lone brace is broken JSON. Laps 3 and 5 are intact, yet the one unreadable row fails the
  // whole export.
  varnell_test::db::exec(db, "UPDATE stored_laps SET data='{' WHERE lap_id='one'");
  const auto answer = ask({{"sessionId", "s1"}});
  ASSERT_EQ(answer.kind, Kind::Error);
  EXPECT_TRUE(answer.error.starts_with("Conversion error from type Text at index: 0, "))
      << answer.error;
}

TEST(ExportLapsContext, TheGameBeforeTheCategory) {
  // An unset category falls back to GT7, while an empty one is kept as it is.
  sdb::StoredSession session;
  session.carName = "Car";
  session.trackName = "Track";
  session.startedMs = 42;
  session.driver = "Ana";
  EXPECT_EQ(export_context_of(session).game, "GT7") << "no game, no category";
  session.category = "";
  EXPECT_EQ(export_context_of(session).game, "") << "an empty category is still the category";
  session.category = "Gr.3";
  EXPECT_EQ(export_context_of(session).game, "Gr.3");
  // The category is still "Gr.3" at this point, so the label below shows that the game takes
  // precedence.
  session.context.gameId = model::GameId::AcEvo;
  const auto context = export_context_of(session);
  EXPECT_EQ(context.game, "AC EVO");
  EXPECT_EQ(context.driver, "Ana");
  EXPECT_EQ(context.started_ms, 42);
  EXPECT_EQ(context.car_name, "Car");
  EXPECT_EQ(context.track_name, "Track");
}

}  // namespace
}  // namespace varnell_core::bridge

/*
 * Exercises storing laps and reading them back: summaries, samples, traces and analyses, each test
 * in its own temporary database. Storing a lap again updates its row, and the ranking outbox entry
 * belongs to the same unit of work as the lap. On the read side the tests fix which lap a
 * selection finds, and when a thin stored trace or a doubtful analysis gives way to one rebuilt
 * from the samples. One test shows the SQLite locking rule that a read followed by a write depends
 * on.
 */
#include "storage/laps/stored_laps.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_lap_reads.h"
#include "storage/ranking/ranking_consents.h"
#include "util/clock.h"

namespace model = varnell_core::model;

namespace {

using namespace varnell_core::storage;
using namespace varnell_test::laps;
using varnell_test::TempDir;
using varnell_test::db::one;
using varnell_test::db::rows;

// The id uses the shortest decimal text that gives the time back, without a trailing ".0" and
// without an exponent, so 1e21 is written out in 22 digits.
TEST(LegacyLapId, ShortestFixedTime) {
  EXPECT_EQ(laps::legacy_lap_id(3, 812), "legacy:3:812");
  EXPECT_EQ(laps::legacy_lap_id(3, 812.5), "legacy:3:812.5");
  EXPECT_EQ(laps::legacy_lap_id(-1, 0.1), "legacy:-1:0.1");
  EXPECT_EQ(laps::legacy_lap_id(7, 1e21), "legacy:7:1000000000000000000000");
}

TEST(StoreLap, LapWithoutIdIsFoundAgainByNumberAndExactTime) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  // The second 812.0 produces the same id as the first and lands on its row, so three calls leave
  // two rows. 812.5 is a different time and therefore a different lap.
  for (double time : {812.0, 812.0, 812.5})
    ASSERT_TRUE(
        laps::store_lap(db, "s1", clean_lap("", 3, time), 1000, std::nullopt, std::nullopt));
  EXPECT_EQ(rows(db, "SELECT lap_id,lap,time_ms FROM stored_laps ORDER BY rowid"),
            (std::vector<std::string>{"legacy:3:812|3|812.0", "legacy:3:812.5|3|812.5"}));
  // The selection is lap number, time and lap id, in that order.
  auto lap = laps::read_lap_blobs(db, "s1", {3, 812.0, std::nullopt});
  ASSERT_TRUE(lap && *lap);
  EXPECT_EQ((*lap)->summary.lapId, "legacy:3:812");
}

TEST(StoreLap, StoredAgainUnderANewNumberMovesTheLapColumn) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("L", 2, 90'000), 1000, std::nullopt,
                              std::pair{trace_of(2000), varnell_core::analysis::LapAnalysis{}}));
  // Stored again without a trace or analysis. The earlier ones must survive, which the IS NOT NULL
  // below checks.
  ASSERT_TRUE(
      laps::store_lap(db, "s1", clean_lap("L", 4, 90'000), 1000, std::nullopt, std::nullopt));
  // The number has to change both in the lap column and in the JSON, or selecting by number would
  // miss the lap. The analysis was passed in without an id and carries "L" because store_lap fills
  // it in.
  EXPECT_EQ(one(db,
                "SELECT lap,json_extract(data,'$.number'),trace IS NOT NULL,"
                "json_extract(analysis,'$.lapId') FROM stored_laps"),
            "4|4|1|L");
  auto by_number = laps::read_lap_blobs(db, "s1", {4, std::nullopt, std::nullopt});
  ASSERT_TRUE(by_number && *by_number);
  EXPECT_EQ((*by_number)->summary.number, 4);
}

TEST(StoreLap, AFailingOutboxInsertLeavesNothingOfTheLap) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 3, true, false));
  // A recognisable old value: if it is still 5 after the failure, the update of the session's
  // activity was undone as well.
  varnell_test::db::exec(db, "UPDATE sessions SET last_activity_ms=5");
  // Makes the outbox insert fail inside SQLite, with the lap's other writes part of the same
  // store.
  varnell_test::db::exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON lap_rank_outbox "
                         "BEGIN SELECT RAISE(ABORT,'outbox refused'); END");
  const auto samples = straight_samples(100);
  // The lap's time is one second ahead of the clock, so it lies after the moment the ranking
  // consent was written.
  auto stored =
      laps::store_lap(db, "s1", clean_lap("L", 1, 90'000), varnell_core::util::now_unix_ms() + 1000,
                      std::span<const model::LapSample>(samples),
                      std::pair{trace_of(100), varnell_core::analysis::LapAnalysis{}});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message, "outbox refused");
  EXPECT_EQ(one(db, "SELECT count(*) FROM stored_laps"), "0");
  EXPECT_EQ(one(db, "SELECT count(*) FROM lap_rank_outbox"), "0");
  EXPECT_EQ(one(db, "SELECT last_activity_ms FROM sessions"), "5");

  varnell_test::db::exec(db, "DROP TRIGGER refuse");
  // The same lap goes through once the trigger is gone, which shows that the trigger alone caused
  // the failure and that a retry is possible.
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("L", 1, 90'000),
                              varnell_core::util::now_unix_ms() + 1000,
                              std::span<const model::LapSample>(samples), std::nullopt));
  EXPECT_EQ(one(db, "SELECT count(*) FROM lap_rank_outbox"), "1");
  EXPECT_EQ(one(db, "SELECT samples IS NOT NULL,trace IS NULL FROM stored_laps"), "1|1");
}

// A deferred transaction that has read cannot write after another connection committed
// in between; one begun IMMEDIATE holds the write lock from its start.
TEST(Transactions, ImmediateKeepsAReadThenWriteFromFailingOnAnotherCommit) {
  TempDir dir;
  auto writer = open_db(dir.path());
  auto other = open_db(dir.path());
  rankable_session(writer, "s1");
  // A short wait, so that the blocked update further down fails after 50 ms instead of holding up
  // the test.
  ASSERT_TRUE(other.set_busy_timeout(50));
  {
    auto tx = sdb::Transaction::begin(writer);
    ASSERT_TRUE(tx);
    // A deferred transaction takes no lock at BEGIN; this read is what fixes its snapshot of the
    // database.
    EXPECT_EQ(one(writer, "SELECT count(*) FROM sessions"), "1");
    // Succeeds while the first connection is still reading, and makes that connection's snapshot
    // outdated.
    ASSERT_TRUE(other.execute("UPDATE sessions SET notes='edited'"));
    auto write = writer.execute("UPDATE sessions SET title='lap'");
    ASSERT_FALSE(write);
    // The mask drops SQLite's extended part of the code, so a busy error caused by an outdated
    // snapshot also compares equal to SQLITE_BUSY.
    EXPECT_EQ(write.error().code & 0xff, SQLITE_BUSY);
  }
  {
    // SQLite does not nest BEGIN, so this works only because the uncommitted transaction above
    // ended with its scope.
    auto tx = sdb::Transaction::begin_immediate(writer);
    ASSERT_TRUE(tx);
    EXPECT_EQ(one(writer, "SELECT count(*) FROM sessions"), "1");
    auto edit = other.execute("UPDATE sessions SET notes='late'");
    EXPECT_FALSE(edit);  // waits for the writer instead of slipping in between
    EXPECT_TRUE(writer.execute("UPDATE sessions SET title='lap'"));
    EXPECT_TRUE(tx->commit());
  }
  EXPECT_TRUE(other.execute("UPDATE sessions SET notes='after'"));
  // The title was written under the lock and "late" never got in; "after" could be written once
  // the commit had released the lock.
  EXPECT_EQ(one(writer, "SELECT title,notes FROM sessions"), "lap|after");
}

TEST(ReadLapBlobs, ChoosesByIdElseNearTimeElseShortest) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  ASSERT_TRUE(
      laps::store_lap(db, "s1", clean_lap("slow", 5, 80'000), 1, std::nullopt, std::nullopt));
  ASSERT_TRUE(
      laps::store_lap(db, "s1", clean_lap("fast", 5, 79'000), 1, std::nullopt, std::nullopt));
  struct Case {
    int number;
    std::optional<double> time_ms;
    const char* lap_id;    // nullptr: none
    const char* expected;  // nullptr: no lap
  };
  // A time 0.3 ms off still finds "slow", while 1 ms off counts as no match and falls back to the
  // shortest lap with that number. An id overrides a wrong number, as with 9 and "slow", but an
  // unknown id finds nothing and does not fall back to number or time.
  const Case cases[] = {
      {5, 80'000.3, nullptr, "slow"},     {5, 80'001, nullptr, "fast"},
      {5, std::nullopt, nullptr, "fast"}, {9, 80'000, "slow", "slow"},
      {5, 80'000, "missing", nullptr},    {6, std::nullopt, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    laps::LapSelection selection{c.number, c.time_ms, std::nullopt};
    if (c.lap_id) selection.lap_id = c.lap_id;
    auto lap = laps::read_lap_blobs(db, "s1", selection);
    ASSERT_TRUE(lap);
    ASSERT_EQ(lap->has_value(), c.expected != nullptr) << c.number;
    if (c.expected) {
      EXPECT_EQ((*lap)->summary.lapId, c.expected);
    }
  }
}

TEST(LoadLapTrace, StoredTraceAgainstTheOneRebuiltFromSamples) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  const auto dense_samples = straight_samples(5398);  // 90 s at 60 Hz: 1,800 rebuilt points
  const auto short_samples = straight_samples(448);   // 7.5 s: 150 rebuilt points
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("dense", 1, 90'000), 1,
                              std::span<const model::LapSample>(dense_samples),
                              std::pair{trace_of(100), varnell_core::analysis::LapAnalysis{}}));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("short", 2, 90'000), 1,
                              std::span<const model::LapSample>(short_samples),
                              std::pair{trace_of(100), varnell_core::analysis::LapAnalysis{}}));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("none", 3, 90'000), 1,
                              std::span<const model::LapSample>(short_samples), std::nullopt));
  // The temporary vector lives until the end of the whole statement, so the span is valid during
  // the call. Keeping such a span in a variable would leave it dangling.
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("few", 4, 90'000), 1,
                              std::span<const model::LapSample>(straight_samples(19)),
                              std::nullopt));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("kept", 5, 90'000), 1,
                              std::span<const model::LapSample>(dense_samples),
                              std::pair{trace_of(450), varnell_core::analysis::LapAnalysis{}}));
  auto points = [&](const char* id) -> std::optional<std::size_t> {
    // The number 0 belongs to none of the laps, so the lookup rests on the id alone.
    auto trace = laps::load_lap_trace(db, "s1", {0, std::nullopt, std::string(id)});
    EXPECT_TRUE(trace);
    if (!*trace) return std::nullopt;
    return (*trace)->time.size();
  };
  // The stored trace has only 100 points against 1,800 rebuilt ones, so the rebuilt trace is used.
  EXPECT_EQ(points("dense"), 1800u);
  // Here the rebuilt trace has 150 points, too small a gain over 100 to replace the stored one.
  EXPECT_EQ(points("short"), 100u);
  // Without a stored trace the samples are used whatever the gain, but the 19 samples of "few" are
  // not enough to build one.
  EXPECT_EQ(points("none"), 150u);
  EXPECT_EQ(points("few"), std::nullopt);
  EXPECT_EQ(points("kept"), 450u);  // exactly the threshold: the stored trace stands
  EXPECT_EQ(points("missing"), std::nullopt);
}

TEST(LoadLapAnalyses, RefreshRules) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  varnell_core::analysis::LapAnalysis stored;
  stored.timeMs = 90'000;
  stored.lengthM = 5'000;
  stored.splits = {1.0};  // a stored marker that analyse_lap would not write
  // Varies only the lap number and length; the splits marker stays, so finding it again proves
  // that the stored analysis was returned and not a new one.
  auto with = [&](int lap, double length) {
    auto a = stored;
    a.lap = lap;
    a.lengthM = length;
    return a;
  };
  const auto dense_samples = straight_samples(5400);
  // Dense stored trace: kept. No analysis: left out. Length below 1 m: recomputed.
  // Thin stored trace beaten by the samples: recomputed. Thin trace, no samples: kept.
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("dense", 1, 90'000), 1, std::nullopt,
                              std::pair{trace_of(500), with(1, 5'000)}));
  ASSERT_TRUE(
      laps::store_lap(db, "s1", clean_lap("bare", 2, 90'000), 1, std::nullopt, std::nullopt));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("short", 3, 90'000), 1, std::nullopt,
                              std::pair{trace_of(500), with(3, 0.5)}));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("thin", 4, 90'000), 1,
                              std::span<const model::LapSample>(dense_samples),
                              std::pair{trace_of(100), with(4, 5'000)}));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("alone", 5, 90'000), 1, std::nullopt,
                              std::pair{trace_of(100), with(5, 5'000)}));
  auto analyses = laps::load_lap_analyses(db, "s1");
  ASSERT_TRUE(analyses) << analyses.error().message;
  // Five laps are stored and four analyses come back, in storing order; "bare" has none.
  ASSERT_EQ(analyses->size(), 4u);
  const std::vector<std::string> ids = {"dense", "short", "thin", "alone"};
  const std::vector<bool> kept = {true, false, false, true};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ((*analyses)[i].lapId, ids[i]);
    EXPECT_EQ((*analyses)[i].splits == stored.splits, kept[i]) << ids[i];
  }
  // The last of the 5400 samples is at 5399 * 0.5 = 2699.5 m, clearly different from the stored
  // length of 5,000 m.
  EXPECT_NEAR((*analyses)[2].lengthM, 2699.5, 0.01);  // the recomputed one measures the samples

  // An analysis that does not read fails the list with the conversion error of column 1.
  varnell_test::db::exec(db, "UPDATE stored_laps SET analysis='{' WHERE lap_id='alone'");
  // One broken analysis is enough to fail the whole list, so the other three laps are not returned
  // either.
  auto bad = laps::load_lap_analyses(db, "s1");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message.starts_with("Conversion error from type Text at index: 1, "))
      << bad.error().message;
}

TEST(LoadLapSamples, AnswersTheStoredTimeWithTheSamplesOrNone) {
  TempDir dir;
  auto db = open_db(dir.path());
  rankable_session(db, "s1");
  const auto samples = straight_samples(30);
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("a", 1, 812.5), 1,
                              std::span<const model::LapSample>(samples), std::nullopt));
  ASSERT_TRUE(laps::store_lap(db, "s1", clean_lap("b", 2, 900), 1, std::nullopt, std::nullopt));
  auto a = laps::load_lap_samples(db, "s1", {1, std::nullopt, std::nullopt});
  ASSERT_TRUE(a && *a);
  EXPECT_EQ((*a)->time_ms, 812.5);
  ASSERT_EQ((*a)->samples.size(), samples.size());
  EXPECT_EQ((*a)->samples.back().dist, samples.back().dist);
  auto b = laps::load_lap_samples(db, "s1", {2, std::nullopt, std::nullopt});
  // The read itself succeeds and holds no value: a lap without samples is not an error.
  ASSERT_TRUE(b);
  EXPECT_FALSE(*b);
  // Samples that cannot be decoded are answered like missing ones, unlike an unreadable analysis,
  // which fails the call.
  varnell_test::db::exec(db, "UPDATE stored_laps SET samples=x'00' WHERE lap_id='a'");
  auto unreadable = laps::load_lap_samples(db, "s1", {1, std::nullopt, std::nullopt});
  ASSERT_TRUE(unreadable);
  EXPECT_FALSE(*unreadable);

  auto full = laps::load_session_laps_full(db, "s1");
  ASSERT_TRUE(full);
  ASSERT_EQ(full->size(), 2u);
  // Lap "a" still counts as having samples although its blob no longer decodes; only "b", stored
  // without any, has none.
  EXPECT_TRUE((*full)[0].samples);
  EXPECT_FALSE((*full)[1].samples);
  auto summaries = laps::load_lap_summaries(db, "s1");
  ASSERT_TRUE(summaries);
  EXPECT_EQ((*summaries)[1].lapId, "b");
}

}  // namespace

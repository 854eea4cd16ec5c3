/*
 * Checks the queue of laps waiting to be sent to a ranking, and the consents that control it.
 * feed_ranking_outbox looks at the session, the lap and the enabled consents, then adds, replaces
 * or removes the lap's row; read_ranking_outbox returns the rows for a driver and generation, and
 * the ack calls delete them by key. Consent writes reach into the queue as well, since they can
 * switch off other drivers and drop rows. The order matters: a consent must be enabled before a
 * lap's completion time for that lap to be queued.
 */
#include "storage/ranking/ranking_outbox.h"

#include <gtest/gtest.h>

#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/ranking/ranking_consents.h"

namespace {

using namespace varnell_core::storage;
using namespace varnell_test::laps;
using varnell_test::TempDir;
using varnell_test::db::exec;
using varnell_test::db::one;
using varnell_test::db::rows;

// The consent's enabled_since_ms moved to a known time.
void enable_since(sdb::Connection& db, std::int64_t driver, std::int64_t generation,
                  std::int64_t since) {
  // Writing the consent stamps it with the current time, so the known time has to be set
  // afterwards.
  ASSERT_TRUE(ranking::write_ranking_consent(db, driver, generation, true, false));
  exec(db, ("UPDATE lap_ranking_consents SET enabled_since_ms=" + std::to_string(since) +
            " WHERE driver_id=" + std::to_string(driver))
               .c_str());
}

// Gives a row as driver|generation|session|lap|created|time with a closing semicolon. An empty
// table gives an empty string, which tests use to say that nothing is queued.
std::string outbox(sdb::Connection& db) {
  std::string out;
  for (const auto& row : rows(db,
                              "SELECT driver_id,generation,source_session_id,lap_id,created_ms,"
                              "json_extract(payload,'$.timeMs') FROM lap_rank_outbox "
                              "ORDER BY driver_id,created_ms"))
    out += row + ";";
  return out;
}

class Outbox : public ::testing::Test {
 protected:
  TempDir dir;
  sdb::SessionDatabase db = open_db(dir.path());
  void SetUp() override {
    rankable_session(db, "s1");
    // Driver 7 has generation 3, enabled since 1000, so a lap completed at 2000 qualifies.
    enable_since(db, 7, 3, 1000);
  }
};

TEST_F(Outbox, AnEligibleLapIsQueuedWithItsRecord) {
  ASSERT_TRUE(ranking::feed_ranking_outbox(db, "s1", clean_lap("L", 1, 90'000.5), 2000));
  EXPECT_EQ(outbox(db), "7|3|s1|L|2000|90000.5;");
  auto records = ranking::read_ranking_outbox(db, 7, 3, 50);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  const auto& r = records->front();
  EXPECT_EQ(r.gameId, "gt7");
  EXPECT_EQ(r.trackName, "Spa");
  EXPECT_EQ(r.carName, "Mazda RX-7");
  EXPECT_EQ(r.sessionType, "practice");
  EXPECT_EQ(r.consentGeneration, 3);
  // The completion time given to the feed ends up both in the record and in the row's created_ms.
  EXPECT_EQ(r.completedMs, 2000);
}

TEST_F(Outbox, TheBetterTimeReplacesAndAnIneligibleStoreRemoves) {
  ASSERT_TRUE(ranking::feed_ranking_outbox(db, "s1", clean_lap("L", 1, 90'000), 2000));
  // The slower 91000 changes nothing, not even created_ms, which stays at 2000.
  ASSERT_TRUE(ranking::feed_ranking_outbox(db, "s1", clean_lap("L", 1, 91'000), 3000));
  EXPECT_EQ(outbox(db), "7|3|s1|L|2000|90000.0;");
  // The faster 89000 replaces both the record and created_ms, now 4000.
  ASSERT_TRUE(ranking::feed_ranking_outbox(db, "s1", clean_lap("L", 1, 89'000), 4000));
  EXPECT_EQ(outbox(db), "7|3|s1|L|4000|89000.0;");
  // This time would be the best yet, but validity decides first: the store removes the queued row
  // instead of improving it.
  auto invalid = clean_lap("L", 1, 88'000);
  invalid.valid = false;
  ASSERT_TRUE(ranking::feed_ranking_outbox(db, "s1", invalid, 5000));
  EXPECT_EQ(outbox(db), "");
}

TEST_F(Outbox, IneligibleLapsAreNotQueued) {
  struct Case {
    const char* name;
    const char* session_sql;  // run on s1 before the store; empty for none
    // Null where the session or the completion time alone makes the lap ineligible.
    void (*change)(LapSummary&);
    std::int64_t completed;
  };
  // The unknown names carry outer white space, among it U+00A0, so they must be trimmed before
  // they are compared.
  const Case cases[] = {
      {"imported", "UPDATE sessions SET source='imported'", nullptr, 2000},
      {"estimated", "", [](LapSummary& l) { l.estimated = true; }, 2000},
      {"invalid reason", "", [](LapSummary& l) { l.invalidReason = "cut"; }, 2000},
      {"rewind", "", [](LapSummary& l) { l.rewinds = 1; }, 2000},
      {"drift", "", [](LapSummary& l) { l.drift = true; }, 2000},
      {"zero time", "", [](LapSummary& l) { l.timeMs = 0; }, 2000},
      {"nan time", "", [](LapSummary& l) { l.timeMs = std::nan(""); }, 2000},
      {"unknown track", "UPDATE sessions SET track_name=' Unknown Track\u00a0'", nullptr, 2000},
      {"unknown car", "UPDATE sessions SET car_name='Unknown Car '", nullptr, 2000},
      {"manual context", "UPDATE sessions SET context=json_set(context,'$.contextOrigin','manual')",
       nullptr, 2000},
      {"unknown type", "UPDATE sessions SET context=json_set(context,'$.sessionType','unknown')",
       nullptr, 2000},
      {"before enabled", "", nullptr, 999},
  };
  // A fresh database keeps one case's session change from making the next case pass for the wrong
  // reason.
  for (const auto& c : cases) {
    TempDir case_dir;
    auto case_db = open_db(case_dir.path());
    rankable_session(case_db, "s1");
    enable_since(case_db, 7, 3, 500);
    // Completion at 999 is then one millisecond too early, while the 2000 of the other cases is
    // late enough and leaves their own fault as the reason.
    exec(case_db, "UPDATE lap_ranking_consents SET enabled_since_ms=1000");
    if (*c.session_sql) exec(case_db, c.session_sql);
    auto lap = clean_lap("L", 1, 90'000);
    if (c.change) c.change(lap);
    // An ineligible lap is a normal outcome: the feed reports success and queues nothing.
    ASSERT_TRUE(ranking::feed_ranking_outbox(case_db, "s1", lap, c.completed)) << c.name;
    EXPECT_EQ(outbox(case_db), "") << c.name;
  }
}

TEST_F(Outbox, TwoConsentsQueueTwiceAndADriverKeepsItsNewestThousand) {
  // Inserted directly, because write_ranking_consent would switch driver 7 off while enabling
  // driver 9.
  exec(db, "INSERT INTO lap_ranking_consents VALUES (9,4,1,0,500)");
  ASSERT_TRUE(ranking::feed_ranking_outbox(db, "s1", clean_lap("L", 1, 90'000), 2000));
  EXPECT_EQ(outbox(db), "7|3|s1|L|2000|90000.0;9|4|s1|L|2000|90000.0;");
  // Removing the consent stops new rows for driver 9 but leaves the queued one, which must also
  // survive the trimming of driver 7.
  exec(db, "DELETE FROM lap_ranking_consents WHERE driver_id=9");

  // One transaction around the loop saves a commit per lap.
  exec(db, "BEGIN");
  // Driver 7 reaches 1002 rows, L at 2000 and the laps at 3000 to 4000. Keeping the newest 1000
  // drops L and the lap at 3000, so the smallest time left is 3001.
  for (int i = 0; i < 1'001; ++i)
    ASSERT_TRUE(ranking::feed_ranking_outbox(
        db, "s1", clean_lap("lap" + std::to_string(i), 1, 90'000), 3000 + i));
  exec(db, "COMMIT");
  EXPECT_EQ(one(db, "SELECT count(*),min(created_ms) FROM lap_rank_outbox WHERE driver_id=7"),
            "1000|3001");
  EXPECT_EQ(one(db, "SELECT count(*) FROM lap_rank_outbox WHERE driver_id=9"), "1");
}

TEST_F(Outbox, ReadsOldestFirstOnlyUnderTheCurrentEnabledConsent) {
  // Both rows have the time 10, and s2 is inserted first with the smaller lap id. Finding s1 in
  // front shows that the session id breaks the tie.
  exec(db,
       "INSERT INTO lap_rank_outbox VALUES "
       "(7,3,'s2','b',10,'{\"sourceSessionId\":\"s2\",\"lapId\":\"b\",\"completedMs\":10,"
       "\"timeMs\":1.0,\"gameId\":\"gt7\",\"trackKey\":\"t\",\"trackName\":\"T\",\"carKey\":\"c\","
       "\"carName\":\"C\",\"vehicleClassKey\":null,\"vehicleClassName\":null,"
       "\"sessionType\":\"race\",\"consentGeneration\":3}'),"
       "(7,3,'s1','z',10,'{\"sourceSessionId\":\"s1\",\"lapId\":\"z\",\"completedMs\":10,"
       "\"timeMs\":1.0,\"gameId\":\"gt7\",\"trackKey\":\"t\",\"trackName\":\"T\",\"carKey\":\"c\","
       "\"carName\":\"C\",\"vehicleClassKey\":null,\"vehicleClassName\":null,"
       "\"sessionType\":\"race\",\"consentGeneration\":3}')");
  auto read = ranking::read_ranking_outbox(db, 7, 3, 50);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].sourceSessionId, "s1");
  auto limited = ranking::read_ranking_outbox(db, 7, 3, 1);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->size(), 1u);
  // A generation other than the consent's gives an empty list, not an error.
  auto other_generation = ranking::read_ranking_outbox(db, 7, 2, 50);
  ASSERT_TRUE(other_generation);
  EXPECT_TRUE(other_generation->empty());
  // A pending revocation hides the rows without deleting them, as the reads after the reset show.
  exec(db, "UPDATE lap_ranking_consents SET revocation_pending=1");
  auto pending = ranking::read_ranking_outbox(db, 7, 3, 50);
  ASSERT_TRUE(pending);
  EXPECT_TRUE(pending->empty());

  exec(db, "UPDATE lap_ranking_consents SET revocation_pending=0");
  // One payload that cannot be parsed fails the whole read, although lap b is still good.
  exec(db, "UPDATE lap_rank_outbox SET payload='{\"lapId\":\"z\"}' WHERE lap_id='z'");
  auto bad = ranking::read_ranking_outbox(db, 7, 3, 50);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message.starts_with("Conversion error from type Text at index: 0, "))
      << bad.error().message;

  // Acknowledging goes by key and does not need a readable payload, so it can remove the broken
  // row z. Keys that match nothing, and an empty list, are accepted.
  const std::vector<ranking::OutboxKey> keys = {{"s1", "z"}, {"s9", "none"}};
  ASSERT_TRUE(ranking::ack_ranking_records(db, 7, 3, {}));
  ASSERT_TRUE(ranking::ack_ranking_records(db, 7, 3, keys));
  ASSERT_TRUE(ranking::ack_ranking_record(db, 7, 3, "s2", "missing"));
  EXPECT_EQ(one(db, "SELECT group_concat(lap_id) FROM lap_rank_outbox"), "b");
}

TEST_F(Outbox, ConsentWritesAndTheirRefusals) {
  exec(db, "INSERT INTO lap_rank_outbox VALUES (7,2,'s','old',1,'{}'),(7,3,'s','cur',1,'{}')");
  // Enabling driver 8 switches driver 7 off, so one driver at a time is enabled by this call.
  ASSERT_TRUE(ranking::write_ranking_consent(db, 8, 1, true, false));
  EXPECT_EQ(rows(db, "SELECT driver_id,enabled FROM lap_ranking_consents ORDER BY driver_id"),
            (std::vector<std::string>{"7|0", "8|1"}));
  // Writing generation 3 drops the queued row of generation 2 and keeps the current one.
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 3, true, false));
  EXPECT_EQ(one(db, "SELECT group_concat(lap_id) FROM lap_rank_outbox"), "cur");
  // Refused are enabling with generation 0, driver id 0, and a negative generation. Generation 0
  // is accepted below when the consent is disabled.
  for (auto [driver, generation, enabled] :
       {std::tuple{5, 0, true}, std::tuple{0, 1, false}, std::tuple{5, -1, false}}) {
    auto refused = ranking::write_ranking_consent(db, driver, generation, enabled, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Query is not read-only");
  }
  ASSERT_TRUE(ranking::write_ranking_consent(db, 5, 0, false, true));
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 0, false, false));
  EXPECT_EQ(one(db, "SELECT count(*) FROM lap_rank_outbox"), "0");

  EXPECT_EQ(*ranking::consent_revocation_pending(db, 5), true);
  // Generation 0 is a real value here and must stay distinct from the empty result for driver 99,
  // who has no row.
  EXPECT_EQ(*ranking::consent_revocation_generation(db, 5), std::optional<std::int64_t>(0));
  EXPECT_EQ(*ranking::consent_revocation_pending(db, 99), false);
  EXPECT_EQ(*ranking::consent_revocation_generation(db, 99), std::nullopt);
  // Finishing stores the new generation 6 and clears the pending mark, and the consent stays
  // disabled.
  ASSERT_TRUE(ranking::finish_consent_revocation(db, 5, 6));
  EXPECT_EQ(one(db,
                "SELECT generation,enabled,revocation_pending FROM lap_ranking_consents "
                "WHERE driver_id=5"),
            "6|0|0");

  // The first three values after the driver are the state the caller expects. The row is at
  // generation 0, not 9, so nothing is applied and the result is false, without an error.
  auto stale = ranking::reconcile_ranking_consent(db, 7, 9, false, false, 4, true);
  ASSERT_TRUE(stale);
  EXPECT_FALSE(*stale);
  // Here the expected state matches the row, so generation 4 and the enabled flag are written.
  auto applied = ranking::reconcile_ranking_consent(db, 7, 0, false, false, 4, true);
  ASSERT_TRUE(applied);
  EXPECT_TRUE(*applied);
  EXPECT_EQ(one(db,
                "SELECT generation,enabled,enabled_since_ms>0 FROM lap_ranking_consents "
                "WHERE driver_id=7"),
            "4|1|1");
  ASSERT_TRUE(ranking::pause_all_ranking(db));
  EXPECT_EQ(one(db, "SELECT sum(enabled) FROM lap_ranking_consents"), "0");
}

// enabled_since_ms: set when the row turns enabled or changes generation while enabled,
// kept otherwise.
TEST_F(Outbox, EnabledSinceMovesOnlyOnEnablingOrANewGeneration) {
  // A null would show as the text NULL, so it cannot be mistaken for a time.
  auto since = [&] {
    return one(db,
               "SELECT ifnull(enabled_since_ms,'NULL') FROM lap_ranking_consents WHERE "
               "driver_id=7");
  };
  EXPECT_EQ(since(), "1000");
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 3, true, false));
  EXPECT_EQ(since(), "1000");
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 3, false, false));
  EXPECT_EQ(since(), "1000");
  // Turning the consent on again moves the time forward, so laps completed while it was off stay
  // out of the queue.
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 3, true, false));
  EXPECT_NE(since(), "1000");
  // Back to the known value, so that the change of generation alone must move it.
  exec(db, "UPDATE lap_ranking_consents SET enabled_since_ms=1000");
  ASSERT_TRUE(ranking::write_ranking_consent(db, 7, 4, true, false));
  EXPECT_NE(since(), "1000");
}

// A failure while the driver's own row is written leaves the other drivers as they were.
TEST_F(Outbox, AFailedConsentWriteChangesNoOtherDriver) {
  // The trigger makes the insert for driver 8 fail. Driver 7 must still be enabled afterwards, so
  // switching off the others and writing the own row have to succeed or fail together.
  exec(db,
       "CREATE TRIGGER refuse BEFORE INSERT ON lap_ranking_consents WHEN NEW.driver_id=8 "
       "BEGIN SELECT RAISE(ABORT,'refused'); END");
  auto write = ranking::write_ranking_consent(db, 8, 1, true, false);
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error().message, "refused");
  EXPECT_EQ(one(db, "SELECT enabled FROM lap_ranking_consents WHERE driver_id=7"), "1");
}

}  // namespace

/*
 * Builds a small valid backup database, damages it with raw SQL and compares what validation
 * answers. write_valid makes the base file, tamper edits it through a connection of its own, and
 * validate turns the result into text, "ok" or the error message, so the cases compare plain
 * strings. Writers live in a function or block of their own, so their connection has ended before
 * the file is opened for the check. The last tests open the file directly, for the session list,
 * the schema version and the refusal of writes.
 */
#include "backup/database/backup_validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "backup/database/backup_database.h"
#include "backup_fixtures.h"

namespace model = varnell_core::model;

namespace {

using namespace varnell_test::backup;
namespace backup = varnell_core::backup::database;
using varnell_test::TempDir;

// A current-schema database with one session of each kind of row: the base every case
// below changes in one place.
void write_valid(const std::filesystem::path& file) {
  // The session goes in first because the rows after it name S1, and the lap comes before the
  // reference that names L1. The cases below rely on these ids and values, such as lap number 1,
  // time 90000 and event time 50.
  auto db = open_db_file(file);
  add_session(db, "S1", 1000);
  add_lap(db, "S1", "L1", 1, 90000);
  add_reference(db, "R1", "S1", "L1");
  add_event(db, "S1", "E1", 50);
  add_observation(db, "S1", observation());
  add_library_setup(db, setup("U1"));
  declare_setup(db, "S1", setup("U1"));
}

// Runs fixture SQL on the file with foreign keys off, as a crafted file would be written.
void tamper(const std::filesystem::path& file, const std::string& sql) {
  // A path with no file behind it is fine too: the bare.db case further down creates its database
  // this way.
  auto c = raw_open(file);
  exec(c, sql.c_str());
}

// The default manifest is the schema version write_valid produces. A test on an older file has to
// pass that file's version, or the answer is the manifest mismatch and nothing later is reached.
std::string validate(const std::filesystem::path& file, std::int64_t manifest = 9) {
  auto result = backup::validate_backup_database(file, manifest);
  return result ? "ok" : result.error().message;
}

// Compares the file's bytes from before and after, so a validation that wrote to the database
// file, even without changing a row, would show up here.
TEST(BackupValidation, AValidDatabasePassesAndIsLeftUnchanged) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  const auto before = varnell_test::read_file(file);
  EXPECT_EQ(validate(file), "ok");
  EXPECT_EQ(varnell_test::read_file(file), before);
}

// The expression index over the context refuses a context that is not JSON; a crafted file
// simply has no such index.
const std::string kNoContextIndex = "DROP INDEX sessions_context;";

// The sql may hold several statements, as with the dropped index followed by an UPDATE. The
// manifest is set per case so that a case can get past the version comparison: "too old" puts 3 in
// both places, and the refusal then comes from the supported range.
struct Case {
  const char* name;
  std::string sql;
  std::int64_t manifest;
  std::string expected;  // the whole text, or its beginning when it ends in "…"
};

// The valid database changed by the case's SQL, validated against its manifest version.
std::string validate_case(const Case& c) {
  // The folder belongs to this call and goes away with it, so one case's damage cannot reach the
  // next.
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  tamper(file, c.sql);
  return validate(file, c.manifest);
}

// Each case keeps the rest of the file valid, so the expected text shows which rule answered and
// not merely that something did.
TEST(BackupValidation, EachStepRefusesWithItsText) {
  // An empty version table reads as 0: against manifest 9 that is a mismatch, against manifest 0
  // it agrees and is refused as unsupported. Where a key is also stored in the payload, changing
  // one side gives the identity error, as with at_ms 51 against the 50 in the event's data. The
  // blank event id is written to both sides, so they agree and the blankness itself is what is
  // refused; the three spaces then end the message.
  const std::vector<Case> cases = {
      {"no schema table", "DROP TABLE schema_version", 9,
       "backup database has no known schema: Query is not read-only"},
      {"manifest differs", "UPDATE schema_version SET version=8", 9,
       "backup schema manifest says 9, database contains 8"},
      {"empty version table", "DELETE FROM schema_version", 9,
       "backup schema manifest says 9, database contains 0"},
      {"empty version table, manifest 0", "DELETE FROM schema_version", 0,
       "unsupported database schema 0"},
      {"too old", "UPDATE schema_version SET version=3", 3, "unsupported database schema 3"},
      {"too new", "UPDATE schema_version SET version=10", 10, "unsupported database schema 10"},
      {"no stored laps", "DROP TABLE saved_reference_laps; DROP TABLE stored_laps", 9,
       "backup database is missing table stored_laps"},
      {"broken foreign key",
       "INSERT INTO session_events(session_id,event_id,at_ms,data) VALUES('ghost','E9',1,'{}')", 9,
       "backup database contains broken foreign keys"},
      {"context not JSON", kNoContextIndex + "UPDATE sessions SET context='nope'", 9,
       "invalid sessions.context payload in backup database: …"},
      {"captured context not an object",
       kNoContextIndex + "UPDATE sessions SET captured_context='[1]'", 9,
       "invalid sessions.captured_context payload in backup database: …"},
      {"context not text", kNoContextIndex + "UPDATE sessions SET context=x'7b7d'", 9,
       "Invalid column type…"},
      {"summary not JSON", "UPDATE stored_laps SET data='{'", 9,
       "invalid stored_laps.data payload in backup database: …"},
      {"time off by half a millisecond", "UPDATE stored_laps SET time_ms=90000.5", 9,
       "stored lap payload identity does not match its database key: L1"},
      {"number differs", "UPDATE stored_laps SET lap=2", 9,
       "stored lap payload identity does not match its database key: L1"},
      {"analysis not JSON", "UPDATE stored_laps SET analysis='x'", 9,
       "invalid stored_laps.analysis payload in backup database: …"},
      {"analysis of another lap",
       "UPDATE stored_laps SET analysis=json_set(analysis,'$.lapId','L7')", 9,
       "stored lap analysis identity does not match its database key: L1"},
      {"event not JSON", "UPDATE session_events SET data='[]'", 9,
       "invalid session_events.data payload in backup database: …"},
      {"blank event id",
       "UPDATE session_events SET event_id='   ', data=json_set(data,'$.id','   ')", 9,
       "session event payload identity does not match its database key:    "},
      {"event time differs", "UPDATE session_events SET at_ms=51", 9,
       "session event payload identity does not match its database key: E1"},
      {"observation not JSON", "UPDATE session_observations SET data='1'", 9,
       "invalid session_observations.data payload in backup database: …"},
      {"observation of another provenance",
       "UPDATE session_observations SET data=json_set(data,'$.provenance','official')", 9,
       "race observation is not normalized telemetry for session S1"},
      {"final observation",
       "UPDATE session_observations SET data=json_set(data,'$.isFinal',json('true'))", 9,
       "race observation is not normalized telemetry for session S1"},
      {"position 0", "UPDATE session_observations SET data=json_set(data,'$.position',0)", 9,
       "race observation is not normalized telemetry for session S1"},
      {"position 1001", "UPDATE session_observations SET data=json_set(data,'$.position',1001)", 9,
       "race observation is not normalized telemetry for session S1"},
      {"library row names another setup", "UPDATE setup_library SET id='U2'", 9,
       "invalid setup library in backup"},
      {"library setup breaks a rule", "UPDATE setup_library SET data=json_set(data,'$.name','')", 9,
       "invalid saved setup"},
      {"declared setup breaks a rule",
       "UPDATE session_setups SET data=json_set(data,'$.setup.carKey','f1:car:1')", 9,
       "invalid session setup"},
  };
  // The trace names the case in a failure, since the assertions below are shared by the whole
  // table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = validate_case(c);
    std::string expected = c.expected;
    // The mark stands for text that comes from a parser or library and is not pinned. It takes
    // more than one byte in the string, so its own size is removed, not one character.
    if (expected.ends_with("…")) {
      expected.resize(expected.size() - std::string("…").size());
      EXPECT_TRUE(got.starts_with(expected)) << got;
      // The message must go on after the fixed beginning; a bare prefix without the detail would
      // fail here.
      EXPECT_GT(got.size(), expected.size()) << got;
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

// The fault this pins: a backup with a trace blob past the backup connection's length limit
// passed validation and preview, then its restore failed with "string or blob too big". Each
// of a lap's four values past the limit is refused by name; one at the limit passes.
TEST(BackupValidation, LapDataPastTheConnectionsLimitIsRefusedByName) {
  // The two sizes are neighbours, limit + 1 and limit, so a comparison that is off by one fails a
  // case on one side or the other.
  const std::string over = std::to_string(backup::kMaxBackupValueBytes + 1);
  const std::string at = std::to_string(backup::kMaxBackupValueBytes);
  // The refusal ends in session and lap id, which is how a user can tell which lap is meant.
  const std::string refused = std::string(backup::kLapDataTooLarge) + "S1/L1";
  // zeroblob(n) gives n zero bytes, and printf('%*s',n,'x') pads an x with blanks to n characters,
  // one byte each. Neither is a valid analysis or data payload, yet the size text is expected, so
  // the length has to be checked before the payload is parsed. Parsing first would give the
  // "invalid stored_laps" texts instead.
  const std::vector<Case> cases = {
      {"trace blob", "UPDATE stored_laps SET trace=zeroblob(" + over + ")", 9, refused},
      {"samples blob", "UPDATE stored_laps SET samples=zeroblob(" + over + ")", 9, refused},
      {"analysis text", "UPDATE stored_laps SET analysis=printf('%*s'," + over + ",'x')", 9,
       refused},
      {"data text", "UPDATE stored_laps SET data=printf('%*s'," + over + ",'x')", 9, refused},
      {"data as a blob", "UPDATE stored_laps SET data=zeroblob(" + over + ")", 9, refused},
      {"a trace at the limit", "UPDATE stored_laps SET trace=zeroblob(" + at + ")", 9, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validate_case(c), c.expected);
  }
}

// Each row of a standing with one time: whether the observation passes.
TEST(BackupValidation, StandingTimesMustBeFiniteAndNotNegative) {
  // The gaps are kept as text because they are pasted into the JSON as they stand. -0.0 equals 0
  // and is not negative, so it passes; 1e400 lies beyond the largest double, about 1.8e308, and
  // cannot be held as a finite number.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"0", true}, {"-0.0", true}, {"-1", false}, {"1e400", false}, {"1500.5", true}};
  for (const auto& [gap, passes] : cases) {
    SCOPED_TRACE(gap);
    TempDir dir;
    const auto file = dir / "b.db";
    write_valid(file);
    auto o = observation();
    varnell_core::model::CarStanding standing;
    // A position of 1000 is accepted, as the passing gaps show, so a refusal here is down to the
    // time alone.
    standing.position = 1000;
    standing.name = "A";
    o.standings.push_back(standing);
    {
      auto db = open_db_file(file);
      // The row from write_valid is removed first, leaving the one with the standing as the only
      // observation. The replace() below finds its place only if the writer put out a null gap;
      // were nothing replaced, the file would stay valid and the two refused gaps would fail the
      // test.
      run(db, "DELETE FROM session_observations");
      add_observation(db, "S1", o);
      // The writer has no text for -0.0 or an overflowing number; put them in by hand.
      run(db, "UPDATE session_observations SET data=replace(data,'\"gapMs\":null','\"gapMs\":" +
                  gap + "')");
    }
    // Only passing or not is compared; the message is printed when the two disagree.
    EXPECT_EQ(validate(file) == "ok", passes) << validate(file);
  }
}

TEST(BackupValidation, AnAnalysisWithoutLapIdPassesOnItsOtherFields) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  // An empty lapId is not held against the row's key, whereas 'L7' in the table of cases above is
  // refused.
  tamper(file, "UPDATE stored_laps SET analysis=json_set(analysis,'$.lapId','')");
  EXPECT_EQ(validate(file), "ok");
}

TEST(BackupValidation, NullAndEmptyContextsPass) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  // '{}' is valid JSON, so the index over the context accepts it and need not be dropped first.
  tamper(file, "UPDATE sessions SET context='{}', captured_context='{}'");
  EXPECT_EQ(validate(file), "ok");
}

TEST(BackupValidation, TheLibraryHoldsAtMost500Setups) {
  // The count is the total in the library, not the number added: 500 is the last size that passes
  // and 501 the first that fails.
  for (int count : {500, 501}) {
    SCOPED_TRACE(count);
    TempDir dir;
    const auto file = dir / "b.db";
    write_valid(file);
    {
      auto db = open_db_file(file);
      // Starts at 2 because write_valid has already stored U1; for 500 this adds U2 to U500, 499
      // setups.
      for (int i = 2; i <= count; ++i) add_library_setup(db, setup("U" + std::to_string(i)));
    }
    EXPECT_EQ(validate(file), count == 500 ? "ok" : "invalid setup library in backup");
  }
}

TEST(BackupValidation, AVersion4FileValidatesAndCountsWhatItHas) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_version4(file);
  // Version 4 passes while the table above refuses 3, so this is the lower end of the supported
  // range.
  EXPECT_EQ(validate(file, 4), "ok");
  auto counts = backup::count_backup_database(file);
  ASSERT_TRUE(counts) << counts.error().message;
  EXPECT_EQ(counts->sessions, 1u);
  EXPECT_EQ(counts->laps, 1u);
  // Kinds of rows the file does not have are counted as 0; the count must not fail on them.
  EXPECT_EQ(counts->references, 0u);
  EXPECT_EQ(counts->setups, 0u);
  EXPECT_EQ(counts->events, 0u);
}

TEST(BackupValidation, AVersion4LapTableWithoutAnalysisFailsWithTheSqlText) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_version4(file);
  tamper(file, "ALTER TABLE stored_laps DROP COLUMN analysis");
  // The SQL error comes through as it is, with no text of the validation's own in front.
  EXPECT_EQ(validate(file, 4), "no such column: analysis");
}

TEST(BackupValidation, AFileThatIsNoDatabaseIsInvalid) {
  TempDir dir;
  const auto file = dir / "b.db";
  varnell_test::write_file(file, std::string(4096, 'x'));
  // SQLite may notice a bad header when opening or only at the first query, so the text of either
  // step is accepted.
  EXPECT_TRUE(validate(file).starts_with("invalid backup database: ") ||
              validate(file).starts_with("backup database has no known schema: "))
      << validate(file);
  // A missing file has to fail on opening; it must not be created as an empty database.
  EXPECT_TRUE(validate(dir / "missing.db").starts_with("invalid backup database: "));
}

TEST(BackupSessions, ListsEveryIdentityAndNeedsTheIdColumn) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  {
    auto db = open_db_file(file);
    add_session(db, "S2", 2000, std::nullopt, 7, "imported");
  }
  auto db = backup::open_backup_database(file);
  ASSERT_TRUE(db);
  auto listed = backup::list_backup_sessions(*db);
  ASSERT_TRUE(listed) << listed.error().message;
  ASSERT_EQ(listed->size(), 2u);
  // The identity holds the start time, the source and the car code, matching the 2000, "imported"
  // and 7 given to add_session.
  EXPECT_EQ(listed->at("S2"), (backup::BackupSessionIdentity{2000, "imported", 7}));

  const auto bare = dir / "bare.db";
  // The table exists but has no id column, and the answer is the same as if the table were
  // missing.
  tamper(bare, "CREATE TABLE sessions (name TEXT)");
  auto bare_db = backup::open_backup_database(bare);
  ASSERT_TRUE(bare_db);
  auto refused = backup::list_backup_sessions(*bare_db);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "backup database sessions table is missing");
}

TEST(BackupSessions, ACarCodeBeyond32BitsIsAnError) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  // 4294967296 is 2^32, whose low 32 bits are zero. Cut down to 32 bits it would pass as car code
  // 0, so the listing has to fail instead.
  tamper(file, "UPDATE sessions SET car_code=4294967296");
  auto db = backup::open_backup_database(file);
  ASSERT_TRUE(db);
  auto listed = backup::list_backup_sessions(*db);
  ASSERT_FALSE(listed);
  EXPECT_FALSE(listed.error().message.empty());
}

TEST(BackupDatabase, OpensReadOnly) {
  TempDir dir;
  const auto file = dir / "b.db";
  write_valid(file);
  auto db = backup::open_backup_database(file);
  ASSERT_TRUE(db);
  // The write is refused by the connection itself, and the same connection can still read the
  // version afterwards.
  EXPECT_FALSE(db->execute("DELETE FROM sessions"));
  auto version = backup::backup_schema_version(*db);
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, 9);
}

}  // namespace

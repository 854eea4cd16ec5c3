/*
 * Runs imports of a shared session against a real database file and checks the rows they leave.
 * The origin text decides whether an import creates a session or replaces the laps of an earlier
 * one, so most tests import twice under the same origin and compare ids and rows. Laps without an
 * id get a generated one that has to stay stable across imports. The last tests cover failures,
 * which must leave the database as it was, and an import that competes with another connection.
 */
#include "storage/import/import_shared_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/laps/lap_fixtures.h"
#include "support/paths.h"

namespace model = varnell_core::model;

using namespace varnell_core::storage::db;
using namespace varnell_core::storage::import;
using namespace varnell_test::db;
using varnell_test::TempDir;
namespace context = varnell_core::context;

namespace {

// The blobs are arbitrary bytes, since the import stores them without decoding. The analysis text
// keeps its empty lapId on purpose: the first test expects it back unchanged.
ImportedLap lap(std::string id, int number, double time_ms, bool with_detail = false) {
  ImportedLap out{varnell_test::laps::clean_lap(std::move(id), number, time_ms), Blob{1, 2, 3},
                  std::nullopt};
  if (with_detail) out.detail = ImportedLap::Detail{Blob{9, 8}, R"({"lapId":""})"};
  return out;
}

// The end is 500 ms after the start, so the default header gives 1000 and 1500 in the row, and
// header(2'000) gives 2000 and 2500.
StoredSession header(std::int64_t started_ms = 1'000) {
  StoredSession s;
  s.startedMs = started_ms;
  s.endedMs = started_ms + 500;
  s.carCode = 24;
  s.carName = "Car";
  s.category = "Gr.3";
  s.trackName = "Spa";
  s.context = context::legacy_context(24, "Car", "GT7", "Spa");
  return s;
}

class ImportSharedSession : public ::testing::Test {
 protected:
  ImportSharedSession() : db_(open_database(dir_ / "gt7.db").value()) {}

  // Returns an empty id after a recorded failure. EXPECT is used because the ASSERT macros need a
  // function that returns void.
  std::string import(const std::vector<ImportedLap>& laps, const StoredSession& s = header(),
                     const std::string& origin = "orig:Ann") {
    auto id = import_shared_session(db_, s, "Ann", origin, laps);
    EXPECT_TRUE(id) << (id ? "" : id.error().message);
    return id ? *id : "";
  }
  // Reads the id from the column and again from the JSON in data, so a row where the two differ
  // shows up. Ordering by rowid gives the order of insertion.
  std::vector<std::string> lap_rows(const std::string& id) {
    return rows(db_,
                "SELECT lap_id,time_ms,json_extract(data,'$.lapId') FROM stored_laps "
                "WHERE session_id='" +
                    id + "' ORDER BY rowid");
  }

  // The folder must be declared before the database: db_ is opened inside it, and members are
  // destroyed in reverse order, so the connection closes first.
  TempDir dir_;
  SessionDatabase db_;
};

}  // namespace

TEST_F(ImportSharedSession, ANewImportIsAClosedImportedRowWithItsOrigin) {
  const auto id = import({lap("a", 1, 100, true), lap("", 2, 200)});
  EXPECT_EQ(id.size(), 36u);
  // In a 36-character UUID, index 14 is the version digit, and 4 means randomly generated.
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(one(db_,
                "SELECT source,status,driver,origin,started_ms,ended_ms,last_activity_ms,"
                "car_name,category,track_name FROM sessions"),
            "imported|closed|Ann|orig:Ann|1000|1500|1500|Car|Gr.3|Spa");
  EXPECT_EQ(one(db_,
                "SELECT json_extract(context,'$.gameId'),"
                "json_extract(captured_context,'$.contextOrigin') FROM sessions"),
            "gt7|legacy");
  EXPECT_EQ(one(db_, "SELECT hex(samples),hex(trace),analysis FROM stored_laps WHERE lap_id='a'"),
            "010203|0908|{\"lapId\":\"\"}");
  // The lap without an id is the second one, and generated ids count from 0, hence import:1. It
  // came without detail, so trace and analysis are NULL.
  EXPECT_EQ(
      one(db_, "SELECT trace IS NULL,analysis IS NULL FROM stored_laps WHERE lap_id='import:1'"),
      "1|1");
}

TEST_F(ImportSharedSession, LapsWithoutIdsKeepTheirIdsOnAReimportAndAChangedTimeGetsACounter) {
  const auto id = import({lap("", 1, 100), lap("", 2, 200)});
  EXPECT_EQ(lap_rows(id),
            (std::vector<std::string>{"import:0|100.0|import:0", "import:1|200.0|import:1"}));
  // The same laps again: matched by number and exact time, same ids, one session.
  EXPECT_EQ(import({lap("", 1, 100), lap("", 2, 200)}), id);
  EXPECT_EQ(lap_rows(id),
            (std::vector<std::string>{"import:0|100.0|import:0", "import:1|200.0|import:1"}));
  // Lap 2 with another time: import:1 is still held by the old row, which goes.
  EXPECT_EQ(import({lap("", 1, 100), lap("", 2, 201)}), id);
  EXPECT_EQ(lap_rows(id),
            (std::vector<std::string>{"import:0|100.0|import:0", "import:1:1|201.0|import:1:1"}));
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "1");
}

TEST_F(ImportSharedSession, AnIdCarriedByAnotherLapIsSkippedByTheCounter) {
  // The first lap would get import:0, but laps further down the list carry that id and import:0:1
  // themselves, so it ends up as import:0:2. Ids carried anywhere in the list have to be known
  // before the first one is generated.
  const auto id = import({lap("", 1, 100), lap("import:0", 2, 200), lap("import:0:1", 3, 300)});
  EXPECT_EQ(lap_rows(id),
            (std::vector<std::string>{"import:0:2|100.0|import:0:2", "import:0|200.0|import:0",
                                      "import:0:1|300.0|import:0:1"}));
}

TEST_F(ImportSharedSession, AReimportReplacesTheLapsAndKeepsHandSetNamesAndUserFields) {
  const auto id = import({lap("a", 1, 100, true), lap("b", 2, 200, true)});
  // Puts the session in the state of one whose car and track the user chose: names, title,
  // favorite and a context of manual origin.
  auto manual =
      context::telemetry_context(varnell_core::model::GameId::Acc, 0, "Mine", "Here", std::nullopt);
  manual.contextOrigin = std::string(context::kOriginManual);
  exec(db_, ("UPDATE sessions SET car_name='Mine',track_name='Here',title='t',favorite=1,"
             "context='" +
             context::serialize_session_context(manual) + "'")
                .c_str());
  // Each changed header field tests one side of the rule: times, car code and the now empty
  // category must overwrite the row, while the new car name must not.
  StoredSession again = header(2'000);
  again.carCode = 25;
  again.category = std::nullopt;
  again.carName = "New car";
  // "a" loses its trace; "b" is gone from the file.
  EXPECT_EQ(import({lap("a", 1, 100), lap("c", 3, 300)}, again), id);
  EXPECT_EQ(one(db_,
                "SELECT started_ms,ended_ms,car_code,category IS NULL,car_name,track_name,"
                "title,favorite,json_extract(context,'$.contextOrigin') FROM sessions"),
            "2000|2500|25|1|Mine|Here|t|1|manual");
  EXPECT_EQ(lap_rows(id), (std::vector<std::string>{"a|100.0|a", "c|300.0|c"}));
  EXPECT_EQ(one(db_, "SELECT trace IS NULL,analysis IS NULL FROM stored_laps WHERE lap_id='a'"),
            "1|1");
}

TEST_F(ImportSharedSession, AnotherOriginIsAnotherSession) {
  const auto first = import({lap("a", 1, 100)});
  const auto second = import({lap("a", 1, 100)}, header(), "orig:Bob");
  EXPECT_NE(first, second);
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "2");
}

TEST_F(ImportSharedSession, ALapIdGivenTwiceStoresNothing) {
  // Calls the import directly, because the fixture's helper reports a failure as a test error.
  auto id = import_shared_session(db_, header(), "Ann", "orig:Ann",
                                  std::vector<ImportedLap>{lap("a", 1, 100), lap("a", 2, 200)});
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().message, "Query is not read-only");
  // No session row remains either, so the session and its laps are written as one unit.
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "0");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM stored_laps"), "0");

  // On an existing import, the failed one leaves it as it was.
  const auto kept = import({lap("x", 1, 100)});
  // A start of 5000 and a lap "b" would show if the failed import had left anything behind. The
  // old start and lap "x" prove that both the update and the removal of laps were undone.
  ASSERT_FALSE(import_shared_session(db_, header(5'000), "Ann", "orig:Ann",
                                     std::vector<ImportedLap>{lap("b", 1, 1), lap("b", 2, 2)}));
  EXPECT_EQ(one(db_, "SELECT started_ms FROM sessions"), "1000");
  EXPECT_EQ(lap_rows(kept), (std::vector<std::string>{"x|100.0|x"}));
}

TEST_F(ImportSharedSession, AnUnreadableHeldLapFailsTheImport) {
  const auto id = import({lap("a", 1, 100)});
  // Cuts the stored summary off in the middle. A reimport reads the laps already held, so it fails
  // here even though the incoming lap is fine.
  exec(db_, "UPDATE stored_laps SET data='{\"number\":'");
  auto again = import_shared_session(db_, header(), "Ann", "orig:Ann",
                                     std::vector<ImportedLap>{lap("a", 1, 100)});
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().message.find("Conversion error from type Text at index: 1"),
            std::string::npos)
      << again.error().message;
}

// The lookup of the origin runs inside the write transaction: an import that waits for
// another connection's write finds what that connection committed meanwhile.
TEST_F(ImportSharedSession, AnImportWaitingForAnotherCommitFindsItsSession) {
  // A second connection to the same file. BEGIN IMMEDIATE takes the write lock at once, so the
  // importer has to wait until the COMMIT below.
  auto other = open_database(dir_ / "gt7.db").value();
  exec(other, "BEGIN IMMEDIATE");
  exec(other,
       "INSERT INTO sessions(id,started_ms,source,origin,status) "
       "VALUES ('theirs',1,'imported','orig:Ann','closed')");
  // Starts out as a failure, so the final check passes only if the thread has assigned a result.
  DbResult<std::string> id = varnell_core::fail(DbError::no_rows());
  std::thread importer([&] {
    id = import_shared_session(db_, header(), "Ann", "orig:Ann",
                               std::vector<ImportedLap>{lap("a", 1, 100)});
  });
  // Gives the importer time to reach the lock. If it is slower than that, the test still passes,
  // as it then finds the row already committed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  exec(other, "COMMIT");
  importer.join();
  ASSERT_TRUE(id) << id.error().message;
  // An import that looked up the origin before it held the lock would have missed this row and
  // added a second session.
  EXPECT_EQ(*id, "theirs");
  EXPECT_EQ(one(db_, "SELECT count(*),group_concat(id) FROM sessions"), "1|theirs");
  EXPECT_EQ(lap_rows("theirs"), (std::vector<std::string>{"a|100.0|a"}));
}

/*
 * Exercises the commands that list, search, edit, delete and expire sessions, plus the storage
 * summary, through bridge calls on a temporary data directory. Rows are inserted directly with the
 * fixture's helper, and results are read back either from the answers or by SQL. A recurring
 * concern is how loosely or strictly each command reads its parameters and whether it does so
 * before opening the database. The reading of the retention days is also tested alone, as a
 * function without a database.
 */
#include "bridge/session_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_fixtures.h"
#include "support/paths.h"
#include "util/clock.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using model::GameId;
using varnell_test::db::insert_session;
using varnell_test::db::keyed_context;
using varnell_test::db::one;
namespace db = storage::db;

class SessionRequests : public ::testing::Test {
 protected:
  // The handle lives for this call alone; value() makes a failed open stop the test here and not
  // at a later comparison.
  void add(const varnell_test::db::SessionRow& row) {
    auto database = db::open_database_in(dir.path()).value();
    insert_session(database, row);
  }
  BridgeOutcome call(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, dir.path(), CommandSink{});
  }
  // The answer as compact JSON text, or "error: " and its text.
  std::string answer(std::string_view method, const json::Value& params) {
    const auto outcome = call(method, params);
    if (outcome.kind == Kind::Error) return "error: " + outcome.error;
    EXPECT_EQ(outcome.kind, Kind::Value) << method;
    return json::dump(outcome.value);
  }
  // Returns the text even if the kind is wrong, so a failure shows both the unexpected outcome and
  // the differing text.
  std::string error(std::string_view method, const json::Value& params) {
    const auto outcome = call(method, params);
    EXPECT_EQ(outcome.kind, Kind::Error) << method << " " << json::dump(params);
    return outcome.error;
  }
  // Reads the database past the bridge, which lets a test confirm what a command stored or removed
  // independently of its answer.
  std::string column(const std::string& sql) {
    auto database = db::open_database_in(dir.path()).value();
    return one(database, sql);
  }

  varnell_test::TempDir dir;
};

TEST_F(SessionRequests, ListsAndRows) {
  EXPECT_EQ(answer("list_sessions", nullptr), "[]");
  EXPECT_EQ(answer("session_catalog", nullptr), "[]");
  add({.id = "a", .started_ms = 1, .context = keyed_context(GameId::Acc, "M4", "Spa")});
  add({.id = "b", .started_ms = 2, .source = "imported", .driver = "Sam"});
  const auto list = json::parse(answer("list_sessions", nullptr)).value();
  ASSERT_EQ(list.size(), 2u);
  // The newest session comes first: b started at 2 and a at 1.
  EXPECT_EQ(list[0]["id"], "b");
  EXPECT_EQ(list[0]["driver"], "Sam");
  EXPECT_TRUE(list[1]["fuelUnit"] == "L");
  EXPECT_TRUE(list[0]["fuelUnit"].is_null()) << "a context without a fuel unit writes null";

  // b was added as imported, so the own filter leaves a, in the same form as in the full list.
  const auto page =
      json::parse(answer("query_sessions", {{"filters", {{"origin", "own"}}}})).value();
  EXPECT_EQ(page["total"], 1);
  ASSERT_EQ(page["items"].size(), 1u);
  EXPECT_EQ(page["items"][0], list[1]);

  // The catalog holds a alone; b, an imported session added without a context, is left out. The
  // track name "Spa" appears in lower case within the key.
  const auto catalog = json::parse(answer("session_catalog", nullptr)).value();
  ASSERT_EQ(catalog.size(), 1u);
  EXPECT_EQ(catalog[0]["id"], "a");
  EXPECT_EQ(catalog[0]["trackKey"], "acc:track:spa");
  EXPECT_EQ(catalog[0]["own"], true);

  EXPECT_EQ(json::parse(answer("session_metadata", {{"sessionId", "a"}})).value(), list[1]);
  // An unknown id, a missing or numeric sessionId and the wrong key id all answer null, where
  // updating an unknown session is an error.
  for (const json::Value& params : {json::Value{{"sessionId", "zz"}}, json::Value::object(),
                                    json::Value{{"sessionId", 1}}, json::Value{{"id", "a"}}})
    EXPECT_EQ(answer("session_metadata", params), "null") << json::dump(params);
}

TEST_F(SessionRequests, ParametersAreReadBeforeTheDatabaseIsOpened) {
  // A directory in place of the database file makes each open fail, so any other text must come
  // from reading the parameters.
  std::filesystem::create_directory(dir / "gt7.db");  // cannot be opened
  const std::string open_error = error("list_sessions", nullptr);
  ASSERT_FALSE(open_error.empty());
  EXPECT_EQ(error("query_sessions", {{"filters", {{"search", nullptr}}}}),
            "invalid type: null, expected a string");
  // The offset is read as an unsigned number, so -1 fails while reading. Only the start of the
  // text is fixed.
  EXPECT_EQ(error("query_sessions", {{"offset", -1}}).find("invalid value: integer `-1`"), 0u);
  // The origin is read as plain text: "Own" passes here and reaches the open, and a bad value is
  // refused only once the database is there.
  EXPECT_EQ(error("query_sessions", {{"filters", {{"origin", "Own"}}}}), open_error);
  EXPECT_EQ(error("update_session_metadata", {{"patch", 5}}),
            "invalid type: integer `5`, expected struct SessionPatch");
  EXPECT_EQ(error("update_session_metadata", {{"patch", nullptr}}),
            "invalid type: null, expected struct SessionPatch");
  EXPECT_EQ(error("update_session_metadata", {{"patch", {{"title", 5}}}}),
            "invalid type: integer `5`, expected a string");
  // A missing patch is allowed, whereas the explicit null above is not.
  EXPECT_EQ(error("update_session_metadata", json::Value::object()), open_error);
  // A days value of the wrong type is no error either; it falls back to the default, so the call
  // gets as far as the open.
  EXPECT_EQ(error("apply_retention", {{"days", "x"}}), open_error);
  EXPECT_EQ(error("delete_session", {{"id", "a"}}), open_error);
  EXPECT_EQ(error("session_catalog", nullptr), open_error);
  EXPECT_EQ(error("session_metadata", nullptr), open_error);
  // storage_info answers zeros instead.
  const auto info = json::parse(answer("storage_info", nullptr)).value();
  EXPECT_EQ(info["sessions"], 0);
  EXPECT_EQ(info["recordingsBytes"], 0);
  // The directory is known without the database, so it is still reported.
  EXPECT_EQ(info["dataDir"], dir.path().string());
}

TEST_F(SessionRequests, QueryRefusalsAndTheUnicodeSearch) {
  add({.id = "ring", .started_ms = 1, .track_name = "NÜRBURGRING"});
  add({.id = "monza", .started_ms = 2, .track_name = "MONZA"});
  // The sort name is case-sensitive, and an unknown origin is refused in the same way.
  EXPECT_EQ(error("query_sessions", {{"sort", "Newest"}}), "Query is not read-only");
  EXPECT_EQ(error("query_sessions", {{"filters", {{"origin", "mine"}}}}), "Query is not read-only");
  // The lower-case ü has to match Ü in the stored name. SQLite's own case folding covers ASCII
  // letters only, so this needs a comparison that knows Unicode.
  const auto found = json::parse(answer("query_sessions", {{"filters", {{"search", "ürburg"}}}}));
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)["total"], 1);
  EXPECT_EQ((*found)["items"][0]["id"], "ring");
  // The total counts the matches before paging, so it stays 2 although an offset of 9 and a limit
  // of 0 leave no items.
  EXPECT_EQ(answer("query_sessions", {{"offset", 9}, {"limit", 0}}), R"({"items":[],"total":2})");
}

TEST_F(SessionRequests, UpdateReadsThePatchInItsForms) {
  // The open status matters: a live session takes a new title or favourite mark but refuses a
  // change of context.
  add({.id = "s", .status = "open"});
  // No patch: the row unchanged.
  const std::string before = answer("session_metadata", {{"sessionId", "s"}});
  EXPECT_EQ(answer("update_session_metadata", {{"sessionId", "s"}}), before);
  // A null gameId asks for no context change, so an open session takes it.
  const auto edited = json::parse(answer(
      "update_session_metadata",
      {{"sessionId", "s"}, {"patch", {{"favorite", true}, {"gameId", nullptr}, {"other", 1}}}}));
  ASSERT_TRUE(edited);
  EXPECT_EQ((*edited)["favorite"], true);
  EXPECT_EQ(error("update_session_metadata", {{"sessionId", "s"}, {"patch", {{"gameId", "gt7"}}}}),
            "end the live session before changing its context");
  // The array form: the nine values in order.
  const auto titled = json::parse(
      answer("update_session_metadata",
             {{"sessionId", "s"}, {"patch", json::Value::array({"  Evening  ", "notes", false})}}));
  ASSERT_TRUE(titled);
  EXPECT_EQ((*titled)["title"], "Evening");
  EXPECT_EQ((*titled)["notes"], "notes");
  EXPECT_EQ((*titled)["favorite"], false);
  EXPECT_EQ(
      error("update_session_metadata", {{"sessionId", "x"}, {"patch", json::Value::object()}}),
      "session not found");
}

TEST_F(SessionRequests, DeleteReadsIdAndRetentionReadsDays) {
  // 40 days of 86400000 ms each: older than the default of 30 days and younger than the 50 used
  // below.
  const std::int64_t old = util::now_unix_ms() - 40 * 86'400'000LL;
  add({.id = "a", .started_ms = old});
  add({.id = "b", .started_ms = old});
  add({.id = "c", .started_ms = old});
  // delete_session reads id, not sessionId. With the wrong key it still answers null, so the count
  // is needed to see that nothing was removed.
  EXPECT_EQ(answer("delete_session", {{"sessionId", "a"}}), "null");
  EXPECT_EQ(column("SELECT count(*) FROM sessions"), "3");
  EXPECT_EQ(answer("delete_session", {{"id", "a"}}), "null");
  // Deleting the same session again is no error.
  EXPECT_EQ(answer("delete_session", {{"id", "a"}}), "null");
  EXPECT_EQ(column("SELECT count(*) FROM sessions"), "2");
  // 0 days removes nothing, although both sessions are 40 days old; it does not mean that
  // everything has expired.
  EXPECT_EQ(answer("apply_retention", {{"days", 0}}), "0");
  EXPECT_EQ(answer("apply_retention", {{"days", 50}}), "0");
  EXPECT_EQ(answer("apply_retention", {{"days", 7.5}}), "2") << "30 days";
  EXPECT_EQ(column("SELECT count(*) FROM sessions"), "0");
}

TEST(RetentionDays, NonNegativeIntegersClampedElseThirty) {
  struct Case {
    const char* params;
    std::uint32_t days;
  };
  // 4294967295 is the largest 32-bit unsigned value, and greater numbers are held at it instead of
  // wrapping: 4294967296 would otherwise become 0 and turn the removal off. Huge numbers written
  // as 1e300 are clamped as well, but the small fractional forms 7.0 and 7.5 give 30.
  const Case cases[] = {
      {R"({"days":0})", 0},
      {R"({"days":7})", 7},
      {R"({"days":4294967295})", 4'294'967'295u},
      {R"({"days":4294967296})", 4'294'967'295u},
      {R"({"days":18446744073709551615})", 4'294'967'295u},
      {R"({"days":18446744073709551616})", 4'294'967'295u},  // beyond the JSON integers
      {R"({"days":1e300})", 4'294'967'295u},
      {R"({"days":7.0})", 30},
      {R"({"days":7.5})", 30},
      {R"({"days":-1})", 30},
      {R"({"days":"7"})", 30},
      {R"({"days":null})", 30},
      {R"({})", 30},
      {R"([7])", 30},
  };
  for (const Case& c : cases)
    EXPECT_EQ(retention_days(json::parse(c.params).value()), c.days) << c.params;
  // Numbers in a tree built in code are signed, while the parser gives unsigned ones for
  // non-negative text, so both kinds have to be accepted.
  EXPECT_EQ(retention_days({{"days", 0}}), 0u) << "a signed integer of a built tree";
  EXPECT_EQ(retention_days({{"days", -3}}), 30u);
}

TEST_F(SessionRequests, StorageInfoSumsTheStoredBytes) {
  // Session b has no recording bytes and no laps, so it adds to the session count but not to the
  // sum.
  add({.id = "a", .recording_bytes = 500});
  add({.id = "b"});
  {
    // The handle is confined to this block, so it is closed before storage_info opens the
    // database.
    auto database = db::open_database_in(dir.path()).value();
    varnell_test::db::exec(database,
                           "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,"
                           "samples,trace) VALUES ('a','1',1,1,1,'{}',zeroblob(40),zeroblob(2))");
  }
  // 500 + 40 + 2 = 542, from the recording and the two blobs. The session total is 2.
  EXPECT_EQ(answer("storage_info", nullptr),
            R"({"dataDir":")" + dir.path().string() + R"(","recordingsBytes":542,"sessions":2})");
}

}  // namespace
}  // namespace varnell_core::bridge

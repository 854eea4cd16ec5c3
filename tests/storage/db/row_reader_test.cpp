/*
 * Runs the row readers against small in-memory SQLite tables and checks the values they give and
 * the exact text of their errors. A row reader takes the statement's current row and gives a value
 * or a DbError; collect_rows runs the SQL with the bound tuple and gathers those values into one
 * list, or gives the error instead. read_columns fills several variables from one row that the
 * caller has already stepped to. The last tests cover the parsing of one stored event, NULL lap
 * ids, and how a DbError turns into text on its way up.
 */
#include "storage/db/row_reader.h"

#include <gtest/gtest.h>

#include "storage/db/db_test_support.h"

namespace varnell_core::storage::db {
namespace {

using session::records::LapSummary;
using session::records::serialize_lap_summary;

// Each call opens a separate in-memory database that ends with its connection, so the tests share
// no rows.
Connection memory_db() {
  auto c = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(c);
  return std::move(*c);
}

// The number also sets the id and the time, so two laps differ in all three: lap(1) is "lap-1" at
// 90001.0 ms.
LapSummary lap(std::int32_t number) {
  LapSummary s;
  s.lapId = "lap-" + std::to_string(number);
  s.number = number;
  s.timeMs = 90000.0 + number;
  s.sectorTimes = {1.0};
  return s;
}

// A tiny `stored_laps`-like table: one row per given data text, with a samples column.
Connection laps_db(const std::vector<std::string>& data) {
  Connection db = memory_db();
  // data, samples and trace declare no type, so SQLite stores each value as it was given and the
  // readers meet exactly the storage class the test chose.
  varnell_test::db::exec(db, "CREATE TABLE laps(session_id TEXT, data, samples, trace)");
  for (const auto& d : data)
    EXPECT_TRUE(db.execute("INSERT INTO laps VALUES('s',?1,x'0102',NULL)", d));
  return db;
}

constexpr std::string_view kLapsSql =
    "SELECT data,samples,trace FROM laps WHERE session_id=?1 ORDER BY rowid";

TEST(CollectRows, ReadsEveryRowInOrderOrNothing) {
  Connection db = laps_db({serialize_lap_summary(lap(1)), serialize_lap_summary(lap(2))});
  auto rows = collect_rows(db, kLapsSql, std::tuple{"s"}, next_stored_lap_row);
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].summary, lap(1));
  EXPECT_EQ((*rows)[1].summary, lap(2));
  EXPECT_EQ((*rows)[0].samples, (Blob{1, 2}));
  EXPECT_FALSE((*rows)[0].trace);

  // No matching row is a success with an empty list, not the "no rows" error.
  auto none = collect_rows(db, kLapsSql, std::tuple{"other"}, next_stored_lap_row);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(CollectRows, OneBadSummaryFailsTheWholeList) {
  // The first row is good and the second lacks timeMs, so a reader that kept partial results would
  // show up here.
  Connection db = laps_db({serialize_lap_summary(lap(1)), R"({"number":2})"});
  auto rows = collect_rows(db, "SELECT data FROM laps WHERE session_id=?1 ORDER BY rowid",
                           std::tuple{"s"}, next_lap_summary_row);
  ASSERT_FALSE(rows);
  // The column index comes from the query and the rest from the JSON parser. {"number":2} is 12
  // characters long, so column 12 is the closing brace, where the object ends without its timeMs.
  EXPECT_EQ(
      rows.error().message,
      "Conversion error from type Text at index: 0, missing field `timeMs` at line 1 column 12");
  EXPECT_EQ(rows.error().kind, DbError::Kind::Conversion);
}

TEST(CollectRows, ColumnFailures) {
  Connection db = memory_db();
  // The columns have no declared type, so one table can hold wrong storage classes side by side.
  // 2147483648 is one above the largest 32-bit signed integer. In x'c328' the byte c3 opens a
  // two-byte UTF-8 sequence that 28 cannot continue, and the CAST makes it TEXT without checking
  // it.
  varnell_test::db::exec(db,
                         "CREATE TABLE t(id, car_code, title, samples, flag, time_ms);"
                         "INSERT INTO t VALUES('a', 2147483648, 'x', x'00', 2, 5);"
                         "INSERT INTO t VALUES('b', 7, NULL, 'text', -1, 5.5);"
                         "INSERT INTO t VALUES(x'ff', 7, 'x', NULL, 0, 5);"
                         "INSERT INTO t VALUES(CAST(x'c328' AS TEXT), 7, 'x', NULL, 0, 5);");
  struct Case {
    const char* sql;
    std::string error;
    const char* why;
  };
  // This reads index 3, so the query of the first case places car_code fourth.
  auto small = [](const Statement& row) -> DbResult<std::int32_t> { return row.int32(3); };
  const Case cases[] = {
      {"SELECT id,data,title,car_code FROM (SELECT id,1 AS data,title,car_code FROM t WHERE "
       "id='a')",
       "Integer 2147483648 out of range at index 3", "small integer one above its range"},
      {"SELECT id,samples FROM t WHERE id='b'",
       "Invalid column type Text at index: 1, name: samples", "TEXT where a blob is read"},
      {"SELECT title,samples FROM t WHERE id='b'",
       "Invalid column type Null at index: 0, name: title", "NULL in a text column"},
      {"SELECT id,samples FROM t WHERE rowid=3", "Invalid column type Blob at index: 0, name: id",
       "a BLOB is never text"},
      {"SELECT id,samples FROM t WHERE rowid=4", "invalid utf-8 sequence at index 0",
       "TEXT that is not UTF-8"},
  };
  for (const Case& c : cases) {
    // The starting error is a placeholder; both branches replace it before it is read.
    DbResult<std::vector<int>> r = fail(DbError::no_rows());
    // The SQL text picks the reader: "car_code FROM" occurs in the first case alone.
    if (std::string_view(c.sql).find("car_code FROM") != std::string_view::npos) {
      auto v = collect_rows(db, c.sql, std::tuple{}, small);
      r = v ? DbResult<std::vector<int>>(std::vector<int>(v->begin(), v->end()))
            : fail(std::move(v).error());
    } else {
      // Text is read before the blob, and the first failure returns. For the row 'b' both title
      // and samples are wrong, yet the expected error names index 0.
      auto v = collect_rows(db, c.sql, std::tuple{}, [](const Statement& row) -> DbResult<int> {
        auto text = row.text(0);
        if (!text) return fail(std::move(text).error());
        auto blob = row.optional_blob(1);
        if (!blob) return fail(std::move(blob).error());
        return 0;
      });
      r = v ? DbResult<std::vector<int>>(*v) : fail(std::move(v).error());
    }
    ASSERT_FALSE(r) << c.why;
    EXPECT_EQ(r.error().message, c.error) << c.why;
  }
  // Flags: any non-zero value is true; an INTEGER read as real is the same value.
  auto flags = collect_rows(db, "SELECT flag,time_ms FROM t ORDER BY rowid", std::tuple{},
                            [](const Statement& row) -> DbResult<std::pair<bool, double>> {
                              auto f = row.flag(0);
                              if (!f) return fail(std::move(f).error());
                              auto t = row.real(1);
                              if (!t) return fail(std::move(t).error());
                              return std::pair{*f, *t};
                            });
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags, (std::vector<std::pair<bool, double>>{
                        {true, 5.0}, {true, 5.5}, {false, 5.0}, {false, 5.0}}));
}

// Every kind by its member's type, from the first column given; the first failing column
// ends the read and the members after it keep what they had.
TEST(ReadColumns, EachMemberByItsTypeUntilTheFirstFailure) {
  Connection db = memory_db();
  varnell_test::db::exec(db,
                         "CREATE TABLE t(skip, id, n, small, x, flag, name, count, best, blob);"
                         "INSERT INTO t VALUES(0, 'a', 5, 7, 1.5, 1, NULL, NULL, NULL, x'0102');"
                         "INSERT INTO t VALUES(0, 'b', 'five', 7, 1.5, 1, 'n', 3, 2.5, NULL);");
  // name, count and best start with values, so a NULL column has to clear them; had they started
  // empty, a reader that skipped NULLs would pass too.
  struct Row {
    std::string id;
    std::int64_t n = 0;
    std::int32_t small = 0;
    double x = 0;
    bool flag = false;
    std::optional<std::string> name = "unset";
    std::optional<std::int64_t> count = 9;
    std::optional<double> best = 9;
    std::optional<Blob> blob;
  };
  const auto read = [&](int rowid, Row& r) -> DbStatus {
    VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT * FROM t WHERE rowid=?1"));
    VARNELL_TRY(stmt.bind(1, std::int64_t{rowid}));
    // The step puts the statement on its row; the columns can be read only after it. Columns count
    // from 0 while bound parameters count from 1, so the 1 passed to read_columns skips the column
    // named skip.
    VARNELL_TRY(stmt.step());
    return read_columns(stmt, 1, r.id, r.n, r.small, r.x, r.flag, r.name, r.count, r.best, r.blob);
  };
  Row full;
  ASSERT_TRUE(read(1, full));
  EXPECT_EQ(full.id, "a");
  EXPECT_EQ(full.n, 5);
  EXPECT_EQ(full.small, 7);
  EXPECT_EQ(full.x, 1.5);
  EXPECT_TRUE(full.flag);
  EXPECT_FALSE(full.name);
  EXPECT_FALSE(full.count);
  EXPECT_FALSE(full.best);
  EXPECT_EQ(full.blob, (Blob{1, 2}));

  Row partial;
  auto failed = read(2, partial);
  ASSERT_FALSE(failed);
  // The index counts from the start of the row and not from the first column asked for: skip is 0,
  // id is 1, n is 2.
  EXPECT_EQ(failed.error().message, "Invalid column type Text at index: 2, name: n");
  EXPECT_EQ(partial.id, "b");
  // The row holds 7 here, so 0 shows that nothing after n was read, while id, before it, was
  // already set.
  EXPECT_EQ(partial.small, 0);
  EXPECT_EQ(partial.name, "unset");
}

TEST(StoredEvents, ParserMessageWithPosition) {
  auto ok = next_stored_event(R"({"id":"e","atMs":1,"kind":"sessionEnded","complete":true} )");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->id, "e");
  // The first object takes 57 characters, so the second one starts at column 58. The space after
  // the object in the case above is accepted.
  auto second = next_stored_event(R"({"id":"e","atMs":1,"kind":"sessionEnded","complete":true}{})");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "trailing characters at line 1 column 58");
}

TEST(LapIds, NullIdsReadAsAbsent) {
  Connection db = memory_db();
  varnell_test::db::exec(db, "CREATE TABLE l(lap_id); INSERT INTO l VALUES('a'),(NULL);");
  // The NULL keeps its place in the list, so the positions still match the rows.
  auto ids = collect_rows(db, "SELECT lap_id FROM l ORDER BY rowid", std::tuple{}, next_lap_id_row);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::optional<std::string>>{"a", std::nullopt}));
}

// A database error travels up a function that answers text as its display text, unchanged,
// whether forwarded by hand or by the macros.
TEST(DbError, ForwardsIntoATextResultAsItsDisplayText) {
  auto by_hand = []() -> Result<int> {
    DbResult<int> read = fail(DbError::no_rows());
    if (!read) return fail(std::move(read).error());
    return *read;
  };
  auto by_macro = []() -> Result<int> {
    // The macros take a result and not a bare error, hence the wrapping in DbStatus here and in
    // DbResult below.
    VARNELL_TRY(DbStatus(fail(DbError::invalid_query())));
    return 1;
  };
  auto assigned = []() -> Result<int> {
    VARNELL_ASSIGN_OR_RETURN(auto value, DbResult<int>(fail(DbError::out_of_range(2, 300))));
    return value;
  };
  EXPECT_EQ(by_hand().error(), "Query returned no rows");
  EXPECT_EQ(by_macro().error(), "Query is not read-only");
  EXPECT_EQ(assigned().error(), sql_error_text(DbError::out_of_range(2, 300)));
}

}  // namespace
}  // namespace varnell_core::storage::db

/*
 * Checks the JSON text form of a lap ranking record in both directions, and its use as a column of
 * an outbox row. The writer must give one exact text, with a fixed member order and explicit
 * nulls, and the reader must turn that text back into an equal record. The reader is looser about
 * order and unknown members but strict about types, duplicates and missing members, with errors
 * that name the column. The last test passes the same text through a database table, where a parse
 * error becomes a conversion error of column 0.
 */
#include "storage/ranking/lap_ranking_record.h"

#include <gtest/gtest.h>

#include "storage/db/db_test_support.h"
#include "storage/db/row_reader.h"

namespace varnell_core::storage::ranking {
namespace {

// The strings hold a quote, a backslash, control characters and a two-byte UTF-8 letter, to reach
// the different escapes. The track name is split after \xa4 because the "c" of "ck" is a hex digit
// and would otherwise be taken into the escape.
LapRankingRecord record() {
  return {"sess-1",
          "lap-\"1\"\\",
          1767225600000,
          90000.0,
          "gt7",
          "gt7:track:x",
          "Tr\xc3\xa4"
          "ck\n\x01",
          "gt7:car:1",
          "Car\t\b\f\r",
          std::nullopt,
          std::nullopt,
          "race",
          3};
}

constexpr const char* kText =
    R"({"sourceSessionId":"sess-1","lapId":"lap-\"1\"\\","completedMs":1767225600000,)"
    R"("timeMs":90000.0,"gameId":"gt7","trackKey":"gt7:track:x","trackName":"Tr)"
    "\xc3\xa4"
    R"(ck\n\u0001","carKey":"gt7:car:1","carName":"Car\t\b\f\r","vehicleClassKey":null,)"
    R"("vehicleClassName":null,"sessionType":"race","consentGeneration":3})";

std::string error_of(std::string_view text) {
  auto r = parse_lap_ranking_record(text);
  return r ? std::string("(read)") : json::json_error_text(r.error());
}

TEST(LapRankingRecord, ThirteenMembersWithEscapes) {
  EXPECT_EQ(serialize_lap_ranking_record(record()), kText);
  auto back = parse_lap_ranking_record(kText);
  ASSERT_TRUE(back) << json::json_error_text(back.error());
  EXPECT_EQ(*back, record());
}

TEST(LapRankingRecord, ReadingCases) {
  // Everything but lapId, up to the closing brace, so a case can put its own opening in front.
  const std::string tail = R"("sourceSessionId":"s","completedMs":5,"timeMs":90000,"gameId":"gt7",)"
                           R"("trackKey":"t","trackName":"T","carKey":"c","carName":"C",)"
                           R"("sessionType":"race","consentGeneration":1})";
  struct Case {
    std::string text;
    std::string error;
    const char* why;
  };
  // The text in from has to occur, since replace throws when find returns npos.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string t = R"({"lapId":"l",)" + tail;
    return t.replace(t.find(from), from.size(), to);
  };
  // Columns count up to the last character read. The repeated key ends at 20: 13 characters for
  // {"lapId":"l", and 7 for the second "lapId" with its quotes.
  const Case cases[] = {
      {R"({"lapId":"l","x":[{"y":1}],)" + tail, "(read)", "other order, unknown member, no class"},
      {R"({"lapId":"l",)" + tail.substr(0, tail.find(R"("carKey")")) +
           R"("carName":"C","sessionType":"race","consentGeneration":1})",
       "missing field `carKey` at line 1 column 169", "no carKey"},
      {R"({"lapId":"l","lapId":"m",)" + tail, "duplicate field `lapId` at line 1 column 20",
       "lapId twice"},
      {replaced(R"("completedMs":5)", R"("completedMs":5.0)"),
       "invalid type: floating point `5.0`, expected i64 at line 1 column 52",
       "fractional completedMs"},
      {replaced(R"("timeMs":90000)", R"("timeMs":null)"),
       "invalid type: null, expected f64 at line 1 column 64", "null time"},
      {R"({"lapId":"l",)" + tail + " {}", "trailing characters at line 1 column 184",
       "second value"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.why;
  // A time without a fraction is accepted for a double, and absent class members read as empty,
  // like null.
  auto r = parse_lap_ranking_record(R"({"lapId":"l",)" + tail);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->timeMs, 90000.0);
  EXPECT_FALSE(r->vehicleClassName);
}

TEST(LapRankingRecord, OutboxRowFailsWithTheConversionOfColumnZero) {
  auto db = varnell_test::db::raw_open(":memory:");
  varnell_test::db::exec(db, "CREATE TABLE o(payload TEXT)");
  ASSERT_TRUE(db.execute("INSERT INTO o VALUES(?1)", serialize_lap_ranking_record(record())));
  auto rows = db::collect_rows(db, "SELECT payload FROM o", std::tuple{}, next_ranking_outbox_row);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front(), record());
  // This row has no carKey. It comes second, so the good first row is read before the failure, and
  // the collection still returns an error instead of one record.
  ASSERT_TRUE(db.execute("INSERT INTO o VALUES(?1)",
                         std::string(R"({"sourceSessionId":"s","lapId":"l",)"
                                     R"("completedMs":1,"timeMs":1,"gameId":"g",)"
                                     R"("trackKey":"k","trackName":"n"})")));
  rows = db::collect_rows(db, "SELECT payload FROM o ORDER BY rowid", std::tuple{},
                          next_ranking_outbox_row);
  ASSERT_FALSE(rows);
  EXPECT_EQ(
      rows.error().message,
      "Conversion error from type Text at index: 0, missing field `carKey` at line 1 column 106");
  // SQL reads the stored time in both of its forms.
  EXPECT_EQ(
      varnell_test::db::one(db, "SELECT json_extract(payload,'$.timeMs') FROM o WHERE rowid=1"),
      "90000.0");
}

}  // namespace
}  // namespace varnell_core::storage::ranking

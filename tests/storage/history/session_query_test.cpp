/*
 * Pins down how a session query is read from JSON: the defaults for missing keys, the object form,
 * the positional array form and the refusal of wrong types. Apart from the empty object, which is
 * handed over as a built value, the cases start as text and go through parse_text. The reader
 * checks types and known variants; ranges that make no sense and odd texts for sort or origin
 * pass.
 */
#include "storage/history/session_query.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::storage::history {
namespace {

// Flattens the structured JSON error into its text, so a refusal can be checked by searching the
// message.
Result<SessionQuery> parse_text(const std::string& text) {
  auto parsed = json::read_text(text, read_session_query);
  if (!parsed) return fail(json::json_error_text(parsed.error()));
  return std::move(parsed).value();
}

TEST(SessionQueryReader, DefaultsAndBothForms) {
  const auto empty = parse_session_query(json::Value::object());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->offset, 0u);
  EXPECT_EQ(empty->limit, 50u);
  EXPECT_EQ(empty->sort, "newest");
  EXPECT_EQ(empty->filters.search, "");
  EXPECT_FALSE(empty->filters.gameId || empty->filters.origin || empty->filters.fromMs);
  EXPECT_FALSE(empty->filters.favoritesOnly);

  // The array form: values in field order, also inside `filters`; missing ones default.
  const auto array =
      parse_text(R"([["monza","acc","acc:car:x",null,5,-7,"race","own",true],10,20,"oldest"])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->filters.search, "monza");
  EXPECT_EQ(array->filters.gameId, model::GameId::Acc);
  EXPECT_EQ(array->filters.carKey, "acc:car:x");
  EXPECT_FALSE(array->filters.trackKey);
  EXPECT_EQ(array->filters.fromMs, 5);
  // A negative end that lies before fromMs is accepted, because the reader does not compare the
  // two bounds.
  EXPECT_EQ(array->filters.toMs, -7);
  EXPECT_EQ(array->filters.sessionType, context::SessionType::Race);
  EXPECT_EQ(array->filters.origin, "own");
  EXPECT_TRUE(array->filters.favoritesOnly);
  EXPECT_EQ(array->offset, 10u);
  EXPECT_EQ(array->limit, 20u);
  EXPECT_EQ(array->sort, "oldest");

  // The unknown keys `page` and `colour` are skipped without an error, at the top level and inside
  // `filters`.
  const auto unknown = parse_text(R"({"page":3,"filters":{"colour":"red","gameId":null}})");
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_FALSE(unknown->filters.gameId) << "null unsets an optional filter";
  // `origin` and `sort` are any text here; the query refuses values outside their sets.
  const auto texts = parse_text(R"({"sort":"Newest","filters":{"origin":"Own"}})");
  ASSERT_TRUE(texts) << texts.error();
}

TEST(SessionQueryReader, StrictTypes) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  // Null is refused for fields that have a plain default, while an optional filter such as gameId
  // takes it as unset. 4294967296 is 2^32, one more than a 32-bit unsigned limit can hold. In the
  // last case the array has a fifth value after filters, offset, limit and sort.
  const Case cases[] = {
      {R"({"filters":{"search":null}})", "invalid type: null, expected a string"},
      {R"({"filters":{"favoritesOnly":null}})", "invalid type: null"},
      {R"({"filters":null})", "invalid type: null"},
      {R"({"offset":null})", "invalid type: null"},
      {R"({"limit":null})", "invalid type: null"},
      {R"({"sort":null})", "invalid type: null"},
      {R"({"offset":-1})", "-1"},
      {R"({"limit":2.5})", "floating point"},
      {R"({"limit":4294967296})", "4294967296"},
      {R"({"filters":{"fromMs":1.5}})", "floating point"},
      {R"({"filters":{"gameId":"GT7"}})", "unknown variant `GT7`"},
      {R"({"filters":{"sessionType":"sprint"}})", "unknown variant `sprint`"},
      {R"({"filters":{"carKey":5}})", "invalid type: integer"},
      {R"({"filters":"monza"})", "invalid type: string"},
      {R"({"limit":5,"limit":6})", "duplicate field `limit`"},
      {R"("everything")", "invalid type: string"},
      {R"([{},0,50,"newest","extra"])", "trailing characters"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_text(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.error().find(c.error_part), std::string::npos)
        << c.text << " -> " << parsed.error();
  }
  // The largest 32-bit value still reads, which puts the boundary exactly between this and the
  // refused 4294967296.
  EXPECT_TRUE(parse_text(R"({"limit":4294967295,"offset":0})"));
}

}  // namespace
}  // namespace varnell_core::storage::history

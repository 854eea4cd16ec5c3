/*
 * Checks the paged, filtered and searchable list of sessions. Most tests insert rows and send JSON
 * parameters through ask(), which parses them, runs the query and returns the page's ids as one
 * comma-separated string, or the error text. That way one comparison covers both which sessions
 * match and their order. The last two tests look closer: one lets a second connection commit in
 * the middle of a read, the other inspects the SQL conditions and their parameters directly.
 */
#include "storage/history/session_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_fixtures.h"
#include "support/paths.h"

namespace varnell_core::storage::history {
namespace {

using model::GameId;
using varnell_test::db::insert_session;
using varnell_test::db::keyed_context;
using varnell_test::db::SessionRow;

// The directory is declared before the database, which is opened inside it and destroyed first.
class SessionHistory : public ::testing::Test {
 protected:
  SessionHistory() : db_(db::open_database(dir_ / "gt7.db").value()) {}

  void add(SessionRow row) { insert_session(db_, row); }

  // The ids of the page, or the error text.
  std::string ask(const json::Value& params, std::int64_t* total = nullptr) {
    // The two failures get different prefixes. An unknown sort or origin passes the parser and is
    // refused by the query.
    auto query = parse_session_query(params);
    if (!query) return "bad params: " + query.error();
    auto page = query_session_history(db_, *query);
    if (!page) return "error: " + db::sql_error_text(std::move(page).error());
    // Written only on success, so a caller that presets -1 can tell that no total arrived.
    if (total) *total = page->total;
    std::string ids;
    for (const auto& s : page->items) ids += (ids.empty() ? "" : ",") + s.id;
    return ids;
  }
  std::string search(const std::string& text) {
    // Sorted oldest first, so the expected ids read in the order of their start times.
    return ask({{"filters", {{"search", text}}}, {"sort", "oldest"}});
  }

  varnell_test::TempDir dir_;
  db::SessionDatabase db_;
};

TEST_F(SessionHistory, PagesNewestFirstWithTheTotalOfAllMatches) {
  // The ids s1000 to s1119 have the starts 0 to 119, so an id shows its place in the order.
  for (int i = 0; i < 120; ++i) add({.id = "s" + std::to_string(1000 + i), .started_ms = i});
  struct Case {
    json::Value params;
    std::size_t count;
    const char* first;  // id of the first item, or "" for none
  };
  // The default limit is 50, and limits are brought into the range 1 to 100: 0 gives one item and
  // 500 gives 100. Skipping 100 of 120 rows, newest first, leaves 20, starting at s1019. An offset
  // at or past the end gives an empty page, up to the largest unsigned 32-bit value.
  const Case cases[] = {
      {json::Value::object(), 50, "s1119"},
      {{{"limit", 0}}, 1, "s1119"},
      {{{"limit", 500}}, 100, "s1119"},
      {{{"limit", 100}, {"offset", 100}}, 20, "s1019"},
      {{{"offset", 120}}, 0, ""},
      {{{"offset", 4294967295u}}, 0, ""},
      {{{"sort", "oldest"}, {"limit", 3}, {"offset", 1}}, 3, "s1001"},
  };
  for (const Case& c : cases) {
    std::int64_t total = -1;
    const std::string ids = ask(c.params, &total);
    // One more id than commas, except that an empty string holds none.
    const std::size_t count = ids.empty() ? 0 : std::count(ids.begin(), ids.end(), ',') + 1;
    EXPECT_EQ(count, c.count) << json::dump(c.params) << ": " << ids;
    EXPECT_EQ(ids.substr(0, ids.find(',')), c.first) << json::dump(c.params);
    // The total ignores limit and offset, even when the page is empty.
    EXPECT_EQ(total, 120) << json::dump(c.params);
  }
}

TEST_F(SessionHistory, EqualStartsComeByIdInTheSortsDirection) {
  for (const char* id : {"b", "c", "a"}) add({.id = id, .started_ms = 5});
  // The greatest id with the earliest start, which shows that the id decides only between equal
  // starts.
  add({.id = "z", .started_ms = 4});
  EXPECT_EQ(ask({{"sort", "newest"}}), "c,b,a,z");
  EXPECT_EQ(ask({{"sort", "oldest"}}), "z,a,b,c");
}

TEST_F(SessionHistory, FiltersAreInclusiveAndCombined) {
  add({.id = "early", .started_ms = 100, .context = keyed_context(GameId::Acc, "A", "Spa")});
  add({.id = "start", .started_ms = 200, .context = keyed_context(GameId::Acc, "A", "Spa")});
  add({.id = "end",
       .started_ms = 300,
       .favorite = true,
       .context = keyed_context(GameId::Acc, "B", "Spa")});
  auto race = keyed_context(GameId::Gt7, "C", "monza");
  // keyed_context leaves the type unknown, as the case for "unknown" below relies on.
  race.sessionType = context::SessionType::Race;
  add({.id = "late", .started_ms = 400, .context = race});
  struct Case {
    json::Value filters;
    const char* ids;  // oldest first
  };
  // Both time bounds include their own value, so 200 to 300 finds the sessions at exactly 200 and
  // 300. Filters given together must all hold: the last case drops "early", which has the car key
  // but starts at 100. A null value or a false favoritesOnly adds no condition.
  const Case cases[] = {
      {{{"fromMs", 200}, {"toMs", 300}}, "start,end"},
      {{{"toMs", 100}}, "early"},
      {{{"gameId", "acc"}}, "early,start,end"},
      {{{"gameId", "acc"}, {"carKey", "acc:car:a"}}, "early,start"},
      {{{"trackKey", "gt7:track:monza"}}, "late"},
      {{{"sessionType", "race"}}, "late"},
      {{{"sessionType", "unknown"}}, "early,start,end"},
      {{{"favoritesOnly", true}}, "end"},
      {{{"favoritesOnly", false}, {"gameId", nullptr}}, "early,start,end,late"},
      {{{"carKey", "acc:car:a"}, {"fromMs", 150}}, "start"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask({{"filters", c.filters}, {"sort", "oldest"}}), c.ids) << json::dump(c.filters);
}

// The live session with a driver is neither own nor imported, so it appears only when the origin
// is not restricted.
TEST_F(SessionHistory, OriginSeparatesOwnFromImportedAndOtherDrivers) {
  add({.id = "own", .started_ms = 1});
  add({.id = "driver", .started_ms = 2, .driver = "Alex"});
  add({.id = "imported", .started_ms = 3, .source = "imported", .driver = "Sam"});
  const auto with_origin = [&](const json::Value& origin) {
    return ask({{"filters", {{"origin", origin}}}, {"sort", "oldest"}});
  };
  EXPECT_EQ(with_origin("own"), "own");
  EXPECT_EQ(with_origin("imported"), "imported");
  EXPECT_EQ(with_origin("all"), "own,driver,imported");
  // Null means no restriction, whereas an empty string is refused below like any unknown word.
  EXPECT_EQ(with_origin(nullptr), "own,driver,imported");
  // Exact comparisons; the refusal is the invalid-query error.
  for (const char* origin : {"Own", "own ", "mine", ""})
    EXPECT_EQ(with_origin(origin), "error: Query is not read-only") << origin;
  for (const char* sort : {"Newest", "newest ", "latest"})
    EXPECT_EQ(ask({{"sort", sort}}), "error: Query is not read-only") << sort;
}

TEST_F(SessionHistory, SearchFindsTextInAnyFieldWithTheFullCaseMapping) {
  add({.id = "monza", .started_ms = 1, .track_name = "MONZA"});
  add({.id = "across", .started_ms = 2, .title = "Evening", .car_name = "Porsche 911"});
  add({.id = "ring", .started_ms = 3, .track_name = "NÜRBURGRING"});
  add({.id = "notes", .started_ms = 4, .notes = "brake ABC later"});
  add({.id = "driver", .started_ms = 5, .source = "imported", .driver = "Élodie"});
  add({.id = "acute", .started_ms = 6, .title = "café"});
  add({.id = "ACUTE", .started_ms = 7, .title = "CAFÉ"});
  struct Case {
    const char* text;
    const char* ids;
  };
  // The search text is trimmed at both ends and lower-cased, then looked for as one piece in the
  // lower-cased, joined fields. Blanks inside it count, so two between "porsche" and "911" don't
  // match the single one stored. The mapping covers letters outside ASCII, which SQLite's own
  // lower() leaves alone.
  const Case cases[] = {
      {"  MoNzA ", "monza"},
      {"evening porsche", "across"},  // title and car name joined by one blank
      {"ürburg", "ring"},
      {"ÜRBURG", "ring"},
      {"abc", "notes"},
      {"élodie", "driver"},
      {"é", "driver,acute,ACUTE"},  // É and é find both
      {"É", "driver,acute,ACUTE"},
      {"\t \u3000", "monza,across,ring,notes,driver,acute,ACUTE"},  // blanks only: no condition
      {"porsche  911", ""},
      {"%", ""},  // no LIKE wildcards
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.text), c.ids) << c.text;
}

TEST_F(SessionHistory, CountAndPageReadOneSnapshot) {
  add({.id = "a", .started_ms = 1});
  auto other = db::open_database(dir_ / "gt7.db").value();
  // The insert runs while the query's transaction already holds its read lock. It can go through
  // only if the journal mode lets a writer commit beside a reader, as WAL does.
  varnell_test::db::CommitInBetween in_between(
      db_, other, "INSERT INTO sessions(id,started_ms) VALUES ('late',2)");
  std::int64_t total = 0;
  // Neither the count nor the page may see the new row. Read outside a common transaction, the two
  // could disagree.
  EXPECT_EQ(ask(json::Value::object(), &total), "a");
  EXPECT_EQ(total, 1);
  // Without this check the test would also pass if the insert had never happened. The helper keeps
  // its result and does not run the statement again during the next query.
  ASSERT_TRUE(in_between.committed()) << "the other connection committed during the read";
  EXPECT_EQ(ask(json::Value::object(), &total), "late,a");
  EXPECT_EQ(total, 2);
}

TEST_F(SessionHistory, ConditionsAreNumberedInTheOrderTheyAreAdded) {
  HistoryConditions where;
  push_history_condition(where, "json_extract(s.context,'$.gameId')", "=", std::string("acc"));
  push_history_condition(where, "s.started_ms", ">=", std::int64_t{5});
  // The leading 1=1 lets each condition follow an AND, and leaves valid SQL when no filter is set.
  EXPECT_EQ(where.joined(),
            "1=1 AND json_extract(s.context,'$.gameId') = ?1 AND s.started_ms >= ?2");
  SessionFilters filters;
  filters.search = " x ";
  filters.toMs = 9;
  filters.favoritesOnly = true;
  filters.origin = "imported";
  const auto built = history_conditions(filters);
  ASSERT_TRUE(built);
  // The 1=1 and four filters. Only toMs and the search bind a parameter; favourites and origin add
  // a condition without one.
  EXPECT_EQ(built->conditions.size(), 5u);
  EXPECT_EQ(built->conditions[2],
            "instr(varnell_lower(s.title||' '||s.car_name||' '||s.track_name||' '||s.notes||' '||"
            "COALESCE(s.driver,'')),?2)>0");
  // Numbers follow the parameters and not the conditions: toMs is ?1 and the search ?2, stored at
  // index 1 and already trimmed from " x ".
  ASSERT_EQ(built->params.size(), 2u);
  EXPECT_EQ(std::get<std::string>(built->params[1]), "x");
}

}  // namespace
}  // namespace varnell_core::storage::history

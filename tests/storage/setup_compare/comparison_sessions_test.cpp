/*
 * Fills temporary databases and checks which sessions of a game are offered for a setup
 * comparison, in what order, and when the list reports that it was cut. A session that doesn't
 * qualify is left out silently, while one whose stored JSON can't be read makes the whole call
 * fail. Most checks go through list and ids, which reduce the result to session ids in order; the
 * failure test calls the listing directly to see its error.
 */
#include "storage/setup_compare/comparison_sessions.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "storage/setup_compare/compare_fixtures.h"

namespace varnell_core::storage::setup_compare {
namespace {

using varnell_test::compare::CompareDb;
using varnell_test::compare::setup;
using varnell_test::setups::context_json;
using varnell_test::setups::kCar;
using varnell_test::setups::kSpa;

// Throws on a database error, so a test that expects a list fails with the error's message instead
// of reading a missing value.
SetupComparisonCandidates list(db::Connection& db, model::GameId game = model::GameId::Gt7) {
  auto out = list_setup_comparison_sessions(db, game);
  if (!out) throw std::runtime_error(out.error().message);
  return std::move(out).value();
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the selection.
std::vector<std::string> ids(const SetupComparisonCandidates& c) {
  std::vector<std::string> out;
  for (const auto& s : c.sessions) out.push_back(s.sessionId);
  return out;
}

TEST(ListSetupComparisonSessions, OwnCountedSessionsWithAFittingDeclarationNewestFirst) {
  CompareDb f;
  f.session("old", setup("s1"), context_json(), 1'000);
  f.session("new", setup("s2"), context_json(), 3'000);
  f.session("tie-a", setup("s3"), context_json(), 2'000);
  f.session("tie-b", setup("s4"), context_json(), 2'000);
  // Left out: no declaration, another game, no track, a blank track, another driver's,
  // imported, excluded from statistics, and a declaration that no longer fits the car.
  varnell_test::rows::insert_session(f.db, varnell_test::setups::own_session("bare"));
  // The setup is moved to the other game's car so that it fits its session. Only the game then
  // keeps it off the first list, and the F1 list below must show it.
  auto f1 = setup("s5");
  f1.gameId = model::GameId::F1;
  f1.carKey = "f1:car:1";
  f.session("f1", f1, R"({"gameId":"f1","carKey":"f1:car:1","trackKey":"f1:track:1"})");
  f.session("no-track", setup("s6"), context_json(kCar, ""));
  f.session("blank-track", setup("s7"), context_json(kCar, " "));
  varnell_test::rows::insert_session(
      f.db, {.id = "driver", .context = context_json(), .driver = "Other", .car_name = "Car"});
  // This row and the next two also get a declaration, so that only the one field set differently
  // can be what leaves them out.
  f.declare("driver", setup("s8"));
  varnell_test::rows::insert_session(
      f.db, {.id = "imported", .context = context_json(), .source = "imported", .car_name = "C"});
  f.declare("imported", setup("s9"));
  varnell_test::rows::insert_session(
      f.db,
      {.id = "excluded", .context = context_json(), .excluded_from_stats = true, .car_name = "C"});
  f.declare("excluded", setup("s10"));
  f.session("edited", setup("s11"), context_json("gt7:car:7", kSpa));

  const auto out = list(f.db);
  // Start times 3,000, 2,000, 2,000 and 1,000. Of the two equal ones, tie-b comes first, the later
  // insert and the greater id.
  EXPECT_EQ(ids(out), (std::vector<std::string>{"new", "tie-b", "tie-a", "old"}));
  EXPECT_FALSE(out.truncated);
  const json::Value v = setup_comparison_sessions_value(out);
  // Comparing the whole text catches an added, renamed or missing key. Keys come out in
  // alphabetical order, and absent values are written as null.
  EXPECT_EQ(json::dump(v["sessions"][0]),
            R"({"carKey":"gt7:car:24","carName":"Mazda RX-Vision GT3","contextOrigin":"",)"
            R"("fuelUnit":null,"gameId":"gt7","sessionId":"new","sessionType":"practice",)"
            R"("setupName":"Setup s2","startedMs":3000,"title":"Title new",)"
            R"("trackKey":"gt7:track:spa","trackName":"Spa-Francorchamps",)"
            R"("vehicleClassKey":null,"vehicleClassName":null})");
  EXPECT_EQ(ids(list(f.db, model::GameId::F1)), std::vector<std::string>{"f1"});
  EXPECT_TRUE(list(f.db, model::GameId::Acc).sessions.empty());
}

TEST(ListSetupComparisonSessions, ExaminesAtMostFiveHundredRows) {
  // The limit counts rows examined, not rows listed. With 501 rows, s500 down to s1 are examined,
  // s500 is skipped, 499 are listed and s0 is never reached, hence truncated. With 500 rows the
  // list is just as long but complete.
  struct Case {
    int rows;
    std::size_t listed;
    bool truncated;
  };
  for (const Case& c : {Case{500, 499, false}, Case{501, 499, true}, Case{600, 499, true}}) {
    CompareDb f;
    // One transaction around all inserts avoids a commit for each of up to 1,200 statements.
    ASSERT_TRUE(f.db.execute_batch("BEGIN"));
    for (int i = 0; i < c.rows; ++i) {
      // The newest row's declaration no longer fits: examined, not listed.
      const bool edited = i == c.rows - 1;
      f.session("s" + std::to_string(i), setup("x"),
                context_json(edited ? "gt7:car:7" : kCar, kSpa), 1'000 + i);
    }
    ASSERT_TRUE(f.db.execute_batch("COMMIT"));
    const auto out = list(f.db);
    EXPECT_EQ(out.sessions.size(), c.listed) << c.rows;
    EXPECT_EQ(out.truncated, c.truncated) << c.rows;
    // The newest row is the one skipped, so the list starts one below it: s498 for 500 rows.
    EXPECT_EQ(out.sessions.front().sessionId, "s" + std::to_string(c.rows - 2)) << c.rows;
  }
}

TEST(ListSetupComparisonSessions, AnUnreadableRowFailsTheList) {
  struct Case {
    const char* context;
    const char* setup;
    const char* error;
  };
  // A readable declaration, so that in the first case only the context is at fault. The cases hold
  // a pointer into this string, so it must outlive them.
  const std::string fine = setups::write_session_setup_json({setup("x"), 1});
  const Case cases[] = {
      {R"({"gameId":"gt7","carKey":"gt7:car:24","trackKey":"gt7:track:spa","sessionType":5})",
       fine.c_str(), "invalid type: integer `5`, expected"},
      {nullptr, R"({"setup":{},"assignedMs":1})", "missing field `id`"},
  };
  for (const Case& c : cases) {
    CompareDb f;
    f.session("S", setup("x"), c.context ? c.context : context_json());
    // The fixture can only write a well-formed declaration, so the case's text replaces it
    // afterwards.
    ASSERT_TRUE(f.db.execute("UPDATE session_setups SET data=?1", std::string(c.setup)));
    auto out = list_setup_comparison_sessions(f.db, model::GameId::Gt7);
    ASSERT_FALSE(out) << c.error;
    // Tests that the message starts with the expected text; what follows it is left open.
    EXPECT_EQ(out.error().message.rfind(c.error, 0), 0u) << out.error().message;
  }
}

}  // namespace
}  // namespace varnell_core::storage::setup_compare

/*
 * Checks how a setup is assigned to a session and read back, against a database in a temporary
 * directory. Each test, or each case of a table, starts from a new fixture, so declarations made
 * by one cannot reach another. What assigning returns is compared with what a separate load finds,
 * which shows that the returned record and the stored one agree. Refusals are told apart by their
 * messages.
 */
#include "storage/setup_library/session_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/db/session_database.h"
#include "storage/setup_library/setup_library.h"
#include "support/paths.h"
#include "support/setup_rows.h"
#include "util/clock.h"

namespace varnell_core::storage::setup_library {
namespace {

using setups::SessionSetup;
using varnell_test::TempDir;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;
using varnell_test::setups::context_json;
using varnell_test::setups::insert_setup;
using varnell_test::setups::kMonza;
using varnell_test::setups::kSpa;
using varnell_test::setups::library_setup;
using varnell_test::setups::own_session;
using varnell_test::setups::parameter;

// Session "S" (car 24 at Spa), "M" (car 24 at Monza), "O" (car 7 at Spa); library setups
// "free" (any layout of car 24), "spa" (bound to Spa) and "car7" (car 7).
struct SessionSetupFixture {
  // Members are built in this order and destroyed in reverse: db needs the path of dir to open,
  // and it closes before dir goes.
  TempDir dir;
  db::SessionDatabase db = open_db(dir.path());
  SessionSetupFixture() {
    insert_session(db, own_session("S"));
    insert_session(db, own_session("M", context_json("gt7:car:24", kMonza)));
    insert_session(db, own_session("O", context_json("gt7:car:7", kSpa)));
    insert_setup(db, library_setup("free", "Free", {parameter("Camber", -2, "deg")}));
    insert_setup(db, library_setup("spa", "Spa only", {parameter("Camber", -3, "deg")}, kSpa));
    auto car7 = library_setup("car7", "Other car", {parameter("Camber", -1, "deg")});
    car7.carKey = "gt7:car:7";
    insert_setup(db, car7);
  }

  // An empty result means that nothing is declared. A failed load throws instead, so an
  // expectation of "no setup" cannot pass because of a database or parse error.
  std::optional<SessionSetup> declared(const std::string& session) {
    auto loaded = load_session_setup(db, session);
    if (!loaded) throw std::runtime_error(loaded.error().message);
    return *loaded;
  }
};

TEST(AssignSessionSetup, TheSetupMustFitTheSessionsGameCarAndLayout) {
  struct Case {
    const char* session;
    const char* setup;
    bool fits;
    const char* why;
  };
  const Case cases[] = {
      {"S", "free", true, "layout-free setup on its car"},
      {"M", "free", true, "layout-free setup on another track of its car"},
      {"S", "spa", true, "layout-bound setup on its own layout"},
      {"M", "spa", false, "layout-bound setup elsewhere"},
      {"S", "car7", false, "another car"},
  };
  for (const Case& c : cases) {
    // "S" gets a setup in the first case and must have none in the last, so the cases cannot share
    // a database.
    SessionSetupFixture f;
    auto assigned = assign_session_setup(f.db, c.session, std::string_view(c.setup));
    EXPECT_EQ(static_cast<bool>(assigned), c.fits) << c.why;
    if (!c.fits) {
      EXPECT_EQ(assigned.error().message, "setup game, car or layout is incompatible") << c.why;
      EXPECT_FALSE(f.declared(c.session)) << c.why;
    } else {
      // The outer result tells success, the optional inside tells whether a setup is now declared,
      // so both have to be tested.
      ASSERT_TRUE(*assigned) << c.why;
      EXPECT_EQ((*assigned)->setup.id, c.setup) << c.why;
      EXPECT_EQ(f.declared(c.session), *assigned) << c.why;
    }
  }
}

TEST(AssignSessionSetup, ASecondAssignmentReplacesTheFirst) {
  SessionSetupFixture f;
  const std::int64_t before = util::now_unix_ms();
  auto first = assign_session_setup(f.db, "S", std::string_view("free"));
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_GE(static_cast<std::int64_t>((*first)->assignedMs), before);
  auto second = assign_session_setup(f.db, "S", std::string_view("spa"));
  ASSERT_TRUE(second) << second.error().message;
  // Both calls may fall in the same millisecond, so equal times pass. With the checks around it
  // this gives before <= first <= second <= now.
  EXPECT_GE((*second)->assignedMs, (*first)->assignedMs);
  EXPECT_LE(static_cast<std::int64_t>((*second)->assignedMs), util::now_unix_ms());
  EXPECT_EQ(f.declared("S"), *second);
  // Counts the whole table, since a load by session might not reveal a row left over from the
  // first assignment.
  auto statement = f.db.prepare("SELECT count(*) FROM session_setups");
  ASSERT_TRUE(statement && statement->step());
  EXPECT_EQ(*statement->integer(0), 1);
}

TEST(AssignSessionSetup, AFailureKeepsThePreviousDeclaration) {
  SessionSetupFixture f;
  auto first = assign_session_setup(f.db, "S", std::string_view("free"));
  ASSERT_TRUE(first);
  // One refusal comes from an id the library does not hold, the other from a setup for another
  // car. Neither may clear or overwrite what "S" already has.
  auto unknown = assign_session_setup(f.db, "S", std::string_view("nope"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "Query returned no rows");
  auto wrong = assign_session_setup(f.db, "S", std::string_view("car7"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(f.declared("S"), *first);
  auto missing = assign_session_setup(f.db, "nope", std::string_view("free"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "session not found");
}

TEST(AssignSessionSetup, ClearingNeedsAnOwnSessionButNoDeclaration) {
  SessionSetupFixture f;
  // Passing std::nullopt clears. With nothing declared this is still a success, holding an empty
  // optional.
  auto nothing = assign_session_setup(f.db, "S", std::nullopt);
  ASSERT_TRUE(nothing) << nothing.error().message;
  EXPECT_FALSE(*nothing);
  ASSERT_TRUE(assign_session_setup(f.db, "S", std::string_view("free")));
  auto cleared = assign_session_setup(f.db, "S", std::nullopt);
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(*cleared);
  EXPECT_FALSE(f.declared("S"));

  // "D" has a known car but another driver. Clearing is refused although no setup has to fit, so
  // the rule on the session holds for clearing as for assigning.
  insert_session(f.db,
                 {.id = "D", .context = context_json(), .driver = "Someone", .car_name = "Car"});
  auto other = assign_session_setup(f.db, "D", std::nullopt);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message, "a saved setup requires an own live session with a known car");
}

TEST(AssignSessionSetup, TheSnapshotOutlivesRenameAndDelete) {
  SessionSetupFixture f;
  auto assigned = assign_session_setup(f.db, "S", std::string_view("free"));
  ASSERT_TRUE(assigned);
  // The update changes the library row while the declaration keeps its own copy, so the name stays
  // "Free". Deleting the row must leave the whole record, assignedMs included, as first returned.
  ASSERT_TRUE(update_setup(f.db, {"free", "Renamed", "changed"}));
  EXPECT_EQ(f.declared("S")->setup.name, "Free");
  ASSERT_TRUE(delete_setup(f.db, "free"));
  EXPECT_EQ(f.declared("S"), *assigned);
}

TEST(LoadSessionSetup, NoneWithoutDeclarationOrSessionAndGoneWithTheSession) {
  SessionSetupFixture f;
  EXPECT_FALSE(f.declared("S"));
  // Loading for an unknown session is an empty success, unlike assigning, which fails with
  // "session not found".
  EXPECT_FALSE(f.declared("no such session"));
  ASSERT_TRUE(assign_session_setup(f.db, "S", std::string_view("free")));
  ASSERT_TRUE(f.declared("S"));
  ASSERT_TRUE(f.db.execute("DELETE FROM sessions WHERE id='S'"));
  EXPECT_FALSE(f.declared("S"));
}

TEST(LoadSessionSetup, AStoredTextThatDoesNotReadBack) {
  struct Case {
    std::string data;
    const char* error;
  };
  // In the first text the inner object closes at column 11: the outer brace is 1, "setup" with its
  // quotes 2 to 8, the colon 9, the inner braces 10 and 11. The second reads as JSON but has no
  // parameters. The third is blank, so an error about its size shows that the length is checked
  // before parsing.
  const Case cases[] = {
      {R"({"setup":{},"assignedMs":1})", "missing field `id` at line 1 column 11"},
      {R"({"setup":)" + setups::write_saved_setup_json(library_setup("x", "X", {})) +
           R"(,"assignedMs":1})",
       "invalid session setup"},
      {std::string(65'537, ' '), "setup data is too large"},
  };
  for (const Case& c : cases) {
    SessionSetupFixture f;
    ASSERT_TRUE(
        f.db.execute("INSERT INTO session_setups(session_id,data) VALUES ('S',?1)", c.data));
    auto loaded = load_session_setup(f.db, "S");
    ASSERT_FALSE(loaded) << c.error;
    EXPECT_EQ(loaded.error().message, c.error);
  }
}

}  // namespace
}  // namespace varnell_core::storage::setup_library

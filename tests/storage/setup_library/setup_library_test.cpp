/*
 * Checks saving, updating, deleting and listing library setups on a temporary database. A draft
 * names a session, and saving takes game, car and track from it, so the fixture inserts one before
 * anything else. Results are then compared through the list or counted by SQL. States that saving
 * would refuse, such as too many rows or damaged text, are inserted directly.
 */
#include "storage/setup_library/setup_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "storage/db/session_database.h"
#include "support/paths.h"
#include "support/setup_rows.h"
#include "util/clock.h"

namespace varnell_core::storage::setup_library {
namespace {

using setups::SavedSetup;
using setups::SetupParameter;
using varnell_test::TempDir;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;
using varnell_test::setups::context_json;
using varnell_test::setups::insert_setup;
using varnell_test::setups::library_setup;
using varnell_test::setups::own_session;
using varnell_test::setups::parameter;

// A database with the own live session "S" (car 24 at Spa).
struct LibraryFixture {
  TempDir dir;
  db::SessionDatabase db = open_db(dir.path());
  LibraryFixture() { insert_session(db, own_session("S")); }

  // `count` library setups written straight, in one transaction.
  void fill(int count) {
    // A call with 499 writes "old-0" to "old-498", so a second call on the same database would
    // repeat ids. The rows do not pass through save_setup, which lets a test go beyond the limit
    // of 500. One transaction spares a commit for each row.
    if (!db.execute_batch("BEGIN")) throw std::runtime_error("begin");
    for (int i = 0; i < count; ++i)
      insert_setup(db, library_setup("old-" + std::to_string(i), "Old", {parameter("a", 1)}));
    if (!db.execute_batch("COMMIT")) throw std::runtime_error("commit");
  }

  std::int64_t stored() {
    auto statement = db.prepare("SELECT count(*) FROM setup_library");
    if (!statement || !statement->step()) throw std::runtime_error("count");
    return *statement->integer(0);
  }
};

SetupDraft draft(std::vector<SetupParameter> parameters = {parameter("Camber", -2.5, "deg")},
                 bool track_specific = false, const std::string& session = "S") {
  // Saving trims the name to "Quali" but keeps the blanks around the notes, so the padding lets a
  // test tell the two rules apart.
  return {session, "  Quali  ", "  notes  ", track_specific, std::move(parameters)};
}

std::vector<std::string> keys(const std::vector<SetupParameter>& parameters) {
  std::vector<std::string> out;
  for (const auto& p : parameters) out.push_back(p.key);
  return out;
}

TEST(SaveSetup, FillsTheRecordFromTheSession) {
  LibraryFixture f;
  const std::int64_t before = util::now_unix_ms();
  auto saved = save_setup(f.db, draft({parameter("  Spring  ", 7.5, "  N/mm  ")}, true));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->id.size(), 36u);
  EXPECT_EQ(saved->name, "Quali");
  EXPECT_EQ(saved->notes, "  notes  ");
  EXPECT_EQ(saved->gameId, model::GameId::Gt7);
  EXPECT_EQ(saved->carKey, "gt7:car:24");
  EXPECT_EQ(saved->carName, "Mazda RX-Vision GT3");
  EXPECT_EQ(saved->trackKey, "gt7:track:spa");
  EXPECT_EQ(saved->trackName, "Spa-Francorchamps");
  EXPECT_EQ(saved->parameters, (std::vector<SetupParameter>{parameter("Spring", 7.5, "N/mm")}));
  EXPECT_GE(static_cast<std::int64_t>(saved->createdMs), before);
  EXPECT_LE(static_cast<std::int64_t>(saved->createdMs), util::now_unix_ms());
  auto listed = list_setup_library(f.db);
  ASSERT_TRUE(listed);
  // The list reads the row back from the database, so equality shows that the returned record is
  // what was stored.
  EXPECT_EQ(*listed, std::vector<SavedSetup>{*saved});
}

TEST(SaveSetup, TrackFieldsOnlyWhenBoundToTheLayout) {
  LibraryFixture f;
  auto free = save_setup(f.db, draft());
  ASSERT_TRUE(free) << free.error().message;
  EXPECT_FALSE(free->trackKey);
  EXPECT_FALSE(free->trackName);
  insert_session(f.db, own_session("T", context_json("gt7:car:24", "")));
  // The same session "T" is refused with track_specific set and accepted without it: an unknown
  // layout matters when the setup is to be bound to it.
  auto no_track = save_setup(f.db, draft({parameter("a", 1)}, true, "T"));
  ASSERT_FALSE(no_track);
  EXPECT_EQ(no_track.error().message, "layout is unknown");
  EXPECT_TRUE(save_setup(f.db, draft({parameter("a", 1)}, false, "T")));
}

TEST(SaveSetup, ParametersAreTrimmedThenOrderedByLowerCaseKey) {
  LibraryFixture f;
  // These three keys sort the same by plain bytes; the second check below shows the lower-case
  // rule. By bytes "Toe rear" would precede "toe", as T is 84 and t is 116, but in lower case
  // "toe" is a prefix of "toe rear" and comes first.
  auto saved = save_setup(f.db, draft({parameter("b", 1), parameter("A", 2), parameter("c", 3)}));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(keys(saved->parameters), (std::vector<std::string>{"A", "b", "c"}));
  // A prefix first; bytes of UTF-8 after ASCII; the trimmed key sorts, not the given one.
  EXPECT_EQ(keys(stored_parameter_order({parameter("Toe rear", 1), parameter("Ñ", 2),
                                         parameter("toe", 3), parameter("  Arb", 4)})),
            (std::vector<std::string>{"Arb", "toe", "Toe rear", "Ñ"}));
}

TEST(SaveSetup, RefusesWhatTheStoredFormsRulesRefuse) {
  struct Case {
    std::vector<SetupParameter> parameters;
    bool stored;
    const char* why;
  };
  std::vector<SetupParameter> many;
  for (int i = 0; i < 65; ++i) many.push_back(parameter("p" + std::to_string(i), i));
  const std::vector<SetupParameter> sixty_four(many.begin(), many.begin() + 64);
  // " Camber " equals "Camber" once trimmed, so duplicates are looked for after trimming. The long
  // unit has 10 + 1 + 10 = 21 characters.
  const Case cases[] = {
      {sixty_four, true, "64 parameters are the most"},
      {many, false, "65 parameters"},
      {{}, false, "no parameter"},
      {{parameter("Camber", 1), parameter("CAMBER", 2)}, false, "keys equal in lower case"},
      {{parameter("Camber", 1), parameter(" Camber ", 2)}, false, "keys equal once trimmed"},
      {{parameter("   ", 1)}, false, "a blank key"},
      {{parameter("a", 1e9), parameter("b", -1e9)}, true, "the largest magnitude"},
      {{parameter("a", 1.000001e9)}, false, "beyond 1e9"},
      {{parameter("a", -1.000001e9)}, false, "beyond -1e9"},
      {{parameter("a", 1, "twenty-one characters")}, false, "a unit of 21 characters"},
  };
  for (const Case& c : cases) {
    // A new database for each case makes the final count exactly 1 or 0, so a refusal that still
    // wrote a row would show.
    LibraryFixture f;
    auto saved = save_setup(f.db, draft(c.parameters));
    EXPECT_EQ(static_cast<bool>(saved), c.stored) << c.why;
    if (!c.stored) {
      EXPECT_EQ(saved.error().message, "invalid saved setup") << c.why;
    }
    EXPECT_EQ(f.stored(), c.stored ? 1 : 0) << c.why;
  }
}

TEST(SaveSetup, OnlyFromAnOwnLiveSessionWithAKnownCar) {
  LibraryFixture f;
  insert_session(
      f.db, {.id = "D", .context = context_json(), .driver = "Other driver", .car_name = "Car"});
  insert_session(f.db,
                 {.id = "I", .context = context_json(), .source = "imported", .car_name = "Car"});
  insert_session(f.db, own_session("U", context_json("", "gt7:track:spa")));
  insert_session(f.db, own_session("G", R"({"carKey":"gt7:car:24"})"));
  // Each session misses one condition: "D" has another driver, "I" was imported, "U" has an empty
  // car key, and "G" has a car key but no game. The message is the same for the four, and the
  // "gt7" in the key of "G" does not stand in for the game.
  for (const char* id : {"D", "I", "U", "G"}) {
    auto saved = save_setup(f.db, draft({parameter("a", 1)}, false, id));
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error().message, "a saved setup requires an own live session with a known car")
        << id;
  }
  auto missing = save_setup(f.db, draft({parameter("a", 1)}, false, "nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "session not found");
  EXPECT_EQ(f.stored(), 0);
}

TEST(SaveSetup, TheFiveHundredthIsStoredTheNextRefused) {
  LibraryFixture f;
  f.fill(499);
  auto last = save_setup(f.db, draft());
  ASSERT_TRUE(last) << last.error().message;
  auto refused = save_setup(f.db, draft());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "setup library limit reached (500)");
  EXPECT_EQ(f.stored(), 500);
  auto listed = list_setup_library(f.db);
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_EQ(listed->size(), 500u);
  EXPECT_EQ(listed->front().id, last->id);
}

TEST(SaveSetup, ASaveWaitsForAnotherWriterAndThenCountsItsRow) {
  LibraryFixture f;
  f.fill(499);
  // Another connection holds the write lock with the 500th setup while this save starts.
  auto other = open_db(f.dir.path());
  // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, so the lock is
  // held before the other thread starts.
  ASSERT_TRUE(other.execute_batch("BEGIN IMMEDIATE"));
  insert_setup(other, library_setup("500th", "Other", {parameter("a", 1)}));
  // std::launch::async forces a separate thread; a deferred call would not run until get(), after
  // the COMMIT, and would not meet the lock. The save opens its own connection, because a
  // transaction belongs to a connection and the save must compete with it.
  auto save = std::async(std::launch::async, [&] {
    auto own = open_db(f.dir.path());
    return save_setup(own, draft());
  });
  // Gives the save time to reach the lock. A thread that starts later finds the committed row and
  // ends with the same error, so a slow start does not fail the test.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(other.execute_batch("COMMIT"));
  auto saved = save.get();
  ASSERT_FALSE(saved);
  // A count made before the lock was obtained would have seen 499 rows and let a 501st be stored.
  EXPECT_EQ(saved.error().message, "setup library limit reached (500)");
  EXPECT_EQ(f.stored(), 500);
}

TEST(UpdateSetup, ChangesOnlyNameAndNotes) {
  LibraryFixture f;
  auto saved = save_setup(f.db, draft({parameter("a", 1), parameter("B", 2)}, true));
  ASSERT_TRUE(saved) << saved.error().message;
  auto updated = update_setup(f.db, {saved->id, "  Race  ", " new notes "});
  ASSERT_TRUE(updated) << updated.error().message;
  // Starts from the whole saved record, so a change to createdMs, the track fields or the order of
  // the parameters would break the comparison.
  SavedSetup expected = *saved;
  expected.name = "Race";
  expected.notes = " new notes ";
  EXPECT_EQ(*updated, expected);
  auto listed = list_setup_library(f.db);
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, std::vector<SavedSetup>{expected});

  auto blank = update_setup(f.db, {saved->id, "   ", ""});
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message, "invalid saved setup");
  auto unknown = update_setup(f.db, {"nope", "Race", ""});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message, "Query returned no rows");
}

TEST(UpdateSetup, RowNamingAnotherIdIsAMismatch) {
  LibraryFixture f;
  // The id column says 'x' while the JSON beside it says "y". One such row makes the update of it
  // and the whole list fail.
  ASSERT_TRUE(
      f.db.execute("INSERT INTO setup_library(id,data) VALUES ('x',?1)",
                   setups::write_saved_setup_json(library_setup("y", "Y", {parameter("a", 1)}))));
  auto updated = update_setup(f.db, {"x", "Race", ""});
  ASSERT_FALSE(updated);
  EXPECT_EQ(updated.error().message, "setup identity mismatch");
  auto listed = list_setup_library(f.db);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message, "setup identity mismatch");
}

TEST(DeleteSetup, SecondDeleteFindsNothing) {
  LibraryFixture f;
  auto saved = save_setup(f.db, draft());
  ASSERT_TRUE(saved);
  EXPECT_TRUE(delete_setup(f.db, saved->id));
  // Deleting a row that is not there is an error, not a silent success, and an empty id is treated
  // like an unknown one.
  auto again = delete_setup(f.db, saved->id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "setup not found");
  auto empty = delete_setup(f.db, "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "setup not found");
}

TEST(ListSetupLibrary, NewestInsertedFirstAndEmpty) {
  LibraryFixture f;
  auto empty = list_setup_library(f.db);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  insert_setup(f.db, library_setup("z-first", "First", {parameter("a", 1)}));
  insert_setup(f.db, library_setup("a-second", "Second", {parameter("a", 1)}));
  // An update keeps the row's place.
  ASSERT_TRUE(update_setup(f.db, {"z-first", "Renamed", ""}));
  auto listed = list_setup_library(f.db);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // An update that deleted and reinserted "z-first" would have moved it to the front.
  EXPECT_EQ((*listed)[0].id, "a-second");
  EXPECT_EQ((*listed)[1].name, "Renamed");
}

TEST(ListSetupLibrary, MoreThanFiveHundredRowsOrABadRowFailTheList) {
  LibraryFixture f;
  f.fill(501);
  auto listed = list_setup_library(f.db);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message, "setup library limit reached (500)");
  // A second database, because the first already fails on its size. Its valid row is not returned
  // either: the list is complete or it fails.
  LibraryFixture g;
  insert_setup(g.db, library_setup("fine", "S", {parameter("a", 1)}));
  ASSERT_TRUE(g.db.execute("INSERT INTO setup_library(id,data) VALUES ('bad','{\"id\":')"));
  auto bad = list_setup_library(g.db);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.rfind("EOF while parsing", 0), 0u) << bad.error().message;
}

}  // namespace
}  // namespace varnell_core::storage::setup_library

/*
 * Checks saved reference laps: named pointers to stored laps that a user can create, list, rename
 * and delete. The first tests cover the parsing helpers for names, context keys and filters
 * without a database. The fixture then builds sessions with a captured context and laps with
 * encoded samples, since creating a reference needs both. A saved row holds its name, creation
 * time and the key of its lap; the other details are read from the lap and session at load time,
 * so changes there show up in the reference, and deleting either removes it.
 */
#include "storage/references/reference_laps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "session/records/lap_summary.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/samples/samples_blob.h"
#include "support/paths.h"

namespace varnell_core::storage::references {
namespace {

using session::records::LapSummary;
using varnell_test::db::one;
using varnell_test::db::rows;

// One message for every way a name can be refused. Creating and renaming return the same text.
constexpr std::string_view kNameRule =
    "reference name must be 1 to 120 characters without control characters";

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ReferenceName, LengthInCharactersAndControlCharacters) {
  // One character of four bytes: 120 of them take 480 bytes and are accepted, so the limit counts
  // characters, not bytes.
  const std::string four_bytes = "\xF0\x9F\x8F\x81";  // U+1F3C1
  struct Case {
    std::string name;
    std::optional<std::string> stored;  // none: refused
  };
  // Control characters are looked for before trimming, so a leading tab or a final newline is
  // refused even though trimming could have removed it. A no-break space is allowed inside a name,
  // but a name made of white space alone is empty once trimmed.
  const std::vector<Case> cases = {
      {repeat(four_bytes, 120), repeat(four_bytes, 120)},
      {repeat(four_bytes, 121), std::nullopt},
      {"  Fast lap  ", "Fast lap"},
      {"Fast\tlap", std::nullopt},
      {"Fast\xC2\x85lap", std::nullopt},  // U+0085
      {"Fast lap\n", std::nullopt},
      {"\tFast lap", std::nullopt},
      {"Fast\xC2\xA0lap", "Fast\xC2\xA0lap"},  // U+00A0 is white space, not control
      {"Fast\x7Flap", std::nullopt},
      {" \xC2\xA0 ", std::nullopt},
      {"x", "x"},
  };
  for (const Case& c : cases) {
    auto checked = check_reference_name(c.name);
    if (c.stored) {
      ASSERT_TRUE(checked) << c.name;
      EXPECT_EQ(*checked, *c.stored);
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error(), kNameRule);
    }
  }
}

TEST(ContextKeyIsKnown, PrefixAndUnknownNames) {
  // The unknown names are given in lower case, and the rest of the key is trimmed and lower-cased
  // before it is compared with them.
  const std::initializer_list<std::string_view> car = {"unknown", "unknown car"};
  EXPECT_TRUE(context_key_is_known("gt7:car:210", "gt7:car:", car));
  EXPECT_FALSE(context_key_is_known(std::nullopt, "gt7:car:", car));
  EXPECT_FALSE(context_key_is_known("acc:car:210", "gt7:car:", car));
  // Nothing but spaces after the prefix counts as no key.
  EXPECT_FALSE(context_key_is_known("gt7:car:  ", "gt7:car:", car));
  EXPECT_FALSE(context_key_is_known("gt7:car: Unknown Car ", "gt7:car:", car));
  EXPECT_FALSE(context_key_is_known("gt7:car:UNKNOWN", "gt7:car:", car));
  EXPECT_FALSE(context_key_is_known("gt7:car:a\x01", "gt7:car:", car));
  // Only the names passed in are treated as unknown: "unknown track" is not in the car list, so it
  // passes as a car.
  EXPECT_TRUE(context_key_is_known("gt7:car:unknown track", "gt7:car:", car));
}

TEST(ReferenceFilterParse, KeysTypesAndGames) {
  auto all = parse_reference_filter(json::Value::object());
  ASSERT_TRUE(all);
  EXPECT_FALSE(all->game_id || all->car_key || all->track_key);
  // A null member means no filter, just like an absent one, and the unknown member "z" is ignored.
  auto some = parse_reference_filter(
      json::Value{{"gameId", "acc"}, {"carKey", "acc:car:x"}, {"trackKey", nullptr}, {"z", 1}});
  ASSERT_TRUE(some);
  EXPECT_EQ(some->game_id, model::GameId::Acc);
  EXPECT_EQ(some->car_key, "acc:car:x");
  EXPECT_FALSE(some->track_key);
  // Game names are matched with their case, so "GT7" is not "gt7".
  auto bad_game = parse_reference_filter(json::Value{{"gameId", "GT7"}});
  ASSERT_FALSE(bad_game);
  EXPECT_NE(bad_game.error().find("unknown variant `GT7`"), std::string::npos);
  auto bad_type = parse_reference_filter(json::Value{{"carKey", 5}});
  ASSERT_FALSE(bad_type);
  EXPECT_NE(bad_type.error().find("invalid type: integer `5`"), std::string::npos);
  EXPECT_FALSE(parse_reference_filter(json::Value::array()));
}

// A database with GT7 sessions of complete contexts and laps stored as the writer does.
class ReferenceLaps : public ::testing::Test {
 protected:
  // Declared before db so that the folder exists when the database is opened and outlives the
  // connection.
  varnell_test::TempDir dir;
  db::SessionDatabase db = open();

  // Runs while the fixture is being constructed and returns a value, so ASSERT cannot be used and
  // a failure is thrown instead.
  db::SessionDatabase open() {
    auto opened = db::open_database(dir / "gt7.db");
    if (!opened) throw std::runtime_error(opened.error().message);
    return std::move(*opened);
  }

  // The car and track names stay the same and only the context keys vary, so a refusal can be
  // traced to the keys. The context is stored on the session's row, which is why the session is
  // started first.
  void session(const std::string& id, std::string_view car_key = "gt7:car:210",
               std::string_view track_key = "gt7:track:demo") {
    ASSERT_TRUE(
        db::start_session(db, id, 210, "Demo Car", std::nullopt, "Demo Track", db::kSourceLive));
    context::SessionContext context;
    context.gameId = model::GameId::Gt7;
    context.carKey = std::string(car_key);
    context.trackKey = std::string(track_key);
    context.contextOrigin = std::string(context::kOriginTelemetry);
    ASSERT_TRUE(capture_session_context(db, id, context));
  }

  // Meets every condition for a reference, so a test can break one field at a time.
  static LapSummary valid_lap(std::string id, int number, double time_ms) {
    LapSummary lap;
    lap.lapId = std::move(id);
    lap.number = number;
    lap.timeMs = time_ms;
    lap.valid = true;
    return lap;
  }

  // A count of 0 gives a properly encoded blob without samples, which is a different case from a
  // missing or damaged blob.
  static db::Blob samples_blob(int count) {
    std::vector<model::LapSample> samples(static_cast<std::size_t>(count));
    return samples::encode_lap_samples(samples);
  }

  // The columns and the JSON text are filled from the same summary, so they agree. An empty
  // samples argument stores NULL. The trace is two arbitrary bytes, because only its presence is
  // looked at here.
  void lap(const std::string& session_id, const LapSummary& summary,
           std::optional<db::Blob> samples = samples_blob(3), bool with_trace = false) {
    ASSERT_TRUE(db.execute(
        "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples,trace) "
        "VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
        session_id, summary.lapId, summary.number, summary.timeMs, summary.valid,
        session::records::serialize_lap_summary(summary), samples,
        with_trace ? std::optional<db::Blob>(db::Blob{1, 2}) : std::nullopt));
  }

  // Lap l1 has a trace and l2 has none, which lets tests see both values of hasTrace.
  void SetUp() override {
    session("s1");
    lap("s1", valid_lap("l1", 1, 90'000), samples_blob(3), true);
    lap("s1", valid_lap("l2", 2, 91'000));
  }
};

TEST_F(ReferenceLaps, CreateStoresTheTrimmedNameAndReadsTheLapLive) {
  auto reference = create_reference_lap(db, "s1", "l1", "  Best  ");
  ASSERT_TRUE(reference) << reference.error().message;
  EXPECT_EQ(reference->name, "Best");
  EXPECT_EQ(reference->sessionId, "s1");
  EXPECT_EQ(reference->lapId, "l1");
  EXPECT_EQ(reference->lap, 1);
  EXPECT_EQ(reference->timeMs, 90'000);
  EXPECT_EQ(reference->carName, "Demo Car");
  EXPECT_EQ(reference->trackName, "Demo Track");
  EXPECT_FALSE(reference->driver);
  EXPECT_TRUE(reference->hasTrace);
  EXPECT_EQ(reference->context.carKey, "gt7:car:210");
  EXPECT_EQ(reference->id.size(), 36u);
  EXPECT_EQ(one(db, "SELECT name FROM saved_reference_laps"), "Best");

  const json::Value value = reference_lap_value(*reference);
  // 18 characters reach exactly to the end of gt7:car, so carKey must be the first member written.
  EXPECT_EQ(json::dump(value).substr(0, 18), "{\"carKey\":\"gt7:car");
  for (const char* key :
       {"id", "name", "createdMs", "sessionId", "lapId", "lap", "timeMs", "carName", "trackName",
        "driver", "hasTrace", "gameId", "carKey", "vehicleClassKey", "vehicleClassName", "trackKey",
        "sessionType", "fuelUnit", "contextOrigin"})
    EXPECT_TRUE(value.contains(key)) << key;
  // 11 members of the reference itself and 8 of its context, side by side on one level. With the
  // loop above, this shows that there are no others.
  EXPECT_EQ(value.size(), 19u);
  // A missing driver is written as null rather than left out.
  EXPECT_TRUE(value["driver"].is_null());
  EXPECT_EQ(value["gameId"], "gt7");
}

TEST_F(ReferenceLaps, SavingALapAgainRenamesItsReference) {
  auto first = create_reference_lap(db, "s1", "l1", "First");
  ASSERT_TRUE(first);
  // A known old time makes it visible that the second save keeps the creation time.
  ASSERT_TRUE(db.execute("UPDATE saved_reference_laps SET created_ms=5"));
  auto second = create_reference_lap(db, "s1", "l1", "Second");
  ASSERT_TRUE(second) << second.error().message;
  // The id survives the second save, so references held elsewhere by id stay usable after a lap is
  // saved under a new name.
  EXPECT_EQ(second->id, first->id);
  EXPECT_EQ(second->createdMs, 5);
  EXPECT_EQ(second->name, "Second");
  EXPECT_EQ(rows(db, "SELECT id,name FROM saved_reference_laps"),
            (std::vector<std::string>{first->id + "|Second"}));
}

TEST_F(ReferenceLaps, CreateRefusesLapsThatCannotServe) {
  // Each lap from here on breaks one condition. The times stay positive except for "zero", so the
  // flag or the samples must be the reason for the other refusals.
  auto estimated = valid_lap("est", 3, 92'000);
  estimated.estimated = true;
  auto invalid = valid_lap("inv", 4, 92'000);
  invalid.valid = false;
  auto reason = valid_lap("why", 5, 92'000);
  reason.invalidReason = "cut";
  lap("s1", estimated);
  lap("s1", invalid);
  lap("s1", reason);
  lap("s1", valid_lap("zero", 6, 0));
  // Three ways to have no usable samples, NULL, bytes that do not decode and an empty list, lead
  // to the same message.
  lap("s1", valid_lap("none", 7, 92'000), std::nullopt);
  lap("s1", valid_lap("junk", 8, 92'000), db::Blob{1, 2, 3});
  lap("s1", valid_lap("empty", 9, 92'000), samples_blob(0));
  session("unknown-car", "gt7:car:Unknown Car");
  lap("unknown-car", valid_lap("l", 1, 90'000));
  // The car key belongs to another game than the session, so its prefix does not match and it
  // counts as unknown.
  session("other-game", "acc:car:210");
  lap("other-game", valid_lap("l", 1, 90'000));
  // The key is the bare prefix with nothing after it.
  session("no-track", "gt7:car:210", "gt7:track:");
  lap("no-track", valid_lap("l", 1, 90'000));

  // A missing session and a missing lap give the same message, so the caller cannot tell them
  // apart.
  const std::vector<std::tuple<std::string, std::string, std::string_view>> cases = {
      {"s1", "est", "lap is not an official valid lap"},
      {"s1", "inv", "lap is not an official valid lap"},
      {"s1", "why", "lap is not an official valid lap"},
      {"s1", "zero", "lap is not an official valid lap"},
      {"s1", "none", "lap samples are missing or corrupt"},
      {"s1", "junk", "lap samples are missing or corrupt"},
      {"s1", "empty", "lap samples are missing or corrupt"},
      {"s1", "missing", "stored lap not found"},
      {"nobody", "l1", "stored lap not found"},
      {"unknown-car", "l", "session context is incomplete"},
      {"other-game", "l", "session context is incomplete"},
      {"no-track", "l", "session context is incomplete"},
  };
  for (const auto& [session_id, lap_id, message] : cases) {
    auto refused = create_reference_lap(db, session_id, lap_id, "Name");
    ASSERT_FALSE(refused) << lap_id;
    EXPECT_EQ(refused.error().message, message) << session_id << " " << lap_id;
  }
  // The name is checked first, a context without a game is incomplete too.
  EXPECT_EQ(create_reference_lap(db, "nobody", "x", "a\tb").error().message, kNameRule);
  // An empty object can be read but lacks the game, so the context is incomplete. A member of the
  // wrong type, as in the next update, gives the parse error instead.
  ASSERT_TRUE(db.execute("UPDATE sessions SET context='{}' WHERE id='s1'"));
  EXPECT_EQ(create_reference_lap(db, "s1", "l1", "Name").error().message,
            "session context is incomplete");
  ASSERT_TRUE(db.execute("UPDATE sessions SET context='{\"gameId\":5}' WHERE id='s1'"));
  EXPECT_NE(create_reference_lap(db, "s1", "l1", "Name").error().message.find("invalid type"),
            std::string::npos);
  // None of the refusals may leave a row behind.
  EXPECT_EQ(one(db, "SELECT count(*) FROM saved_reference_laps"), "0");
}

TEST_F(ReferenceLaps, ListingOrderAndFilters) {
  session("s2", "gt7:car:99", "gt7:track:other");
  lap("s2", valid_lap("m1", 1, 88'000));
  ASSERT_TRUE(
      db.execute("INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) VALUES "
                 "('b','B',10,'s1','l1'),('a','A',10,'s1','l2'),('c','C',20,'s2','m1')"));
  // A failed listing is reported and gives an empty list, so the comparison that follows fails too
  // instead of crashing.
  auto ids = [&](const ReferenceFilter& filter) {
    auto listed = list_reference_laps(db, filter);
    EXPECT_TRUE(listed) << listed.error().message;
    std::vector<std::string> out;
    if (listed)
      for (const auto& r : *listed) out.push_back(r.id);
    return out;
  };
  // Newest first, then by id: c has time 20, and a comes before b at time 10 although b was
  // inserted first.
  EXPECT_EQ(ids({}), (std::vector<std::string>{"c", "a", "b"}));
  // The filter's fields are game, car and track in that order, and an empty one lets everything
  // through.
  EXPECT_EQ(ids({std::nullopt, "gt7:car:210", std::nullopt}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ids({std::nullopt, std::nullopt, "gt7:track:other"}), std::vector<std::string>{"c"});
  EXPECT_EQ(ids({model::GameId::Gt7, std::nullopt, std::nullopt}).size(), 3u);
  EXPECT_TRUE(ids({model::GameId::Acc, std::nullopt, std::nullopt}).empty());

  // The reference goes with its lap.
  ASSERT_TRUE(db.execute("DELETE FROM stored_laps WHERE lap_id='l1'"));
  EXPECT_EQ(ids({}), (std::vector<std::string>{"c", "a"}));
  // The session takes its laps along, and with them the reference c.
  ASSERT_TRUE(db.execute("DELETE FROM sessions WHERE id='s2'"));
  EXPECT_EQ(ids({}), std::vector<std::string>{"a"});
  // Counted in the table itself, so the references are really deleted and not just left out of the
  // listing.
  EXPECT_EQ(one(db, "SELECT count(*) FROM saved_reference_laps"), "1");

  // One unreadable row fails the listing with its column's text.
  ASSERT_TRUE(db.execute("UPDATE sessions SET context=?1 WHERE id='s1'", "{\"gameId\":5}"));
  auto broken = list_reference_laps(db, {});
  ASSERT_FALSE(broken);
  // Finding the text at position 0 means that the message starts with it. Index 11 is the context
  // column, which now holds a number as the game.
  EXPECT_EQ(broken.error().message.rfind("Conversion error from type Text at index: 11, ", 0), 0u);
}

TEST_F(ReferenceLaps, RenameAndDelete) {
  auto reference = create_reference_lap(db, "s1", "l2", "Old");
  ASSERT_TRUE(reference);
  // Renaming trims the name as creating does, and leaves the creation time alone.
  auto renamed = rename_saved_reference(db, reference->id, " New ");
  ASSERT_TRUE(renamed) << renamed.error().message;
  EXPECT_EQ(renamed->name, "New");
  EXPECT_EQ(renamed->createdMs, reference->createdMs);
  EXPECT_EQ(rename_saved_reference(db, "nope", "New").error().message, "saved reference not found");
  EXPECT_EQ(rename_saved_reference(db, reference->id, "a\nb").error().message, kNameRule);
  // Deleting an unknown id succeeds, while renaming one is an error.
  EXPECT_TRUE(delete_saved_reference(db, "nope"));
  EXPECT_TRUE(delete_saved_reference(db, reference->id));
  EXPECT_EQ(one(db, "SELECT count(*) FROM saved_reference_laps"), "0");
  // Deleting a reference leaves the lap it points to.
  EXPECT_EQ(one(db, "SELECT count(*) FROM stored_laps"), "2");
}

TEST_F(ReferenceLaps, SingleRowLookups) {
  // The lap exists but has not been saved as a reference, so the lookup finds no row. These
  // lookups return the plain NoRows error, which callers can tell from other failures by its kind.
  auto missing_id = find_saved_reference_id(db, "s1", "l1");
  ASSERT_FALSE(missing_id);
  EXPECT_EQ(missing_id.error().kind, db::DbError::Kind::NoRows);
  EXPECT_EQ(missing_id.error().message, "Query returned no rows");
  auto missing = load_saved_reference(db, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, db::DbError::Kind::NoRows);
  auto no_session = load_captured_context(db, "nobody");
  ASSERT_FALSE(no_session);
  EXPECT_EQ(no_session.error().kind, db::DbError::Kind::NoRows);

  // A session that was started without capturing a context reads as an empty object, not as a
  // missing row.
  ASSERT_TRUE(db::start_session(db, "plain", 0, "", std::nullopt, "T", db::kSourceLive));
  auto plain = load_captured_context(db, "plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "{}");

  ASSERT_TRUE(
      db.execute("INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) VALUES "
                 "('r','R',1,'s1','l2')"));
  auto id = find_saved_reference_id(db, "s1", "l2");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "r");
  auto thin = load_saved_reference(db, "r");
  ASSERT_TRUE(thin);
  EXPECT_FALSE(thin->hasTrace);
  EXPECT_FALSE(thin->driver);
  // The driver comes from the session when the reference is loaded, so a name set after saving
  // appears.
  ASSERT_TRUE(db.execute("UPDATE sessions SET driver='Ann' WHERE id='s1'"));
  EXPECT_EQ(load_saved_reference(db, "r")->driver, "Ann");
}

}  // namespace
}  // namespace varnell_core::storage::references

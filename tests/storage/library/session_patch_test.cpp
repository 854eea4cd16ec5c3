/*
 * Covers the editing of a stored session from the text of a request to the written row. A patch is
 * read from JSON, its texts are cleaned, and apply_session_patch merges it into the row and
 * returns the edited session. Flags, title and notes are plain changes, while a game, car, track,
 * session type or reference session changes the context, which has rules of its own. Tests compare
 * the returned session with the row read back, since both must agree.
 */
#include "storage/library/session_patch.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_fixtures.h"
#include "support/paths.h"

namespace varnell_core::storage::library {
namespace {

using model::GameId;
using varnell_test::db::exec;
using varnell_test::db::insert_session;
using varnell_test::db::keyed_context;
using varnell_test::db::one;

class SessionPatchTest : public ::testing::Test {
 protected:
  SessionPatchTest() : db_(db::open_database(dir_ / "gt7.db").value()) {}

  // Reads the row afresh, so that a test can tell what was written from what apply() returned.
  // Meant for ids that exist, as the result is unwrapped without a check.
  db::StoredSession stored(const std::string& id) {
    return db::load_session(db_, id).value().value();
  }
  db::DbResult<db::StoredSession> apply(const std::string& id, const SessionPatch& patch) {
    return apply_session_patch(db_, id, patch);
  }

  varnell_test::TempDir dir_;
  db::SessionDatabase db_;
};

SessionPatch read_patch_text(const std::string& text) {
  return json::read_text(text, read_session_patch).value();
}

TEST(SanitizeMetadataText, KeepsLineFeedsAndDropsControlCharacters) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  };
  // The limit counts characters that are kept: three tabs before "abcdef" leave room for "abc"
  // under a limit of 3, and two "é" pass a limit of 2 although they take four bytes. Controls
  // above ASCII, such as U+0085, are dropped like the ASCII ones.
  const Case cases[] = {
      {"a\tb\rc\nd", 120, "abc\nd"},
      {"x\x7f\u0085\u009fy\u00a0z", 120, "xy\u00a0z"},  // U+00A0 is no control character
      {std::string("n\0ul", 4), 120, "nul"},
      {"\xff"
       "ok",
       120, "\ufffdok"},              // ill-formed UTF-8 kept as U+FFFD
      {"\t\t\tabcdef", 3, "abc"},     // dropped characters do not count
      {"ééééé", 2, "éé"},             // characters, not bytes
      {"  both  ", 120, "  both  "},  // nothing trimmed here
  };
  for (const Case& c : cases)
    EXPECT_EQ(sanitize_metadata_text(c.text, c.max), c.expected) << c.text;
}

TEST(SessionPatchReader, ObjectArrayAndNulls) {
  // The unknown key "other" is skipped and a null leaves its field unset.
  const auto object = read_patch_text(
      R"({"title":"T","favorite":true,"gameId":"f1","sessionType":"race","other":1,"notes":null})");
  EXPECT_EQ(object.title, "T");
  EXPECT_EQ(object.favorite, true);
  EXPECT_EQ(object.gameId, GameId::F1);
  EXPECT_EQ(object.sessionType, context::SessionType::Race);
  EXPECT_FALSE(object.notes);
  EXPECT_TRUE(object.changes_context());

  // In the array form the position names the field, so the order of the elements is part of the
  // format. Here the null at index 5 leaves the game unset, and the track name, which would follow
  // the car, is absent because the array ends early.
  const auto array = read_patch_text(R"(["T","N",false,true,"ref",null,"Car"])");
  EXPECT_EQ(array.notes, "N");
  EXPECT_EQ(array.excludedFromStats, true);
  EXPECT_EQ(array.contextSessionId, "ref");
  EXPECT_FALSE(array.gameId);
  EXPECT_EQ(array.carName, "Car");
  EXPECT_FALSE(array.trackName);

  EXPECT_FALSE(read_patch_text(R"({"gameId":null,"favorite":true})").changes_context())
      << "a null field asks for nothing";

  // Refused are wrong value types, a game id in the wrong case, a repeated key, a bare string, a
  // bare null and an array of ten elements, too long even though each is null.
  for (const char* bad : {R"({"title":1})", R"({"favorite":"yes"})", R"({"gameId":"GT7"})",
                          R"({"title":"a","title":"b"})", R"("title")", "null",
                          R"([null,null,null,null,null,null,null,null,null,null])"})
    EXPECT_FALSE(json::read_text(bad, read_session_patch)) << bad;
}

TEST_F(SessionPatchTest, FlagsChangeOnAnOpenSessionButItsContextDoesNot) {
  const auto context = keyed_context(GameId::Acc, "M4", "Spa");
  insert_session(db_, {.id = "live", .status = "open", .context = context});
  SessionPatch favorite;
  favorite.favorite = true;
  // An unset game asks for no change, so the patch does not count as a context edit and passes on
  // an open session.
  favorite.gameId = std::nullopt;
  auto edited = apply("live", favorite);
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_TRUE(edited->favorite);
  EXPECT_EQ(stored("live").context, context);
  EXPECT_TRUE(stored("live").favorite);

  // Mixes an allowed change with a refused one. The favourite flag has to stay true, which shows
  // that the patch is applied as a whole or not at all.
  SessionPatch with_type = favorite;
  with_type.favorite = false;
  with_type.sessionType = context::SessionType::Race;
  auto refused = apply("live", with_type);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "end the live session before changing its context");
  EXPECT_TRUE(stored("live").favorite) << "nothing of a refused patch is written";

  EXPECT_EQ(apply("missing", favorite).error().message, "session not found");
}

TEST_F(SessionPatchTest, TitlesAreCleanedCutAndThenTrimmedNotesAreNotTrimmed) {
  insert_session(db_, {.id = "s"});
  SessionPatch patch;
  // 130 characters: two blanks, 60 "a", a tab, 62 "b", five blanks.
  patch.title = "  " + std::string(60, 'a') + "\t" + std::string(62, 'b') + "     ";
  patch.notes = "  first\n\tsecond  ";
  auto edited = apply("s", patch);
  ASSERT_TRUE(edited) << edited.error().message;
  // The tab is dropped first and does not count. The cut at 120 then keeps two blanks, 60 "a" and
  // 58 "b", and trimming leaves 118 characters. Trimming before the cut would have kept 60 "b".
  EXPECT_EQ(edited->title, std::string(60, 'a') + std::string(58, 'b'));
  EXPECT_EQ(edited->notes, "  first\nsecond  ");
  EXPECT_EQ(stored("s").title, edited->title);

  patch.title = std::string(119, 'x') + " y" + std::string(79, 'z');  // 200 characters
  // One character over the limit of the notes, which is 8,000.
  patch.notes = std::string(8'001, 'n');
  edited = apply("s", patch);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->title, std::string(119, 'x')) << "cut after the blank, then trimmed";
  EXPECT_EQ(edited->notes.size(), 8'000u);
}

TEST_F(SessionPatchTest, AssociatingAGameCarAndTrackByHand) {
  // The context has no game yet. Its session type is set so that the test can see it survive a
  // patch that does not mention it.
  auto before = context::SessionContext{};
  before.sessionType = context::SessionType::Qualifying;
  insert_session(db_, {.id = "s", .car_name = "Old", .track_name = "Old Track", .context = before});
  // Two columns that a manual edit must leave as they are; they are read back after the first
  // patch.
  exec(db_, "UPDATE sessions SET category='GT7', captured_context='{\"gameId\":null}'");

  // Names a game and a track but no car, so the car key has to come from the name already stored.
  // The tab inside the track name is dropped, not turned into a blank, which gives
  // "TokyoExpressway" and the lower-case key below.
  SessionPatch patch;
  patch.gameId = GameId::Gt7;
  patch.trackName = "  Tokyo\tExpressway ";
  auto edited = apply("s", patch);
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ(edited->trackName, "TokyoExpressway");
  EXPECT_EQ(edited->context.gameId, GameId::Gt7);
  EXPECT_EQ(edited->context.trackKey, "gt7:track:manual:tokyoexpressway");
  EXPECT_EQ(edited->context.carKey, "gt7:car:old") << "derived from the stored car name";
  EXPECT_EQ(edited->context.contextOrigin, "manual");
  EXPECT_EQ(edited->context.sessionType, context::SessionType::Qualifying);
  EXPECT_EQ(edited->context.fuelUnit, context::FuelUnit::Litres);
  EXPECT_FALSE(edited->context.vehicleClassKey || edited->context.vehicleClassName);
  EXPECT_EQ(stored("s").context, edited->context);
  EXPECT_EQ(one(db_, "SELECT category||'|'||captured_context FROM sessions"),
            "GT7|{\"gameId\":null}");

  // Only a new car: the track key stays (same game, no track name), the car key is new.
  SessionPatch car;
  // No game in this patch: the one stored by the previous edit is used.
  car.carName = "Gr.3 Car";
  edited = apply("s", car);
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ(edited->context.trackKey, "gt7:track:manual:tokyoexpressway");
  EXPECT_EQ(edited->context.carKey, "gt7:car:gr.3 car");

  SessionPatch unknown;
  // This name stands for no track, so it clears the stored track key instead of producing one. The
  // car key is not affected.
  unknown.trackName = "Unknown Track";
  edited = apply("s", unknown);
  ASSERT_TRUE(edited);
  EXPECT_FALSE(edited->context.trackKey);
  EXPECT_EQ(edited->context.carKey, "gt7:car:gr.3 car");

  // Another game: keys derived afresh from the names, the game's fuel unit.
  SessionPatch f1;
  // The car is not named here, yet its key must change, since keys begin with the game:
  // "gt7:car:gr.3 car" becomes "f1:car:gr.3 car".
  f1.gameId = GameId::F1;
  f1.trackName = "Monza";
  edited = apply("s", f1);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->context.carKey, "f1:car:gr.3 car");
  EXPECT_EQ(edited->context.trackKey, "f1:track:monza");
  EXPECT_EQ(edited->context.fuelUnit, context::FuelUnit::Kilograms);
}

TEST_F(SessionPatchTest, AssociationNeedsAGame) {
  insert_session(db_, {.id = "s"});
  SessionPatch patch;
  // Neither the patch nor the row knows a game, and without one no key can be formed.
  patch.carName = "Car";
  EXPECT_EQ(apply("s", patch).error().message, "choose a game before associating a car or track");
  // A session type needs no key and is therefore accepted without a game. It still marks the
  // context as edited by hand.
  SessionPatch type;
  type.sessionType = context::SessionType::Practice;
  auto edited = apply("s", type);
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_FALSE(edited->context.gameId);
  EXPECT_EQ(edited->context.sessionType, context::SessionType::Practice);
  EXPECT_EQ(edited->context.contextOrigin, "manual");
}

TEST_F(SessionPatchTest, TakingOverTheContextOfAnotherSession) {
  // Lacks just the track key, which is enough for it to be refused as a reference.
  auto partial = keyed_context(GameId::Acc, "M4", "Spa");
  partial.trackKey.reset();
  auto complete = keyed_context(GameId::Acc, "M4", "Spa");
  context::set_vehicle_class(complete, GameId::Acc, "GT3");
  // The placeholder names must be replaced too: taking over a context brings the car and track
  // names of the reference along.
  insert_session(db_, {.id = "s", .car_name = "?", .track_name = "?"});
  insert_session(db_, {.id = "partial", .context = partial});
  insert_session(db_,
                 {.id = "ref", .car_name = "BMW M4", .track_name = "Spa", .context = complete});

  SessionPatch patch;
  patch.contextSessionId = "nobody";
  EXPECT_EQ(apply("s", patch).error().message, "reference session not found");
  patch.contextSessionId = "partial";
  EXPECT_EQ(apply("s", patch).error().message, "reference context is unknown");

  patch.contextSessionId = "ref";
  patch.gameId = GameId::F1;  // ignored: the reference wins
  patch.trackName = "Ignored";
  patch.sessionType = context::SessionType::Race;
  auto edited = apply("s", patch);
  ASSERT_TRUE(edited) << edited.error().message;
  // The reference context is taken whole, vehicle class included, with two exceptions: the session
  // type comes from the patch, and the origin becomes "manual".
  auto expected = complete;
  expected.sessionType = context::SessionType::Race;
  expected.contextOrigin = "manual";
  EXPECT_EQ(edited->context, expected);
  EXPECT_EQ(edited->carName, "BMW M4");
  EXPECT_EQ(edited->trackName, "Spa");
  EXPECT_EQ(stored("s").context, expected);
}

// The edit reads the row and then writes it: with a deferred begin, a commit of another
// connection in between would make the write fail at once.
TEST_F(SessionPatchTest, AnotherCommitWaitsForTheEdit) {
  insert_session(db_, {.id = "s"});
  auto other = db::open_database(dir_ / "gt7.db").value();
  // With no waiting time the second connection reports the lock at once instead of waiting for the
  // edit to finish.
  ASSERT_TRUE(other.set_busy_timeout(0));
  SessionPatch patch;
  patch.title = "mine";
  {
    // The scope ends this object before the final query, so the hook cannot act on it.
    varnell_test::db::CommitInBetween in_between(db_, other, "UPDATE sessions SET notes='theirs'");
    auto edited = apply("s", patch);
    ASSERT_TRUE(edited) << edited.error().message;
    // Without this check the test would also pass if the other statement had never been tried.
    ASSERT_TRUE(in_between.ran());
    EXPECT_FALSE(in_between.committed()) << "the other writer had to wait";
  }
  // In SQL, joining with NULL gives NULL, so the result also shows that the notes are an empty
  // text.
  EXPECT_EQ(one(db_, "SELECT title||'|'||notes FROM sessions"), "mine|");
}

}  // namespace
}  // namespace varnell_core::storage::library

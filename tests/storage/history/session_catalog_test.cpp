/*
 * Checks the query that reduces the sessions table to one representative session for each
 * combination of game, car key and track key. Rows come from insert_session, and entries() turns
 * the query's answer into one string, so a single comparison covers which sessions were chosen,
 * their order and whether they count as the user's own. Further tests cover the JSON form of an
 * entry and a stored context that can't be read.
 */
#include "storage/history/session_catalog.h"

#include <gtest/gtest.h>

#include <string>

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

// The directory is declared before the database, which is opened inside it and destroyed first.
class SessionCatalog : public ::testing::Test {
 protected:
  SessionCatalog() : db_(db::open_database(dir_ / "gt7.db").value()) {}

  // "id:own" per entry, in order.
  std::string entries() {
    auto catalog = query_session_catalog(db_);
    // A failure becomes part of the string, so a comparison that expected ids shows the message.
    if (!catalog) return "error: " + catalog.error().message;
    std::string out;
    for (const auto& e : *catalog)
      out += (out.empty() ? "" : ",") + e.id + (e.own ? ":own" : ":other");
    return out;
  }

  varnell_test::TempDir dir_;
  db::SessionDatabase db_;
};

// A session is own when it is live and names no driver. Within a context an own session beats any
// other, then the later start wins.
TEST_F(SessionCatalog, OneRepresentativePerContextOwnFirst) {
  const auto spa = keyed_context(GameId::Acc, "M4", "Spa");
  const auto monza = keyed_context(GameId::Acc, "M4", "Monza");
  insert_session(db_, {.id = "spa-old", .started_ms = 1, .context = spa});
  insert_session(db_, {.id = "spa-own", .started_ms = 2, .context = spa});
  // The latest start for Spa, yet it loses to spa-own because it is imported.
  insert_session(
      db_,
      {.id = "spa-import", .started_ms = 9, .source = "imported", .driver = "Sam", .context = spa});
  // Live but with a driver, so not own. The import below has no driver and is not own either, so
  // the start decides: 5 beats 4.
  insert_session(db_, {.id = "monza-driver", .started_ms = 5, .driver = "Alex", .context = monza});
  insert_session(db_,
                 {.id = "monza-import", .started_ms = 4, .source = "imported", .context = monza});
  // The same keys in another game are another context.
  insert_session(
      db_, {.id = "gt7", .started_ms = 3, .context = keyed_context(GameId::Gt7, "M4", "Spa")});
  // Equal start within a context: the greater id represents it.
  insert_session(db_, {.id = "tie-a",
                       .started_ms = 7,
                       .context = keyed_context(GameId::F1, "Team", "Silverstone")});
  insert_session(db_, {.id = "tie-b",
                       .started_ms = 7,
                       .context = keyed_context(GameId::F1, "Team", "Silverstone")});
  // A context missing a key, and none at all, are not listed.
  auto no_track = keyed_context(GameId::Acc, "M4", "Spa");
  no_track.trackKey.reset();
  insert_session(db_, {.id = "no-track", .started_ms = 20, .context = no_track});
  // With the start 21 this row would be the newest of all if it were listed.
  insert_session(db_, {.id = "unknown", .started_ms = 21});

  // Own entries come first, newest start first: 7, 3, 2. The other one follows although its start,
  // 5, is later than two of them.
  EXPECT_EQ(entries(), "tie-b:own,gt7:own,spa-own:own,monza-driver:other");
}

TEST_F(SessionCatalog, EntriesCarryTheirContextFlat) {
  auto context = keyed_context(GameId::Acc, "M4", "Spa");
  context::set_vehicle_class(context, GameId::Acc, "GT3");
  insert_session(db_, {.id = "s", .car_name = "BMW M4", .track_name = "Spa", .context = context});
  auto catalog = query_session_catalog(db_);
  ASSERT_TRUE(catalog);
  ASSERT_EQ(catalog->size(), 1u);
  EXPECT_EQ((*catalog)[0].context, context);
  // The whole text is compared, so a renamed, added or reordered key fails here.
  EXPECT_EQ(json::dump(catalog_entry_value((*catalog)[0])),
            R"({"carKey":"acc:car:m4","carName":"BMW M4","contextOrigin":"telemetry",)"
            R"("fuelUnit":"L","gameId":"acc","id":"s","own":true,"sessionType":"unknown",)"
            R"("trackKey":"acc:track:spa","trackName":"Spa","vehicleClassKey":"acc:class:gt3",)"
            R"("vehicleClassName":"GT3"})");
}

TEST_F(SessionCatalog, AContextThatDoesNotReadFailsTheWholeCatalog) {
  insert_session(db_, {.id = "good", .context = keyed_context(GameId::Acc, "M4", "Spa")});
  insert_session(db_, {.id = "bad", .started_ms = 2});
  // All three keys are present, so the row qualifies for the catalog and its context has to be
  // read; only the unit is unacceptable.
  varnell_test::db::exec(db_, R"(UPDATE sessions SET context='{"gameId":"acc","carKey":"k",)"
                              R"("trackKey":"t","fuelUnit":"gallons"}' WHERE id='bad')");
  const std::string error = entries();
  // Searched for and not compared from the start, because entries() puts its own prefix in front.
  EXPECT_NE(error.find("Conversion error from type Text at index: 3, "), std::string::npos)
      << error;
  EXPECT_NE(error.find("gallons"), std::string::npos) << error;
}

}  // namespace
}  // namespace varnell_core::storage::history

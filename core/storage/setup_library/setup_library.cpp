/*
 * Keeps the library of saved setups, one JSON text per row under the setup's id, and holds it to a
 * fixed size. Saving builds a setup from the driver's draft plus the car and track of the session
 * it came from; updating rewrites only the name and notes. Both pass the finished text through the
 * setup reader before storing it, inside an immediate transaction. Loading and listing parse the
 * stored text again. check_setup_session is shared with the code that declares a setup for a
 * session.
 */
#include "storage/setup_library/setup_library.h"

#include <algorithm>
#include <string>
#include <utility>

#include "storage/db/row_reader.h"
#include "util/clock.h"
#include "util/unicode.h"
#include "util/uuid.h"
#include "util/words.h"

namespace varnell_core::storage::setup_library {

namespace {

using setups::SavedSetup;
using setups::SetupParameter;

// The stored text of a setup that passes every rule of its own reader.
db::DbResult<std::string> checked_setup_text(const SavedSetup& setup) {
  std::string text = setups::write_saved_setup_json(setup);
  // Only the error matters here; the parsed copy is dropped. This keeps a text that the reader
  // refuses out of the table.
  VARNELL_TRY(db::refuse_on_error(setups::parse_saved_setup(text)));
  return text;
}

SavedSetup new_setup(const SetupDraft& draft, const db::StoredSession& session) {
  SavedSetup s;
  s.id = util::new_uuid_v4();
  s.name = std::string(util::trim_white_space(draft.name));
  s.notes = draft.notes;
  // check_setup_session has made sure both are there.
  s.gameId = *session.context.gameId;
  s.carKey = *session.context.carKey;
  s.carName = session.carName;
  // Otherwise both track members stay unset and the setup is not tied to a layout. save_setup has
  // already refused a track-specific draft whose session has no track key.
  if (draft.trackSpecific) {
    s.trackKey = session.context.trackKey;
    s.trackName = session.trackName;
  }
  s.parameters = stored_parameter_order(draft.parameters);
  s.createdMs = static_cast<std::uint64_t>(util::now_unix_ms());
  return s;
}

db::DbResult<std::int64_t> count_library(db::Connection& db) {
  // A bare count yields one row even for an empty table, so an empty library reads as 0 and not as
  // a missing row.
  return db::first_row(db, "SELECT count(*) FROM setup_library",
                       [](const db::Statement& row) { return row.integer(0); });
}

}  // namespace

db::DbResult<SavedSetup> load_library_setup(db::Connection& db, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto data,
                           db::first_row(
                               db, "SELECT data FROM setup_library WHERE id=?1",
                               [](const db::Statement& row) { return row.text(0); }, id));
  return db::refuse_on_error(setups::next_saved_setup_row(id, data));
}

// Trims keys and units, then sorts by lower-cased key. " Wing", "abs" and "Brake" come out as
// "abs", "Brake", "Wing"; sorting the raw bytes would have put "abs" last. Keys equal in lower
// case keep the order they were given in.
std::vector<SetupParameter> stored_parameter_order(std::vector<SetupParameter> parameters) {
  for (SetupParameter& p : parameters) {
    p.key = std::string(util::trim_white_space(p.key));
    p.unit = std::string(util::trim_white_space(p.unit));
  }
  // Returns only after the trimming, which a single parameter needs too.
  if (parameters.size() < 2) return parameters;
  std::vector<std::pair<std::string, SetupParameter>> keyed;
  keyed.reserve(parameters.size());
  // Lower-casing finishes before the parameter is moved from: std::move is only a cast, and the
  // pair is built once both arguments are ready. Storing the lowered key also saves recomputing it
  // at each comparison.
  for (SetupParameter& p : parameters) keyed.emplace_back(util::to_lower(p.key), std::move(p));
  // std::string compares bytes as unsigned char: UTF-8 byte order, a prefix first.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SetupParameter> out;
  out.reserve(keyed.size());
  for (auto& [lower, p] : keyed) out.push_back(std::move(p));
  return out;
}

db::DbResult<db::StoredSession> check_setup_session(db::Connection& db,
                                                    std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto s, db::found_or_refused(db::load_session(db, session_id), "session not found"));
  // Looser than the test for a comparison: a session without a track key, or one excluded from
  // statistics, passes here.
  if (s.driver || s.source != db::kSourceLive || !s.context.gameId || !s.context.carKey)
    return fail(
        db::DbError::refused("a saved setup requires an own live session with a known car"));
  return s;
}

db::DbResult<SavedSetup> save_setup(db::Connection& db, const SetupDraft& draft) {
  // The write lock from the start: a second save waits here and then counts this one.
  VARNELL_ASSIGN_OR_RETURN(auto transaction, db::Transaction::begin_immediate(db));
  VARNELL_ASSIGN_OR_RETURN(auto session, check_setup_session(db, draft.sessionId));
  VARNELL_ASSIGN_OR_RETURN(auto count, count_library(db));
  // With 499 stored the save goes ahead and makes 500; with 500 stored it is refused.
  if (count >= static_cast<std::int64_t>(kMaxLibrarySetups))
    return fail(db::DbError::refused("setup library limit reached (500)"));
  if (draft.trackSpecific && !session.context.trackKey)
    return fail(db::DbError::refused("layout is unknown"));
  SavedSetup setup = new_setup(draft, session);
  VARNELL_ASSIGN_OR_RETURN(auto text, checked_setup_text(setup));
  VARNELL_TRY(db.execute("INSERT INTO setup_library(id,data) VALUES(?1,?2)", setup.id, text));
  VARNELL_TRY(transaction.commit());
  return setup;
}

db::DbResult<SavedSetup> update_setup(db::Connection& db, const setups::SetupPatch& patch) {
  VARNELL_ASSIGN_OR_RETURN(auto transaction, db::Transaction::begin_immediate(db));
  VARNELL_ASSIGN_OR_RETURN(auto setup, load_library_setup(db, patch.id));
  // The id, car, track, parameters and creation time stay as loaded.
  setup.name = std::string(util::trim_white_space(patch.name));
  setup.notes = patch.notes;
  VARNELL_ASSIGN_OR_RETURN(auto text, checked_setup_text(setup));
  // The row was loaded under the same write lock, so it still exists and the number of changed
  // rows needs no check, unlike in delete_setup.
  VARNELL_TRY(db.execute("UPDATE setup_library SET data=?2 WHERE id=?1", patch.id, text));
  VARNELL_TRY(transaction.commit());
  return setup;
}

db::DbStatus delete_setup(db::Connection& db, std::string_view id) {
  VARNELL_TRY(db.execute("DELETE FROM setup_library WHERE id=?1", id));
  // Deleting an unknown id is no error in SQL; the count of changed rows reveals it and must be
  // read before another statement changes it.
  if (db.changes() == 0) return fail(db::DbError::refused("setup not found"));
  return db::db_ok();
}

db::DbResult<std::vector<SavedSetup>> list_setup_library(db::Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(
      const auto rows,
      db::collect_rows(db, "SELECT id,data FROM setup_library ORDER BY rowid DESC LIMIT 501",
                       std::tuple<>(), db::next_text_row));
  // The query asks for one row beyond the limit, so a library that is too large is refused
  // outright and not silently shortened.
  if (rows.size() > kMaxLibrarySetups)
    return fail(db::DbError::refused("setup library limit reached (500)"));
  std::vector<SavedSetup> out;
  out.reserve(rows.size());
  for (const auto& [id, data] : rows) {
    // A single row that does not read back fails the whole list.
    VARNELL_ASSIGN_OR_RETURN(auto setup,
                             db::refuse_on_error(setups::next_saved_setup_row(id, data)));
    out.push_back(std::move(setup));
  }
  return out;
}

}  // namespace varnell_core::storage::setup_library

/*
 * Writes, replaces, removes and reads back the setup declared for a session. Assigning copies the
 * library setup into the session's own row, so loading a declaration never consults the library.
 * Checking the session, loading the setup, testing the fit and storing the copy share one
 * immediate transaction, so no other writer can change either record in between.
 */
#include "storage/setup_library/session_setup.h"

#include <string>
#include <utility>

#include "storage/db/row_reader.h"
#include "storage/setup_library/setup_library.h"
#include "util/clock.h"

namespace varnell_core::storage::setup_library {

using setups::SessionSetup;

db::DbResult<std::optional<SessionSetup>> assign_session_setup(
    db::Connection& db, std::string_view session_id, std::optional<std::string_view> setup_id) {
  VARNELL_ASSIGN_OR_RETURN(auto transaction, db::Transaction::begin_immediate(db));
  // Runs for clearing as well, so a declaration can only be removed from a session that could also
  // receive one.
  VARNELL_ASSIGN_OR_RETURN(auto session, check_setup_session(db, session_id));
  std::optional<SessionSetup> declared;
  if (setup_id) {
    VARNELL_ASSIGN_OR_RETURN(auto setup, load_library_setup(db, *setup_id));
    if (!setups::setup_matches_context(setup, session.context))
      return fail(db::DbError::refused("setup game, car or layout is incompatible"));
    declared = SessionSetup{std::move(setup), static_cast<std::uint64_t>(util::now_unix_ms())};
    // The conflict clause replaces the text of an existing row, which keeps one row per session.
    VARNELL_TRY(
        db.execute("INSERT INTO session_setups(session_id,data) VALUES(?1,?2) "
                   "ON CONFLICT(session_id) DO UPDATE SET data=excluded.data",
                   session_id, setups::write_session_setup_json(*declared)));
  } else if (auto s = db.execute("DELETE FROM session_setups WHERE session_id=?1", session_id);
             !s) {
    return fail(std::move(s).error());
  }
  VARNELL_TRY(transaction.commit());
  return declared;
}

db::DbResult<std::optional<SessionSetup>> load_session_setup(db::Connection& db,
                                                             std::string_view session_id) {
  auto data = db::first_row(
      db, "SELECT data FROM session_setups WHERE session_id=?1",
      [](const db::Statement& row) { return row.text(0); }, session_id);
  if (!data) {
    // No row is the normal state of a session without a declaration, so it becomes an empty
    // success; other database errors are passed on.
    if (data.error().kind == db::DbError::Kind::NoRows) return std::optional<SessionSetup>();
    return fail(std::move(data).error());
  }
  VARNELL_ASSIGN_OR_RETURN(auto setup, db::refuse_on_error(setups::parse_session_setup(*data)));
  return std::optional<SessionSetup>(std::move(setup));
}

}  // namespace varnell_core::storage::setup_library

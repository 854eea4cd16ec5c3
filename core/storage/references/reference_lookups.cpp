/*
 * Holds the joined select for saved references, the reader that turns one of its rows into a
 * value, and small lookups by key. The listing and the single load share the select and the
 * reader, so both fill a reference in the same way.
 */
#include "storage/references/reference_lookups.h"

#include <utility>

#include "storage/db/row_reader.h"

namespace varnell_core::storage::references {

// The reader below addresses these columns by number, so a change in their order must be made in
// both places. The inner joins give no row for a reference without its session or lap. The trace
// is only tested for NULL, so its content is not fetched.
const std::string_view kReferenceSelect =
    "SELECT r.id,r.name,r.created_ms,r.session_id,r.lap_id,l.lap,l.time_ms,s.car_name,"
    "s.track_name,s.driver,(l.trace IS NOT NULL),s.context "
    "FROM saved_reference_laps r "
    "JOIN sessions s ON s.id=r.session_id "
    "JOIN stored_laps l ON l.session_id=r.session_id AND l.lap_id=r.lap_id";

db::DbResult<SavedReferenceLap> read_saved_reference_row(const db::Statement& row) {
  SavedReferenceLap out;
  VARNELL_ASSIGN_OR_RETURN(out.context,
                           db::json_record(row, 11, context::deserialize_session_context));
  VARNELL_TRY(db::read_columns(row, 0, out.id, out.name, out.createdMs, out.sessionId, out.lapId,
                               out.lap, out.timeMs, out.carName, out.trackName, out.driver,
                               out.hasTrace));
  return out;
}

db::DbResult<SavedReferenceLap> load_saved_reference(db::Connection& db, std::string_view id) {
  return db::first_row(db, std::string(kReferenceSelect) + " WHERE r.id=?1",
                       read_saved_reference_row, id);
}

db::DbResult<std::string> find_saved_reference_id(db::Connection& db, std::string_view session_id,
                                                  std::string_view lap_id) {
  return db::first_row(db, "SELECT id FROM saved_reference_laps WHERE session_id=?1 AND lap_id=?2",
                       db::first_text_column, session_id, lap_id);
}

db::DbResult<std::string> load_captured_context(db::Connection& db, std::string_view session_id) {
  return db::first_row(db, "SELECT captured_context FROM sessions WHERE id=?1",
                       db::first_text_column, session_id);
}

}  // namespace varnell_core::storage::references

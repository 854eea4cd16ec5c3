/*
 * Maps the current row of a statement onto records, for use with collect_rows and first_row. The
 * row mappings read fixed column positions, so a SELECT must list its columns in that order, and a
 * failing column returns its error in place of a record. next_stored_event instead parses a text
 * already read.
 */
#include "storage/db/row_reader.h"

namespace varnell_core::storage::db {

DbResult<session::records::LapSummary> next_lap_summary_row(const Statement& row) {
  return json_record(row, 0, session::records::deserialize_lap_summary);
}

DbResult<StoredLapRow> next_stored_lap_row(const Statement& row) {
  // Written out: g++ 12 takes the moved-from results of VARNELL_ASSIGN_OR_RETURN for
  // uninitialised optional blobs here (-Wmaybe-uninitialized, a false positive).
  VARNELL_ASSIGN_OR_RETURN(auto summary, next_lap_summary_row(row));
  // The summary comes first: if it does not parse, the function returns before either blob is
  // read.
  VARNELL_ASSIGN_OR_RETURN(auto samples, row.optional_blob(1));
  VARNELL_ASSIGN_OR_RETURN(auto trace, row.optional_blob(2));
  return StoredLapRow{std::move(summary), std::move(samples), std::move(trace)};
}

DbResult<std::string> first_text_column(const Statement& row) { return row.text(0); }

DbResult<std::pair<std::string, std::string>> next_text_row(const Statement& row) {
  VARNELL_ASSIGN_OR_RETURN(auto first, row.text(0));
  VARNELL_ASSIGN_OR_RETURN(auto second, row.text(1));
  return std::pair{std::move(first), std::move(second)};
}

DbResult<std::optional<std::string>> next_lap_id_row(const Statement& row) {
  return row.optional_text(0);
}

DbResult<session::records::SessionEvent> next_stored_event(std::string_view data) {
  return refuse_on_error(json::with_text_error(session::records::parse_session_event(data)));
}

}  // namespace varnell_core::storage::db

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "context/session_context.h"
#include "storage/db/sqlite.h"

// The single-row reads behind saved reference laps: one reference with its lap and session
// facts, the reference of a stored lap, and a session's captured context. Each reads the
// first row of one statement on the caller's connection (inside the caller's transaction
// when it has one); a missing row is DbError::no_rows(). Nothing is written.
namespace varnell_core::storage::references {

// One saved reference with the facts read live from its lap and session.
struct SavedReferenceLap {
  std::string id;  // UUID v4 text
  std::string name;
  std::int64_t created_ms = 0;  // Unix ms
  std::string session_id;
  std::string lap_id;
  std::int32_t lap = 0;
  double time_ms = 0;
  std::string car_name;
  std::string track_name;
  std::optional<std::string> driver;
  bool has_trace = false;
  context::SessionContext context;
};

// The joined reference SELECT: twelve columns in SavedReferenceLap's order, the session's
// context last. Callers append their conditions and order.
extern const std::string_view kReferenceSelect;

// Reads the current row of a kReferenceSelect statement. The context (column 11) is read
// first; one that is not a SessionContext fails with the conversion error of column 11.
db::DbResult<SavedReferenceLap> read_saved_reference_row(const db::Statement& row);

db::DbResult<SavedReferenceLap> load_saved_reference(db::Connection& db, std::string_view id);
// The id of the stored lap's reference.
db::DbResult<std::string> find_saved_reference_id(db::Connection& db, std::string_view session_id,
                                                  std::string_view lap_id);
// The session's captured context as stored (JSON text, "{}" when none was captured).
db::DbResult<std::string> load_captured_context(db::Connection& db, std::string_view session_id);

}  // namespace varnell_core::storage::references

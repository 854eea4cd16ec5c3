#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "storage/db/session_rows.h"
#include "storage/db/sqlite.h"
#include "storage/setup_library/setup_draft.h"
#include "storage/setups/setup_records.h"

// The setup library: table `setup_library`, one row per saved setup (its id and its
// SavedSetup text). A setup is taken from one of the driver's own live sessions, which
// gives its game, car and, when bound to the layout, its track; afterwards only its name
// and notes change. Each operation works on the caller's own connection and answers a
// database error (a refusal carries the text the request passes on); a failed write
// changes nothing.
namespace varnell_core::storage::setup_library {

// Saves beyond this many are refused; a library holding more cannot be listed.
inline constexpr std::size_t kMaxLibrarySetups = 500;

// The stored session when it is an own live session (source "live", no driver) whose
// context names a game and a car: "session not found", "a saved setup requires an own live
// session with a known car", or the database error's text.
db::DbResult<db::StoredSession> check_setup_session(db::Connection& db,
                                                    std::string_view session_id);

// Stores a new setup built from the draft and its session (a new UUID, name trimmed, key
// and unit of each parameter trimmed and the parameters ordered by lower-cased key, the
// track only when `trackSpecific`, createdMs now). The count and the insert lie in one
// IMMEDIATE transaction, so concurrent saves cannot pass the limit. Errors, in order: the
// session's, "setup library limit reached (500)", "layout is unknown", then the stored
// form's check (parse_saved_setup's texts), then the database's.
db::DbResult<setups::SavedSetup> save_setup(db::Connection& db, const SetupDraft& draft);

// Renames a stored setup and replaces its notes; id, game, car, track, parameters and
// createdMs stay. An unknown id fails with "Query returned no rows", a row whose record
// names another id with "setup identity mismatch".
db::DbResult<setups::SavedSetup> update_setup(db::Connection& db, const setups::SetupPatch& patch);

// Removes the setup (one statement); "setup not found" when no row had that id. Sessions
// that declared it keep their own copy.
db::DbStatus delete_setup(db::Connection& db, std::string_view id);

// The library's setup of that id: "Query returned no rows" without a row, then
// parse_saved_setup's texts, then "setup identity mismatch" when the record names another id.
db::DbResult<setups::SavedSetup> load_library_setup(db::Connection& db, std::string_view id);

// Every stored setup, the most recently inserted first; the first row that does not read
// back (or names another id) fails the whole list with its text.
db::DbResult<std::vector<setups::SavedSetup>> list_setup_library(db::Connection& db);

// The draft's parameters as stored: key and unit trimmed of Unicode white space, sorted
// stably by the key's full Unicode lower case compared byte by byte.
std::vector<setups::SetupParameter> stored_parameter_order(
    std::vector<setups::SetupParameter> parameters);

}  // namespace varnell_core::storage::setup_library

#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "storage/db/sqlite.h"
#include "storage/setups/setup_records.h"

// The setup declared for a session: table `session_setups`, at most one row per session
// (removed with it), holding a copy of the library setup made when it was declared, so a
// later rename or delete in the library leaves the declaration as it was.
namespace varnell_core::storage::setup_library {

// Declares a copy of the library setup `setup_id` (with assignedMs now) for the session,
// replacing an earlier one, or removes the declaration when `setup_id` is none. One
// IMMEDIATE transaction; on any failure the previous declaration stays. Errors, in order:
// check_setup_session's (clearing too), load_library_setup's, "setup game, car or layout is
// incompatible", then the database's. Answers the new declaration, none after clearing.
db::DbResult<std::optional<setups::SessionSetup>> assign_session_setup(
    db::Connection& db, std::string_view session_id, std::optional<std::string_view> setup_id);

// The session's declaration; none without one (an id that is no session too). A stored
// text that does not read back fails with parse_session_setup's text.
db::DbResult<std::optional<setups::SessionSetup>> load_session_setup(db::Connection& db,
                                                                     std::string_view session_id);

}  // namespace varnell_core::storage::setup_library

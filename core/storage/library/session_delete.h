#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "storage/db/sqlite.h"

// Deleting stored sessions, one by one or by age (the retention the web interface asks for
// at start-up). A session goes with its laps and, through the foreign keys, its saved
// references, race events, observation and declared setup; ranking outbox rows stay.
namespace varnell_core::storage::library {

// In one IMMEDIATE transaction: reads the recording path, deletes the session's stored laps,
// then its row. After the commit the recording file is removed, but only when its stored
// path passes recording_path_in_folder(recordings, path) (the column may name any file);
// otherwise, or when the removal fails, the warning "could not remove session recording: "
// and the reason is logged at varnell_core::storage::library and the deletion still succeeds. An
// unknown id deletes nothing and succeeds; the session's status is not looked at.
db::DbStatus delete_stored_session(db::Connection& db, const std::filesystem::path& recordings,
                                   std::string_view id);

// The sessions that started more than `days` days before now (Unix ms), are not imported,
// not favourites, not open and hold no saved reference lap, each deleted as by
// delete_stored_session in the order the selection returned them; the number deleted. With
// 0 days nothing is deleted. The first failure ends the run (earlier deletions stay); a
// selected row whose id cannot be read is skipped.
db::DbResult<std::int64_t> delete_expired_sessions(db::Connection& db,
                                                   const std::filesystem::path& recordings,
                                                   std::uint32_t days);

}  // namespace varnell_core::storage::library

/*
 * Turns a stored session into file text: loads its row and its laps with their blobs, then feeds
 * them to a SessionFileWriter one by one while watching the size. The upload variant first checks
 * the row and then runs the same export, which loads the row again. Lap count and text size are
 * held to the limits the import itself applies.
 */
#include "share/session_export.h"

#include "share/session_file.h"
#include "share/share_text.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_lap_reads.h"
#include "util/clock.h"
#include "varnell_core.h"

namespace varnell_core::share {
namespace {

namespace db = storage::db;

Result<db::StoredSession> stored_session(db::Connection& connection, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto session, db::load_session(connection, id));
  if (!session) return fail(std::string(kSessionNotFound));
  return std::move(*session);
}

FileSession file_session(const db::StoredSession& s) { return FileSession{s, s.context}; }

}  // namespace

Result<std::string> export_session_file(db::Connection& connection, std::string_view session_id,
                                        std::string_view driver) {
  VARNELL_ASSIGN_OR_RETURN(auto session, stored_session(connection, session_id));
  VARNELL_ASSIGN_OR_RETURN(auto laps,
                           storage::laps::load_session_laps_full(connection, session_id));
  if (laps.empty()) return fail(std::string(kSessionHasNoLaps));
  if (laps.size() > kMaxFileLaps) return fail(std::string(kSessionTooLargeToShare));
  // A stored driver name goes out as it stands; only the caller's name is sanitised here.
  const std::string name = session.driver ? *session.driver : sanitize_share_text(driver);
  SessionFileWriter writer(version(), name, util::now_unix_ms(), file_session(session));
  // Length of padded base64, 4 characters for each started group of 3 bytes: a blob of 4 bytes
  // gives (4 + 2) / 3 * 4 = 8.
  const auto base64_size = [](const std::optional<db::Blob>& blob) {
    return blob ? (blob->size() + 2) / 3 * 4 : 0;
  };
  for (const auto& lap : laps) {
    // The blobs' share is known before they are encoded.
    if (writer.size() + base64_size(lap.samples) + base64_size(lap.trace) > kMaxSessionFileBytes)
      return fail(std::string(kSessionTooLargeToShare));
    writer.lap(lap.summary, lap.samples, lap.trace);
    // Stops as soon as the text passes the limit instead of growing it further.
    if (writer.size() > kMaxSessionFileBytes) return fail(std::string(kSessionTooLargeToShare));
  }
  std::string text = writer.finish();
  // finish closes the array and the object, so a text exactly at the limit after its last lap
  // passes it only here.
  if (text.size() > kMaxSessionFileBytes) return fail(std::string(kSessionTooLargeToShare));
  return text;
}

Result<std::string> export_session_for_upload(db::Connection& connection,
                                              std::string_view session_id,
                                              std::string_view driver) {
  VARNELL_ASSIGN_OR_RETURN(auto session, stored_session(connection, session_id));
  // An imported session fails on its source and on its stored driver alike.
  if (session.source != db::kSourceLive || session.driver || session.status != db::kStatusClosed ||
      !session.endedMs)
    return fail(std::string(kOnlyCompletedOwnSessions));
  return export_session_file(connection, session_id, driver);
}

}  // namespace varnell_core::share

#include "storage/library/session_delete.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "log/log.h"
#include "storage/db/paths.h"
#include "storage/db/session_rows.h"
#include "storage/library/recording_path.h"
#include "util/clock.h"

namespace varnell_core::storage::library {

// The database layer these features are written against.
using namespace db;

namespace {

constexpr std::string_view kLogTarget = "varnell_core::storage::library";
constexpr std::int64_t kDayMs = 86'400'000;

void warn_not_removed(std::string_view reason) {
  log::warn(kLogTarget, "could not remove session recording: " + std::string(reason));
}

// Removes the file at `path`, below `recordings`, or says why it stays: a path outside the
// folder, a folder on the way (`recordings` itself included) that is a symbolic link, or a
// directory. The walk opens each folder with O_NOFOLLOW and removes the name relative to
// the last one, so a folder swapped for a link after the lexical test cannot redirect it.
std::optional<std::string> remove_below(const std::filesystem::path& recordings,
                                        const std::filesystem::path& path) {
  if (!recording_path_in_folder(recordings, path))
    return "the path lies outside the recordings folder";
  std::filesystem::path folder = recordings.lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  const std::filesystem::path rest = path.lexically_relative(folder);
  const auto os_text = [](int error) { return std::make_error_code(std::errc(error)).message(); };
  const auto link_text = [&](int error) -> std::string {
    return error == ELOOP || error == ENOTDIR ? "a folder of the path is a symbolic link"
                                              : os_text(error);
  };
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return link_text(errno);
  std::optional<std::string> reason;
  for (auto it = rest.begin(); it != rest.end() && !reason; ++it) {
    if (std::next(it) == rest.end()) {
      struct stat st {};
      if (::fstatat(dir, it->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        reason = os_text(errno);
      else if (S_ISDIR(st.st_mode))
        reason = os_text(EISDIR);
      else if (::unlinkat(dir, it->c_str(), 0) != 0)
        reason = os_text(errno);
      break;
    }
    const int below = ::openat(dir, it->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below < 0) reason = link_text(errno);
    ::close(dir);
    dir = below;
  }
  if (dir >= 0) ::close(dir);
  return reason;
}

void remove_recording(const std::filesystem::path& recordings, const std::string& stored) {
  if (auto reason = remove_below(recordings, db::path_from_text(stored))) warn_not_removed(*reason);
}

// delete_stored_session that tells whether a row went.
db::DbResult<bool> delete_session_row(db::Connection& db, const std::filesystem::path& recordings,
                                      std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto tx, Transaction::begin_immediate(db));
  // Read under the write lock: the path removed is the one of the row deleted.
  VARNELL_ASSIGN_OR_RETURN(auto recording, recording_path_of(db, id));
  VARNELL_TRY(db.execute("DELETE FROM stored_laps WHERE session_id=?1", id));
  VARNELL_TRY(db.execute("DELETE FROM sessions WHERE id=?1", id));
  const bool deleted = db.changes() > 0;
  VARNELL_TRY(tx.commit());
  // After the commit: a crash in between leaves an orphaned file, never a row naming a
  // deleted one.
  if (recording) remove_recording(recordings, *recording);
  return deleted;
}

// The whole selection is read before the first deletion.
DbResult<std::vector<std::string>> expired_ids(Connection& db, std::int64_t cutoff_ms) {
  VARNELL_ASSIGN_OR_RETURN(
      auto statement,
      db.prepare("SELECT s.id FROM sessions s WHERE s.started_ms<?1 AND s.source<>'imported' AND "
                 "s.favorite=0 AND s.status<>'open' AND NOT EXISTS "
                 "(SELECT 1 FROM saved_reference_laps r WHERE r.session_id=s.id)"));
  VARNELL_TRY(statement.bind(1, cutoff_ms));
  std::vector<std::string> ids;
  VARNELL_TRY(for_each_row(statement, [&](const Statement& row) -> DbStatus {
    if (auto id = row.text(0)) ids.push_back(std::move(*id));
    return db::db_ok();
  }));
  return ids;
}

}  // namespace

db::DbStatus delete_stored_session(db::Connection& db, const std::filesystem::path& recordings,
                                   std::string_view id) {
  VARNELL_TRY(delete_session_row(db, recordings, id));
  return db_ok();
}

db::DbResult<std::int64_t> delete_expired_sessions(db::Connection& db,
                                                   const std::filesystem::path& recordings,
                                                   std::uint32_t days) {
  if (days == 0) return std::int64_t{0};
  VARNELL_ASSIGN_OR_RETURN(const auto ids,
                           expired_ids(db, util::now_unix_ms() - std::int64_t{days} * kDayMs));

  std::int64_t count = 0;
  for (const auto& id : ids) {
    VARNELL_ASSIGN_OR_RETURN(auto deleted, delete_session_row(db, recordings, id));
    if (deleted) ++count;
  }
  return count;
}

}  // namespace varnell_core::storage::library

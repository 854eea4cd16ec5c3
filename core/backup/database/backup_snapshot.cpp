/*
 * Makes a private copy of the live database for a backup archive and takes the local recording
 * paths out of it. The copy is created empty, filled by VACUUM INTO, reopened, rewritten in one
 * transaction and finally counted. The order matters: the private file must exist before SQLite
 * writes into it, and the rewrite must be committed before the counts are read. On success the
 * file stays on disk and belongs to the caller.
 */
#include "backup/database/backup_snapshot.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "storage/db/row_reader.h"
#include "storage/db/session_database.h"
#include "storage/library/recording_path.h"
#include "util/uuid.h"

namespace varnell_core::backup::database {

namespace {

// Empty when the system has no usable temporary directory.
std::filesystem::path snapshot_path(std::error_code& error) {
  // The error_code forms are used so that a missing temporary directory comes back as a result and
  // not as an exception.
  const auto tmp = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return std::filesystem::absolute(tmp / ("varnell-backup-snapshot-" + util::new_uuid_v4() + ".db"),
                                   error);
}

// The snapshot and whatever journal SQLite left beside it.
void remove_snapshot(const std::filesystem::path& path) {
  // Side files are usually absent, and the caller already has the failure it wants to report, so
  // removal errors are dropped.
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(path.string() + suffix, ignored);
}

// Creates the empty file that VACUUM INTO fills; never through an existing entry or link.
storage::db::DbStatus create_empty_private_file(const std::filesystem::path& path) {
  // O_EXCL makes the call fail if anything is already at the path, a symbolic link included. Mode
  // 0600 applies from the moment of creation, so there is no interval in which other users could
  // open the file. VACUUM INTO accepts an existing target as long as it is empty.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(storage::db::DbError::refused(std::string(std::strerror(errno))));
  ::close(fd);
  return Unit{};
}

// The recording path a snapshot keeps: the archive path of an exported recording of the
// recordings folder (keys lexically normalised), otherwise none.
std::optional<std::string> archived_recording_path(const std::filesystem::path& recordings,
                                                   const ExportedRecordings& exported,
                                                   const std::string& local_path) {
  if (!storage::library::recording_path_in_folder(recordings,
                                                  storage::db::path_from_text(local_path)))
    return std::nullopt;
  // Normalisation is purely textual, turning "r/./a.bin" into "r/a.bin" without touching the disk.
  // The map passed in must have its keys in the same form or the lookup misses.
  auto found = exported.find(storage::db::path_from_text(local_path).lexically_normal().string());
  if (found == exported.end()) return std::nullopt;
  return found->second;
}

storage::db::DbStatus copy_and_rewrite(const std::filesystem::path& data_dir,
                                       const ExportedRecordings& exported,
                                       const std::filesystem::path& path) {
  // Opened before the target is created, so a live database that cannot be opened leaves no new
  // file behind.
  VARNELL_ASSIGN_OR_RETURN(auto live, storage::db::open_database_in(data_dir));
  const std::string prefix = "could not create consistent database snapshot: ";
  if (auto created = create_empty_private_file(path); !created)
    return fail(std::move(created).error().prefixed(prefix));
  if (auto copied = storage::db::vacuum_into(live, path); !copied)
    return fail(std::move(copied).error().prefixed(prefix));
  auto copy = storage::db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                      SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                                                      SQLITE_OPEN_NOFOLLOW);
  if (!copy) return fail(std::move(copy).error().prefixed(prefix));
  // The rows are collected first, so no SELECT is still walking the table while it is updated.
  // Sessions without a path need no rewrite and are left out.
  auto rows = storage::db::collect_rows(
      *copy, "SELECT id,recording_path FROM sessions WHERE recording_path IS NOT NULL",
      std::tuple<>(), storage::db::next_text_row);
  if (!rows) return fail(std::move(rows).error().prefixed(prefix));
  auto transaction = storage::db::Transaction::begin_immediate(*copy);
  if (!transaction) return fail(std::move(transaction).error().prefixed(prefix));
  const auto recordings = storage::library::recordings_folder(data_dir);
  ExportedRecordings normalised;
  // When two keys normalise to the same path, emplace keeps the first in map order: "r/./a.bin"
  // sorts before "r/a.bin", so its archive path is used.
  for (const auto& [local, archive_path] : exported)
    normalised.emplace(std::filesystem::path(local).lexically_normal().string(), archive_path);
  for (const auto& [id, local_path] : *rows) {
    // An empty optional is stored as NULL, which is how a recording that was not exported loses
    // its local path.
    auto updated = copy->execute("UPDATE sessions SET recording_path=?1 WHERE id=?2",
                                 archived_recording_path(recordings, normalised, local_path), id);
    if (!updated) return fail(std::move(updated).error().prefixed(prefix));
  }
  if (auto committed = transaction->commit(); !committed)
    return fail(std::move(committed).error().prefixed(prefix));
  return Unit{};
}

}  // namespace

storage::db::DbResult<BackupSnapshot> create_backup_snapshot(const std::filesystem::path& data_dir,
                                                             const ExportedRecordings& exported) {
  std::error_code no_tmp;
  auto path = snapshot_path(no_tmp);
  if (no_tmp)
    return fail(storage::db::DbError::refused("could not create consistent database snapshot: " +
                                              no_tmp.message()));
  return create_backup_snapshot(data_dir, exported, path);
}

storage::db::DbResult<BackupSnapshot> create_backup_snapshot(
    const std::filesystem::path& data_dir, const ExportedRecordings& exported,
    const std::filesystem::path& snapshot_file) {
  BackupSnapshot snapshot{snapshot_file, {}};
  // An open failure of the live database happens before the file exists.
  if (auto made = copy_and_rewrite(data_dir, exported, snapshot.path); !made) {
    remove_snapshot(snapshot.path);
    return fail(std::move(made).error());
  }
  // Counted from the finished copy and not from the live database, so the numbers describe what
  // the archive receives even if sessions are added meanwhile.
  auto counts = count_backup_database(snapshot.path);
  if (!counts) {
    remove_snapshot(snapshot.path);
    return fail(std::move(counts).error().prefixed("could not inspect database snapshot: "));
  }
  snapshot.counts = *counts;
  return snapshot;
}

}  // namespace varnell_core::backup::database

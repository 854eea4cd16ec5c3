/*
 * Copies the live session database into a temporary file, rewrites the recording paths in that
 * copy and counts its rows. The path is chosen first, the copy is filled and edited, and the
 * finished file is then opened again read-only for counting. The path updates go to the copy, not
 * to the live database. A failure along the way removes the file, while success leaves it on disk
 * and hands its path to the caller.
 */
#include "storage/backup/backup_snapshot.h"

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

namespace varnell_core::storage::backup {

namespace {

using db::sql_error_text;

// Empty when the system has no usable temporary directory.
std::filesystem::path snapshot_path(std::error_code& error) {
  // The overloads with an error code report a failure without throwing. The new UUID in the name
  // keeps two snapshots from sharing a file.
  const auto tmp = std::filesystem::temp_directory_path(error);
  if (error) return {};
  return std::filesystem::absolute(tmp / ("varnell-backup-snapshot-" + util::new_uuid_v4() + ".db"),
                                   error);
}

// The snapshot and whatever journal SQLite left beside it.
void remove_snapshot(const std::filesystem::path& path) {
  // Removing a file that does not exist is no error, and other errors are dropped, so this works
  // whichever stage was reached.
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(path.string() + suffix, ignored);
}

// Creates the empty file that VACUUM INTO fills; never through an existing entry or link.
Status<> create_empty_private_file(const std::filesystem::path& path) {
  // O_EXCL fails if the name is taken, even by a dangling link. Mode 0600 gives access to the
  // owner alone, and VACUUM INTO accepts an existing file only while it is empty.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::string(std::strerror(errno)));
  ::close(fd);
  return Unit{};
}

// The recording path a snapshot keeps: the archive path of an exported recording of the
// recordings folder, otherwise none.
std::optional<std::string> archived_recording_path(const std::filesystem::path& recordings,
                                                   const ExportedRecordings& exported,
                                                   const std::string& local_path) {
  // Both tests must pass. The lookup uses the stored text as it is, so the keys of the map must be
  // spelled just like the values in the sessions table.
  if (!library::recording_path_in_folder(recordings, db::path_from_text(local_path)))
    return std::nullopt;
  auto found = exported.find(local_path);
  if (found == exported.end()) return std::nullopt;
  return found->second;
}

Status<> copy_and_rewrite(const std::filesystem::path& data_dir, const ExportedRecordings& exported,
                          const std::filesystem::path& path) {
  auto live = db::open_database_in(data_dir);
  if (!live) return fail(std::move(live).error());
  const std::string prefix = "could not create consistent database snapshot: ";
  if (auto created = create_empty_private_file(path); !created)
    return fail(prefix + created.error());
  if (auto copied = db::vacuum_into(*live, path); !copied)
    return fail(prefix + sql_error_text(std::move(copied).error()));
  auto copy =
      db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                     SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW);
  if (!copy) return fail(prefix + sql_error_text(std::move(copy).error()));
  // All rows are collected before the first update, so no query is still walking the table while
  // it changes.
  auto rows = db::collect_rows(
      *copy, "SELECT id,recording_path FROM sessions WHERE recording_path IS NOT NULL",
      std::tuple<>(), db::next_text_row);
  if (!rows) return fail(prefix + sql_error_text(std::move(rows).error()));
  // One transaction covers all the rewrites, and the commit is reached only after each update has
  // succeeded.
  auto transaction = db::Transaction::begin_immediate(*copy);
  if (!transaction) return fail(prefix + sql_error_text(std::move(transaction).error()));
  const auto recordings = library::recordings_folder(data_dir);
  for (const auto& [id, local_path] : *rows) {
    auto updated = copy->execute("UPDATE sessions SET recording_path=?1 WHERE id=?2",
                                 archived_recording_path(recordings, exported, local_path), id);
    if (!updated) return fail(prefix + sql_error_text(std::move(updated).error()));
  }
  if (auto committed = transaction->commit(); !committed)
    return fail(prefix + sql_error_text(std::move(committed).error()));
  return Unit{};
}

}  // namespace

Result<BackupSnapshot> create_backup_snapshot(const std::filesystem::path& data_dir,
                                              const ExportedRecordings& exported) {
  std::error_code no_tmp;
  BackupSnapshot snapshot{snapshot_path(no_tmp), {}};
  if (no_tmp) return fail("could not create consistent database snapshot: " + no_tmp.message());
  // An open failure of the live database happens before the file exists.
  if (auto made = copy_and_rewrite(data_dir, exported, snapshot.path); !made) {
    // The connections were locals of copy_and_rewrite and are gone by now, so no handle of this
    // code still holds the file.
    remove_snapshot(snapshot.path);
    return fail(std::move(made).error());
  }
  // Counting follows the rewrite, so recordings covers only the exported ones: of five sessions
  // with a recording, three of them exported, it gives 3.
  auto counts = count_backup_database(snapshot.path);
  if (!counts) {
    remove_snapshot(snapshot.path);
    return fail("could not inspect database snapshot: " +
                sql_error_text(std::move(counts).error()));
  }
  snapshot.counts = *counts;
  return snapshot;
}

}  // namespace varnell_core::storage::backup

/*
 * Puts a database file at the guard's path and appends it to the inventory under the archive's
 * database name. One function copies the existing library, the other builds an empty one for an
 * archive without a library. The inventory gains its entry only after every step has succeeded.
 */
#include "backup/exporter/snapshot.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backup/archive/archive_names.h"
#include "backup/database/backup_snapshot.h"
#include "storage/db/session_database.h"
#include "storage/db/unicode_lower.h"
#include "util/os_error.h"

namespace varnell_core::backup::exporter {

Result<backup::database::BackupCounts> snapshot_database(const std::filesystem::path& data_dir,
                                                         Inventory& inventory,
                                                         const TempFileGuard& snapshot) {
  backup::database::ExportedRecordings recordings;
  // The recordings must already have been collected when this runs, because the links from
  // sessions to archived recordings are derived from the inventory's entries.
  for (const auto& entry : inventory)
    if (entry.name.starts_with("recordings/"))
      recordings.emplace((data_dir / entry.name).string(), entry.name);
  VARNELL_ASSIGN_OR_RETURN(
      auto made, backup::database::create_backup_snapshot(data_dir, recordings, snapshot.path()));
  struct stat info {};
  if (::stat(snapshot.path().c_str(), &info) != 0) return fail(util::os_error_text(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Measured on the finished copy, whose size can differ from the source's; a copy of exactly the
  // limit passes.
  if (size > archive::kMaxDatabaseBytes) return fail("database exceeds the 512 MiB backup limit");
  inventory.push_back({std::string(archive::kDatabaseName), snapshot.path(), size});
  return made.counts;
}

Status<> empty_database(Inventory& inventory, const TempFileGuard& snapshot) {
  // Built in memory and copied into a file made empty, exclusively and private first:
  // opening a new file as a database would take the lock of its folder, the shared
  // temporary folder here.
  const int fd =
      ::open(snapshot.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // O_EXCL makes an existing file or link at this path an error, so nothing already there is
  // overwritten. The descriptor is closed at once because only the empty file is needed: VACUUM
  // INTO accepts an existing target if it is empty.
  if (fd < 0) return fail(util::os_error_text(errno));
  ::close(fd);
  VARNELL_ASSIGN_OR_RETURN(auto db, storage::db::Connection::open(
                                        ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  if (auto registered = storage::db::register_unicode_lower(db); !registered)
    return fail(std::move(registered).error());
  if (auto migrated = storage::db::migrate_schema(db); !migrated)
    return fail(std::move(migrated).error());
  if (auto copied = storage::db::vacuum_into(db, snapshot.path()); !copied)
    return fail(std::move(copied).error());
  struct stat info {};
  // Uses lstat so that a link now standing at the path is seen as a link and refused, not measured
  // through to its target.
  if (::lstat(snapshot.path().c_str(), &info) != 0) return fail(util::os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(util::os_error_text(EEXIST));
  inventory.push_back({std::string(archive::kDatabaseName), snapshot.path(),
                       static_cast<std::uint64_t>(info.st_size)});
  return ok_status();
}

}  // namespace varnell_core::backup::exporter

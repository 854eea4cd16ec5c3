#pragma once

#include <filesystem>

#include "backup/database/backup_database.h"
#include "backup/exporter/inventory.h"
#include "backup/exporter/temp_file.h"
#include "base/result.h"

namespace varnell_core::backup::exporter {

// Copies the data directory's "gt7.db" consistently to the guard's path (VACUUM INTO a
// private file), points each session's recording at the archive name of its recording when
// the inventory holds it (keys: data directory / name), else NULL, counts the copy and
// appends {"gt7.db", copy, size}. Fails with the database open's text, "could not create
// consistent database snapshot: " + error, "could not inspect database snapshot: " + error,
// the system's text, or "database exceeds the 512 MiB backup limit" (checked on the copy).
// Gives the copy's six database counts.
Result<backup::database::BackupCounts> snapshot_database(const std::filesystem::path& data_dir,
                                                         Inventory& inventory,
                                                         const TempFileGuard& snapshot);

// A database of the current schema holding no rows at the guard's path (created O_EXCL, 0600),
// appended as {"gt7.db", copy, size}: what an archive holds when it carries no library.
// Fails with the system's text or the database open's text.
Status<> empty_database(Inventory& inventory, const TempFileGuard& snapshot);

}  // namespace varnell_core::backup::exporter

#pragma once

#include <cstdint>
#include <filesystem>

#include "base/result.h"
#include "storage/db/sqlite.h"

// The checks a backup's database passes before anything of it is shown or merged. Each
// step gives nothing or the first error, whose text the user sees; nothing is repaired or
// written.
namespace varnell_core::backup::database {

// The oldest schema version a backup may carry (the newest is the program's own).
inline constexpr std::int64_t kOldestBackupSchema = 4;

// Opens the file read-only and runs every step in order against the manifest's schema
// version: open, schema version, version match and range (4 to 9), the two required
// tables, integrity check, foreign keys, the two context columns, laps, events,
// observations, setups.
storage::db::DbStatus validate_backup_database(const std::filesystem::path& path,
                                               std::int64_t manifest_version);

// Every stored lap's summary (and analysis, when there is one) reads and names its row.
storage::db::DbStatus check_backup_laps(storage::db::Connection& db);
// Every event reads and names its row (a blank id never does).
storage::db::DbStatus check_backup_events(storage::db::Connection& db);
// Every observation reads and is an observation of normalised telemetry with positions and
// times in range.
storage::db::DbStatus check_backup_observation(storage::db::Connection& db);

}  // namespace varnell_core::backup::database

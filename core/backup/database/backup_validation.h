#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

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
// tables, integrity check, foreign keys, the two context columns, the laps' sizes, laps,
// events, observations, setups.
storage::db::DbStatus validate_backup_database(const std::filesystem::path& path,
                                               std::int64_t manifest_version);

// The refusal of a lap whose trace, samples, analysis or data is longer than the backup
// connection reads (kMaxBackupValueBytes), followed by "SESSION/LAP": such a backup passed
// every other check and then failed its restore with SQLite's "string or blob too big".
inline constexpr std::string_view kLapDataTooLarge = "backup lap data exceeds its size limit: ";
// No lap's four values is past that limit (the first such lap is named).
storage::db::DbStatus check_backup_lap_sizes(storage::db::Connection& db);

// Every stored lap's summary (and analysis, when there is one) reads and names its row.
storage::db::DbStatus check_backup_laps(storage::db::Connection& db);
// Every event reads and names its row (a blank id never does).
storage::db::DbStatus check_backup_events(storage::db::Connection& db);
// Every observation reads and is an observation of normalised telemetry with positions and
// times in range.
storage::db::DbStatus check_backup_observation(storage::db::Connection& db);

}  // namespace varnell_core::backup::database

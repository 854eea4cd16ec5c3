#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "backup/database/backup_database.h"
#include "backup/database/backup_merge_report.h"
#include "json/json_fwd.h"

// The written forms of a backup's counts and of a merge's report.
namespace varnell_core::backup::database {

// The keys of BackupCounts in the manifest's field order: the nine numbers, then the
// settings flag. Every reader and writer of the counts goes by this table.
struct BackupCountNumber {
  std::string_view key;
  std::uint64_t BackupCounts::*member;
};
inline constexpr std::array<BackupCountNumber, 9> kBackupCountNumbers{{
    {"setups", &BackupCounts::setups},
    {"sessions", &BackupCounts::sessions},
    {"laps", &BackupCounts::laps},
    {"references", &BackupCounts::references},
    {"events", &BackupCounts::events},
    {"recordings", &BackupCounts::recordings},
    {"dashboards", &BackupCounts::dashboards},
    {"tracks", &BackupCounts::tracks},
    {"versions", &BackupCounts::versions},
}};
inline constexpr std::string_view kBackupSettingsKey = "settings";

// The counts as the manifest writes them, in field order.
void write_backup_counts(json::Writer& out, const BackupCounts& counts);

// {"eventsAdded","lapsAdded","referencesAdded","sessionIds","sessionsAdded","setupsAdded",
// "skipped"}, keys in byte order.
json::Value backup_merge_report_value(const BackupMergeReport& report);

}  // namespace varnell_core::backup::database

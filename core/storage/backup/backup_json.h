#pragma once

#include "json/json_fwd.h"
#include "storage/backup/backup_database.h"
#include "storage/backup/backup_merge_report.h"

// The written forms of a backup's counts and of a merge's report.
namespace varnell_core::storage::backup {

// The counts as the manifest writes them, in field order.
void write_backup_counts(json::Writer& out, const BackupCounts& counts);

// {"eventsAdded","lapsAdded","referencesAdded","sessionIds","sessionsAdded","setupsAdded",
// "skipped"}, keys in byte order.
json::Value backup_merge_report_value(const BackupMergeReport& report);

}  // namespace varnell_core::storage::backup

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "backup/database/backup_merge_report.h"
#include "base/result.h"
#include "storage/db/sqlite.h"

// The setup share of a backup's check and merge. Below schema version 6 a backup holds no
// setups and all three steps do nothing. The merge only adds: a local setup or declared
// setup is never changed, and a backup setup whose id a different local setup holds is
// stored under its backup id.
namespace varnell_core::backup::database {

// From each setup id of the backup's library to the id it has locally after the merge.
using SetupIdMap = std::map<std::string, std::string>;

// Every library row reads and names its row (at most 500 rows), every declared setup reads.
storage::db::DbStatus read_backup_setups(storage::db::Connection& backup,
                                         std::int64_t schema_version);

// Adds the backup's library setups the local library lacks; counts `setupsAdded` and
// `skipped`.
storage::db::DbResult<SetupIdMap> merge_backup_setup_library(storage::db::Connection& backup,
                                                             storage::db::Connection& local,
                                                             std::string_view backup_id,
                                                             BackupMergeReport& report);

// Adds the backup session's declared setup, re-pointed at the local setup ids, unless the
// local session already has one (then `skipped`).
storage::db::DbStatus merge_backup_session_setup(
    storage::db::Connection& backup, storage::db::Connection& local,
    std::string_view backup_session_id, std::string_view local_session_id,
    std::string_view backup_id, const SetupIdMap& setup_ids, BackupMergeReport& report);

// "backup:" + the backup's id + ":" + the item's own id.
std::string backup_item_id(std::string_view backup_id, std::string_view item_id);

}  // namespace varnell_core::backup::database

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "backup/database/backup_database.h"
#include "backup/database/backup_merge_report.h"
#include "base/result.h"
#include "storage/db/session_database.h"

// The merge of a validated backup database into the local "gt7.db". It only adds: sessions
// the local database lacks, with their laps, references, events, observation and declared
// setup, and library setups; of a local session it only fills in a missing recording path
// or size. All of it lands in one transaction or none of it does.
namespace varnell_core::backup::database {

// The recordings a restore brought back: archive entry path -> local path. A backup's
// recording path is only ever a key into this map, never a path that is opened.
using RestoredRecordings = std::map<std::string, std::string>;

storage::db::DbResult<BackupMergeReport> merge_backup_database(
    storage::db::SessionDatabase& local, const std::filesystem::path& backup_file,
    std::string_view backup_id, const RestoredRecordings& restored,
    const std::filesystem::path& recordings_folder);

// The parts of one backup session's merge, each under its local id.
storage::db::DbStatus merge_backup_references(storage::db::Connection& backup,
                                              storage::db::Connection& local,
                                              std::string_view backup_session_id,
                                              std::string_view local_session_id,
                                              std::string_view backup_id,
                                              BackupMergeReport& report);
storage::db::DbStatus merge_backup_events(storage::db::Connection& backup,
                                          storage::db::Connection& local,
                                          std::string_view backup_session_id,
                                          std::string_view local_session_id,
                                          BackupMergeReport& report);
// An observation already stored locally wins; nothing is counted.
storage::db::DbStatus merge_backup_observations(storage::db::Connection& backup,
                                                storage::db::Connection& local,
                                                std::string_view backup_session_id,
                                                std::string_view local_session_id);

// The column's name when the backup's `sessions` has it, else the fixed default expression.
// Both arguments are fixed texts of this code.
std::string column_or_default(const std::set<std::string>& columns, std::string_view column,
                              std::string_view default_sql);

bool same_session_identity(const BackupSessionIdentity& local, std::int64_t started_ms,
                           std::string_view source, std::int32_t car_code);

// The local session's identity / recording path; the no-rows error for an unknown id.
storage::db::DbResult<BackupSessionIdentity> read_session_identity(storage::db::Connection& db,
                                                                   std::string_view session_id);
storage::db::DbResult<std::optional<std::string>> read_local_recording_path(
    storage::db::Connection& db, std::string_view session_id);

std::optional<std::string> restored_recording_path(const RestoredRecordings& restored,
                                                   std::string_view archive_path);

// Whether a local session's stored recording path may give way to a restored one: it is
// empty, or it names a missing entry inside the recordings folder by plain names.
bool replaceable_recording_path(const std::filesystem::path& recordings_folder,
                                std::string_view local_path);

}  // namespace varnell_core::backup::database

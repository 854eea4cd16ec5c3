/*
 * Writes backup counts straight to a JSON writer and builds a merge report as a JSON value; both
 * only read what they are given.
 */
#include "backup/database/backup_json.h"

#include "json/json.h"

namespace varnell_core::backup::database {

void write_backup_counts(json::Writer& out, const BackupCounts& counts) {
  out.begin_object();
  // The table's order is the order written, so moving an entry there changes the output.
  for (const BackupCountNumber& number : kBackupCountNumbers)
    out.key(number.key).uinteger(counts.*number.member);
  out.key(kBackupSettingsKey).boolean(counts.settings);
  out.end_object();
}

json::Value backup_merge_report_value(const BackupMergeReport& report) {
  json::Value ids = json::Value::object();
  // A session that kept its id is listed too, mapped to itself.
  for (const auto& [backup_id, local_id] : report.session_ids) ids[backup_id] = local_id;
  return json::Value{{"eventsAdded", report.eventsAdded},
                     {"lapsAdded", report.lapsAdded},
                     {"referencesAdded", report.referencesAdded},
                     {"sessionIds", std::move(ids)},
                     {"sessionsAdded", report.sessionsAdded},
                     {"setupsAdded", report.setupsAdded},
                     {"skipped", report.skipped}};
}

}  // namespace varnell_core::backup::database

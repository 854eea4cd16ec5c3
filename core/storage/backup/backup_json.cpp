/*
 * Gives backup counts and merge reports their JSON form by two routes: the counts are streamed
 * into the caller's writer, while the report is built as a value in memory and returned.
 */
#include "storage/backup/backup_json.h"

#include "json/json.h"

namespace varnell_core::storage::backup {

// Writes one whole object, so the writer must stand where a value is allowed, for example just
// after a key.
void write_backup_counts(json::Writer& out, const BackupCounts& counts) {
  out.begin_object();
  out.key("setups").uinteger(counts.setups);
  out.key("sessions").uinteger(counts.sessions);
  out.key("laps").uinteger(counts.laps);
  out.key("references").uinteger(counts.references);
  out.key("events").uinteger(counts.events);
  out.key("recordings").uinteger(counts.recordings);
  out.key("dashboards").uinteger(counts.dashboards);
  out.key("tracks").uinteger(counts.tracks);
  out.key("versions").uinteger(counts.versions);
  out.key("settings").boolean(counts.settings);
  out.end_object();
}

json::Value backup_merge_report_value(const BackupMergeReport& report) {
  // Starting from an object keeps the type fixed: a merge that mapped no sessions gives {} and not
  // null. Each key is the backup's id and its value the local one.
  json::Value ids = json::Value::object();
  for (const auto& [backup_id, local_id] : report.session_ids) ids[backup_id] = local_id;
  return json::Value{{"eventsAdded", report.eventsAdded},
                     {"lapsAdded", report.lapsAdded},
                     {"referencesAdded", report.referencesAdded},
                     {"sessionIds", std::move(ids)},
                     {"sessionsAdded", report.sessionsAdded},
                     {"setupsAdded", report.setupsAdded},
                     {"skipped", report.skipped}};
}

}  // namespace varnell_core::storage::backup

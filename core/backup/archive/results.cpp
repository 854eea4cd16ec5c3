/*
 * Builds the JSON values of the backup results. Records that already have a text writer are
 * written and parsed back, so their field names stay defined in that one writer.
 */
#include "backup/archive/results.h"

#include <utility>

#include "model/restore_report_json.h"

namespace varnell_core::backup::archive {
namespace {

json::Value texts_json(const std::vector<std::string>& texts) {
  json::Value out = json::Value::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

}  // namespace

json::Value backup_preview_json(const BackupPreview& preview) {
  json::Value out = json::Value::object();
  // Members are assigned in ascending byte order of their names.
  out["conflictingSessions"] = preview.conflictingSessions;
  out["manifest"] = json::parse_written(write_manifest_json(preview.manifest));
  out["warnings"] = texts_json(preview.warnings);
  return out;
}

json::Value restore_report_json(const RestoreReport& report) {
  return json::parse_written(json::written_text(report, model::write_restore_report));
}

}  // namespace varnell_core::backup::archive

#include "backup/archive/results.h"

#include <utility>

namespace varnell_core::backup::archive {
namespace {

json::Value texts_json(const std::vector<std::string>& texts) {
  json::Value out = json::Value::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

// The manifest as its file writes it, one writer for both forms.
json::Value manifest_json(const BackupManifest& manifest) {
  auto tree = json::parse(write_manifest_json(manifest));
  return tree ? std::move(*tree) : json::Value::object();
}

}  // namespace

json::Value backup_preview_json(const BackupPreview& preview) {
  json::Value out = json::Value::object();
  out["conflictingSessions"] = preview.conflictingSessions;
  out["manifest"] = manifest_json(preview.manifest);
  out["warnings"] = texts_json(preview.warnings);
  return out;
}

json::Value restore_report_json(const RestoreReport& report) {
  json::Value out = json::Value::object();
  out["setupsAdded"] = report.setupsAdded;
  out["sessionsAdded"] = report.sessionsAdded;
  out["lapsAdded"] = report.lapsAdded;
  out["referencesAdded"] = report.referencesAdded;
  out["eventsAdded"] = report.eventsAdded;
  out["filesAdded"] = report.filesAdded;
  out["skipped"] = report.skipped;
  out["warnings"] = texts_json(report.warnings);
  return out;
}

}  // namespace varnell_core::backup::archive

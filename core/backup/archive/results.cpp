#include "backup/archive/results.h"

#include "storage/backup/backup_json.h"

namespace varnell_core::backup::archive {
namespace {

json::Value counts_json(const BackupCounts& counts) {
  json::Value out = json::Value::object();
  for (const storage::backup::BackupCountNumber& number : storage::backup::kBackupCountNumbers)
    out[number.key] = counts.*number.member;
  out[storage::backup::kBackupSettingsKey] = counts.settings;
  return out;
}

json::Value texts_json(const std::vector<std::string>& texts) {
  json::Value out = json::Value::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

json::Value manifest_json(const BackupManifest& manifest) {
  json::Value files = json::Value::array();
  for (const BackupEntry& entry : manifest.files) {
    json::Value file = json::Value::object();
    file["path"] = entry.path;
    file["size"] = entry.size;
    file["sha256"] = entry.sha256;
    files.push_back(std::move(file));
  }
  json::Value out = json::Value::object();
  out["format"] = manifest.format;
  out["version"] = manifest.version;
  out["id"] = manifest.id;
  out["createdMs"] = manifest.createdMs;
  out["appVersion"] = manifest.appVersion;
  out["schemaVersion"] = manifest.schemaVersion;
  out["counts"] = counts_json(manifest.counts);
  out["files"] = std::move(files);
  return out;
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

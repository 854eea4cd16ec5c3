#pragma once

// The records the backup operations hand to the web interface and their JSON objects, whose
// members come in ascending byte order of their names at every level.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive/manifest.h"
#include "json/json.h"
#include "model/restore_report.h"

namespace varnell_core::backup::archive {

// The one warning of every preview; the web interface recognises this exact text.
inline constexpr std::string_view ADDRESS_WARNING =
    "Settings can contain local connection addresses.";

// One archive as an export wrote it or a restore's preview read it.
struct BackupPreview {
  BackupManifest manifest;
  std::uint64_t conflictingSessions = 0;  // archive sessions whose id a local one already uses
  std::vector<std::string> warnings;      // exactly ADDRESS_WARNING

  bool operator==(const BackupPreview&) const = default;
};

// What a restore added and skipped (a record the restore notice shares).
using model::RestoreReport;

// {"conflictingSessions","manifest":{…, "counts":{…}, "files":[…]},"warnings":[…]}.
json::Value backup_preview_json(const BackupPreview& preview);

// {"eventsAdded","filesAdded","lapsAdded","referencesAdded","sessionsAdded","setupsAdded",
// "skipped","warnings"}.
json::Value restore_report_json(const RestoreReport& report);

}  // namespace varnell_core::backup::archive

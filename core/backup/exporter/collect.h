#pragma once

#include <filesystem>

#include "backup/exporter/inventory.h"
#include "base/result.h"

// The app-data inventory of an export: every name it may take, offered in a fixed order
// through add_export_file (which skips absent and redirected files).
namespace varnell_core::backup::exporter {

// "settings.json", "training.json", "settings.bak1" to 5; per game in registry order its
// dashboard document and that document's five copies, the ".json" files directly in its
// track folder, the complete ".json"/".meta" pairs of its version folder and its track
// pack; "track-packs/world.json.gz"; then, when asked, the recordings. A track or version
// folder that is missing, a link or no folder adds nothing; one that cannot be listed fails
// with the system's text, as does every failure of add_export_file.
Result<Inventory> collect_app_data_files(const std::filesystem::path& data_dir,
                                         bool include_recordings);

// Adds every ".gt7rec" file below "recordings" (sub-folders entered, links neither followed
// nor added) as "recordings/…". A missing or linked folder adds nothing.
Status<> collect_recordings(Inventory& inventory, const std::filesystem::path& data_dir);

}  // namespace varnell_core::backup::exporter

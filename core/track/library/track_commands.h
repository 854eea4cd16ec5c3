#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/library/track_library.h"

// The engine's track commands run on its library: each takes the command's fields and
// answers the notices to show (kind "error", a message key and the detail text; none when
// all went well). On the engine thread, between telemetry steps.
namespace varnell_core::track::library {

struct TrackNotice {
  std::string key;     // "error.fileWrite", "error.trackImport"
  std::string detail;  // the cause's text
  friend bool operator==(const TrackNotice&, const TrackNotice&) = default;
};

// A new track id; empty means a random UUID v4.
using NewTrackId = std::function<std::string()>;

// One "error.fileWrite" notice per save that failed since the last call (learning, surface
// updates and the commands below all save through the library).
std::vector<TrackNotice> take_save_notices(TrackLibrary& library);

std::vector<TrackNotice> run_track_rename(TrackLibrary& library, std::string_view id,
                                          std::string_view name, std::string_view layout);
std::vector<TrackNotice> run_track_delete(TrackLibrary& library, std::string_view id);
std::vector<TrackNotice> run_track_duplicate(TrackLibrary& library, std::string_view id,
                                             const NewTrackId& new_id = {});
std::vector<TrackNotice> run_track_set_sectors(TrackLibrary& library, std::string_view id,
                                               std::vector<double> boundaries);
// A failed import: "error.trackImport" with the import's error text.
std::vector<TrackNotice> run_track_import(TrackLibrary& library, std::string_view json,
                                          const NewTrackId& new_id = {});
// The track's file text written straight to `path` (no temporary file); an unknown id does
// nothing; a failed write: "error.fileWrite" with the operating system's text.
std::vector<TrackNotice> run_track_export(const TrackLibrary& library, std::string_view id,
                                          const std::filesystem::path& path);
// Loads the game's pack anew and installs it, re-linking unlinked tracks.
std::vector<TrackNotice> run_track_packs_changed(
    TrackLibrary& library, std::string_view game,
    const std::optional<std::filesystem::path>& data_dir);

}  // namespace varnell_core::track::library

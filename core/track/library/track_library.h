#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "model/game_id.h"
#include "track/geometry/track_record.h"
#include "track/learning/track_store.h"
#include "track/pack/pack_geometry.h"

// The learned tracks of one game: a folder of track files and, in memory, their records
// with the game's loaded pack. Owned by one thread (the engine's library by the engine
// thread, a request's own copy by that request); no lock. Without a folder nothing is
// written or deleted on disk.
namespace varnell_core::track::library {

using geometry::TrackRecord;

// Sector lists longer than this after cleaning keep their first 32 (the file's limit).
inline constexpr std::size_t kMaxSectorBoundaries = geometry::kMaxTrackSectors;

// The data directory's folder of a game's learned tracks: "tracks" for gt7, "tracks-<game>"
// for the others.
std::filesystem::path learned_track_dir(const std::filesystem::path& data_dir, model::GameId game);

// The id with every character but ASCII letters, digits and "-" removed, then ".json".
std::string track_file_name(std::string_view id);

// Boundaries strictly inside 0..1 (NaN dropped), ascending, each more than 1e-4 above the
// last one kept, at most the first kMaxSectorBoundaries. Live session tracking cleans its
// own sector changes with this too.
std::vector<double> normalize_sector_boundaries(std::vector<double> boundaries);

class TrackLibrary final : public learning::TrackStore {
 public:
  // An empty library without a folder.
  TrackLibrary() = default;
  TrackLibrary(std::optional<std::filesystem::path> folder, std::vector<TrackRecord> tracks);

  // By `created` when loaded, later additions at the end, replacements in place.
  const std::vector<TrackRecord>& tracks() const override { return tracks_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  const std::shared_ptr<const pack::LoadedPack>& pack() const { return pack_; }

  // The folder joined with track_file_name(id); none without a folder.
  std::optional<std::filesystem::path> track_file_path(std::string_view id) const;

  // Writes the track's file through "json.tmp" and a rename (nothing to do without a folder),
  // holding the folder's lock (folder_lock.h) and the lock of the folder's data directory
  // (its parent, util/data_dir_lock.h). The error is the JSON writer's, the directory lock's
  // timeout or the operating system's text.
  Status<> save_track(const TrackRecord& track) const;

  // save_track, whatever its outcome, then the record replaces the first entry with its id
  // or is appended. A failed save is kept for take_save_errors (the learning path).
  void upsert_track(TrackRecord track) override;

  // Removes every entry with the id and its file (whether or not one was listed; a failed
  // delete is ignored). True when the list got shorter.
  bool delete_track(std::string_view id);

  // Name and layout trimmed and cut to 80 characters (empty allowed), then saved.
  // False for an unknown id.
  bool rename_track(std::string_view id, std::string_view name, std::string_view layout);

  // A copy under `new_id` named "<name> (copy)", every other field kept, stored with
  // upsert_track; none for an unknown id.
  std::optional<TrackRecord> duplicate_track(std::string_view id, std::string new_id);

  // The cleaned boundaries (normalize_sector_boundaries) become the track's sectors, saved.
  // False for an unknown id.
  bool set_track_sectors(std::string_view id, std::vector<double> boundaries);

  // A track file from outside under `new_id`: size-checked before parsing (20 MiB), parsed,
  // validated, its length recomputed from its points, name and layout cut to 80 characters,
  // source "telemetry", its own link dropped and a new one taken from the pack, stored.
  // Errors: "track file is too large", "invalid track file: <parser text>", validate_track's.
  Result<TrackRecord> import_track_file(std::string_view bytes, std::string new_id);

  // The track linked to the pack layout its points match when that changes its catalogId
  // (name and layout taken too while unnamed); none without a pack, a match or a change.
  // The caller saves it.
  std::optional<TrackRecord> link_track_to_pack(TrackRecord track) override;

  // Installs the pack (or none) and links every track without a catalogId that matches,
  // storing each linked one. Tracks already linked keep their link.
  void relink_library_to_packs(std::shared_ptr<const pack::LoadedPack> pack);

  // The same for a library a request loaded for itself, whose copies may be older than the
  // files the engine keeps writing: under the folder's lock and the data directory's lock
  // (which holds off other processes) each linked track's file is read
  // again and only the link is written into its current content (catalogId, and the layout's
  // name and layout while it is unnamed or "Unknown Track"). A file gone or unreadable by
  // then is left alone. The list takes the file's linked content (or the linked copy).
  void relink_request_library(std::shared_ptr<const pack::LoadedPack> pack);

  // The name newly learned tracks get: "Unknown Track" unless set (the demo's "DEMO Circuit").
  std::string new_track_name() const override { return new_track_name_; }
  void set_new_track_name(std::string name) { new_track_name_ = std::move(name); }

  // The texts of saves that failed in upsert_track, rename, sectors, duplicate, import or
  // relink since the last call, oldest first; the list is emptied.
  std::vector<std::string> take_save_errors();
  // Takes them and logs each as a warning (request-side libraries).
  void log_save_errors();

 private:
  TrackRecord* find_mutable(std::string_view id);
  void save_noting(const TrackRecord& track);
  // relink_request_library's write of one link; the file's content after it, or none.
  std::optional<TrackRecord> save_link_only(const TrackRecord& linked);

  std::vector<TrackRecord> tracks_;
  std::optional<std::filesystem::path> folder_;
  std::shared_ptr<const pack::LoadedPack> pack_;
  std::vector<std::string> save_errors_;
  std::string new_track_name_{geometry::kUnknownTrackName};
};

// Creates the folder when missing (a failure is ignored) and reads every "*.json" file of
// it; a file that cannot be read, parsed or validated is skipped with the warning
// "skipping invalid track file <path>". An unlistable folder gives no tracks. Sorted by
// `created`, stable. The library has that folder and no pack.
TrackLibrary load_track_library(const std::filesystem::path& folder);

}  // namespace varnell_core::track::library

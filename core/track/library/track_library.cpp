/*
 * Keeps one game's learned tracks as a list in memory and one file per track on disk. Loading
 * reads the valid files and sorts them by creation time; later changes go to both the list and the
 * file. A failed save does not undo the change in memory: its text joins a pending list that the
 * owner drains. Linking to a pack either writes the whole record from memory or, for request
 * libraries, re-reads the file and changes only its link. Both writes take the folder's lock
 * first, then the data directory's.
 */
#include "track/library/track_library.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "json/json.h"
#include "log/log.h"
#include "track/geometry/track_line.h"
#include "track/library/folder_lock.h"
#include "track/pack/pack_match.h"
#include "util/atomic_file.h"
#include "util/data_dir_lock.h"

namespace varnell_core::track::library {
namespace {

constexpr std::string_view kLogTarget = "varnell_core::track::library";
constexpr double kSectorSpacing = 1e-4;  // lap fraction
constexpr std::string_view kCopySuffix = " (copy)";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// The text after the file name's last dot, unless that dot is its first character.
std::string_view extension_of(std::string_view file_name) {
  // "a.json" gives "json" but "a.json.tmp" gives "tmp", so a leftover temporary file is not loaded
  // as a track.
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return file_name.substr(dot + 1);
}

// The whole file, refused above the track file limit before it is read.
std::optional<std::string> read_track_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > geometry::kMaxTrackFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The file can shrink between the size query and the read; a short read is refused rather than
  // parsed with trailing zero bytes.
  if (in.gcount() != static_cast<std::streamsize>(text.size())) return std::nullopt;
  return text;
}

std::optional<TrackRecord> read_valid_track(const std::filesystem::path& path) {
  const auto text = read_track_file(path);
  if (!text) return std::nullopt;
  auto track = geometry::track_from_json(*text);
  if (!track || !geometry::validate_track(*track)) return std::nullopt;
  return std::move(track).value();
}

}  // namespace

std::filesystem::path learned_track_dir(const std::filesystem::path& data_dir, model::GameId game) {
  if (game == model::GameId::Gt7) return data_dir / "tracks";
  return data_dir / ("tracks-" + std::string(model::game_id_str(game)));
}

std::string track_file_name(std::string_view id) {
  std::string name;
  for (char c : id)
    if (is_name_char(c)) name += c;
  return name + ".json";
}

std::vector<double> normalize_sector_boundaries(std::vector<double> boundaries) {
  // Written as a negated range test because every comparison with NaN is false, so NaN is erased
  // too. This must come before the sort, whose ordering NaN would break.
  std::erase_if(boundaries, [](double b) { return !(b > 0 && b < 1); });
  std::sort(boundaries.begin(), boundaries.end());
  std::vector<double> kept;
  for (double b : boundaries) {
    // Measured from the last boundary kept, not the previous input. From 0.7, 0.50005, 0.5 and 1.0
    // the result is 0.5 and 0.7: 1.0 is out of range and 0.50005 lies only 0.00005 above 0.5.
    if (!kept.empty() && b - kept.back() <= kSectorSpacing) continue;
    kept.push_back(b);
    if (kept.size() == kMaxSectorBoundaries) break;
  }
  return kept;
}

TrackLibrary::TrackLibrary(std::optional<std::filesystem::path> folder,
                           std::vector<TrackRecord> tracks)
    : tracks_(std::move(tracks)), folder_(std::move(folder)) {}

std::optional<std::filesystem::path> TrackLibrary::track_file_path(std::string_view id) const {
  if (!folder_) return std::nullopt;
  return *folder_ / track_file_name(id);
}

Status<> TrackLibrary::save_track(const TrackRecord& track) const {
  const auto path = track_file_path(track.id);
  // Having no folder counts as success, so a library held only in memory collects no save errors.
  if (!path) return ok_status();
  // Serialized before any lock is taken, so a record that cannot be written as JSON leaves the old
  // file untouched and holds up nobody.
  const auto text = geometry::track_to_json(track);
  if (!text) return fail(json::json_error_text(text.error()));
  const auto folder_lock = lock_track_folder(*folder_);
  // Both guards live until the return, covering the whole write and rename. Keep this order the
  // same as in save_link_only, since two paths locking in opposite orders could deadlock.
  VARNELL_ASSIGN_OR_RETURN(const auto directory, util::lock_data_dir(folder_->parent_path()));
  return util::write_file_replacing(*path, *text, "json.tmp");
}

void TrackLibrary::save_noting(const TrackRecord& track) {
  if (auto saved = save_track(track); !saved) save_errors_.push_back(std::move(saved).error());
}

// The pointer refers into tracks_ and is good only until an entry is added or erased.
TrackRecord* TrackLibrary::find_mutable(std::string_view id) {
  const auto it =
      std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == id; });
  return it == tracks_.end() ? nullptr : &*it;
}

void TrackLibrary::upsert_track(TrackRecord track) {
  // Saved before the record is moved into the list, because afterwards it would be empty. The list
  // is updated even when the save fails.
  save_noting(track);
  if (TrackRecord* existing = find_mutable(track.id)) {
    *existing = std::move(track);
  } else {
    tracks_.push_back(std::move(track));
  }
}

bool TrackLibrary::delete_track(std::string_view id) {
  const std::size_t before = tracks_.size();
  std::erase_if(tracks_, [&](const auto& t) { return t.id == id; });
  if (const auto path = track_file_path(id)) {
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
  return tracks_.size() < before;
}

bool TrackLibrary::rename_track(std::string_view id, std::string_view name,
                                std::string_view layout) {
  TrackRecord* track = find_mutable(id);
  if (track == nullptr) return false;
  track->name = geometry::clean_track_name(name);
  track->layout = geometry::clean_track_name(layout);
  save_noting(*track);
  return true;
}

std::optional<TrackRecord> TrackLibrary::duplicate_track(std::string_view id, std::string new_id) {
  const TrackRecord* original = find_track(id);
  if (original == nullptr) return std::nullopt;
  // A copy by value, because upsert_track may grow the vector and leave the original pointer
  // dangling.
  TrackRecord copy = *original;
  copy.id = std::move(new_id);
  copy.name += kCopySuffix;
  upsert_track(copy);
  return copy;
}

bool TrackLibrary::set_track_sectors(std::string_view id, std::vector<double> boundaries) {
  TrackRecord* track = find_mutable(id);
  if (track == nullptr) return false;
  track->sectors = normalize_sector_boundaries(std::move(boundaries));
  save_noting(*track);
  return true;
}

Result<TrackRecord> TrackLibrary::import_track_file(std::string_view bytes, std::string new_id) {
  if (bytes.size() > geometry::kMaxTrackFileBytes) return fail("track file is too large");
  auto parsed = geometry::track_from_json(bytes);
  if (!parsed) return fail("invalid track file: " + json::json_error_text(parsed.error()));
  TrackRecord track = std::move(parsed).value();
  VARNELL_TRY(geometry::validate_track(track));
  track.lengthM = geometry::track_line_lengths(track.points).total_length();
  // The recomputed length must pass the check too (points all in one place give 0), or the
  // stored file would be skipped the next time the folder is loaded.
  VARNELL_TRY(geometry::validate_track(track));
  track.name = geometry::cut_chars(track.name, geometry::kMaxTrackNameChars);
  track.layout = geometry::cut_chars(track.layout, geometry::kMaxTrackNameChars);
  track.source = std::string(geometry::kTelemetrySource);
  // Cleared before linking, so that without a pack or a match the track ends up unlinked instead
  // of keeping a link from the imported file.
  track.catalogId.reset();
  track.id = std::move(new_id);
  // Linked before storing, so the file is written once with its link already in place.
  if (auto linked = link_track_to_pack(track)) track = std::move(*linked);
  upsert_track(track);
  return track;
}

std::optional<TrackRecord> TrackLibrary::link_track_to_pack(TrackRecord track) {
  if (!pack_) return std::nullopt;
  const auto line = geometry::track_line_lengths(track.points);
  const auto match = pack::match_track_to_pack(*pack_, line);
  if (!match) return std::nullopt;
  const pack::LoadedPackTrack& entry = *match->track;
  // A match to the entry already linked returns none, which spares the caller a save that changes
  // nothing.
  if (track.catalogId == entry.id) return std::nullopt;
  track.catalogId = entry.id;
  // Only a placeholder name gives way to the pack's; a name the user chose survives linking, along
  // with its layout.
  if (track.name.empty() || track.name == geometry::kUnknownTrackName) {
    track.name = entry.name;
    track.layout = entry.layout;
  }
  return track;
}

void TrackLibrary::relink_library_to_packs(std::shared_ptr<const pack::LoadedPack> pack) {
  pack_ = std::move(pack);
  // By index: upsert_track replaces in place, so the list keeps its length and order.
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i].catalogId) continue;
    if (auto linked = link_track_to_pack(tracks_[i])) upsert_track(std::move(*linked));
  }
}

void TrackLibrary::relink_request_library(std::shared_ptr<const pack::LoadedPack> pack) {
  pack_ = std::move(pack);
  for (auto& track : tracks_) {
    if (track.catalogId) continue;
    // Matching uses the points in memory and needs no lock; the file is locked only for tracks
    // that gained a link.
    auto linked = link_track_to_pack(track);
    if (!linked) continue;
    auto current = save_link_only(*linked);
    // Without file content to adopt (no folder, no directory lock, or a file gone or invalid), the
    // linked copy stays in memory only.
    track = current ? std::move(*current) : std::move(*linked);
  }
}

std::optional<TrackRecord> TrackLibrary::save_link_only(const TrackRecord& linked) {
  const auto path = track_file_path(linked.id);
  if (!path) return std::nullopt;
  const auto folder_lock = lock_track_folder(*folder_);
  // Another process (a second request tool, the app) may relink or save the same file.
  auto directory = util::lock_data_dir(folder_->parent_path());
  if (!directory) {
    save_errors_.push_back(std::move(directory).error());
    return std::nullopt;
  }
  // Read under both locks, so no other holder can replace the file between this read and the write
  // below.
  auto current = read_valid_track(*path);
  if (!current || current->catalogId) return current;  // gone, or linked meanwhile
  current->catalogId = linked.catalogId;
  if (current->name.empty() || current->name == geometry::kUnknownTrackName) {
    // The name is looked up in the pack instead of copied from the linked record, whose name may
    // come from an older copy. The pack is set here, since a linked record exists only after a
    // match in it.
    for (const auto& entry : pack_->tracks) {
      if (entry.id != *linked.catalogId) continue;
      current->name = entry.name;
      current->layout = entry.layout;
      break;
    }
  }
  const auto text = geometry::track_to_json(*current);
  // A failed write is only noted: the content returned still carries the new link, so memory can
  // be ahead of the file.
  if (!text) {
    save_errors_.push_back(json::json_error_text(text.error()));
  } else if (auto written = util::write_file_replacing(*path, *text, "json.tmp"); !written) {
    save_errors_.push_back(std::move(written).error());
  }
  return current;
}

std::vector<std::string> TrackLibrary::take_save_errors() {
  // Swapping in an empty list means each error is handed out once.
  return std::exchange(save_errors_, {});
}

void TrackLibrary::log_save_errors() {
  for (const auto& error : take_save_errors())
    log::warn(kLogTarget, "could not save a track file: " + error);
}

TrackLibrary load_track_library(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::vector<TrackRecord> tracks;
  // The constructor sets ec anew, which discards any error from creating the folder; only a
  // failure to list it matters.
  std::filesystem::directory_iterator it(folder, ec);
  if (!ec) {
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const auto& path = it->path();
      if (extension_of(path.filename().string()) != "json") continue;
      if (auto track = read_valid_track(path)) {
        tracks.push_back(std::move(*track));
      } else {
        log::warn(kLogTarget, "skipping invalid track file " + path.string());
      }
    }
  }
  // Directory order is unspecified, so the sort gives the list its order; tracks with equal
  // creation times stay as the directory listed them.
  std::stable_sort(tracks.begin(), tracks.end(),
                   [](const auto& a, const auto& b) { return a.created < b.created; });
  return TrackLibrary(folder, std::move(tracks));
}

}  // namespace varnell_core::track::library

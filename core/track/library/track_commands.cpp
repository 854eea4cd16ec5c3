/*
 * Runs track commands against the library and turns failures into notices. Commands that change
 * the library do so first and then drain its pending save errors, so a failure left by earlier
 * learning appears in the next such command's answer. Import and export also add a notice from
 * their own result. An unknown id produces no notice of its own.
 */
#include "track/library/track_commands.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "json/json.h"
#include "track/pack/track_pack_cache.h"
#include "util/os_error.h"
#include "util/uuid.h"

namespace varnell_core::track::library {
namespace {

constexpr std::string_view kFileWrite = "error.fileWrite";
constexpr std::string_view kTrackImport = "error.trackImport";

std::string next_id(const NewTrackId& new_id) { return new_id ? new_id() : util::new_uuid_v4(); }

// Plain write, no temporary file: the caller chose this path.
Status<> write_directly(const std::filesystem::path& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return fail(util::os_message(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Read before fclose, which may set errno itself and hide the reason the write failed.
  const int write_error = errno;
  // Buffered bytes may reach the disk only here, so a full disk can fail the close after fwrite
  // accepted every byte. The file is closed on both paths, before either error is returned.
  const bool closed = std::fclose(file) == 0;
  if (!written) return fail(util::os_message(write_error));
  if (!closed) return fail(util::os_message(errno));
  return ok_status();
}

}  // namespace

std::vector<TrackNotice> take_save_notices(TrackLibrary& library) {
  std::vector<TrackNotice> notices;
  for (auto& error : library.take_save_errors())
    notices.push_back({std::string(kFileWrite), std::move(error)});
  return notices;
}

std::vector<TrackNotice> run_track_rename(TrackLibrary& library, std::string_view id,
                                          std::string_view name, std::string_view layout) {
  library.rename_track(id, name, layout);
  return take_save_notices(library);
}

std::vector<TrackNotice> run_track_delete(TrackLibrary& library, std::string_view id) {
  library.delete_track(id);
  return take_save_notices(library);
}

std::vector<TrackNotice> run_track_duplicate(TrackLibrary& library, std::string_view id,
                                             const NewTrackId& new_id) {
  library.duplicate_track(id, next_id(new_id));
  return take_save_notices(library);
}

std::vector<TrackNotice> run_track_set_sectors(TrackLibrary& library, std::string_view id,
                                               std::vector<double> boundaries) {
  library.set_track_sectors(id, std::move(boundaries));
  return take_save_notices(library);
}

std::vector<TrackNotice> run_track_import(TrackLibrary& library, std::string_view json,
                                          const NewTrackId& new_id) {
  auto imported = library.import_track_file(json, next_id(new_id));
  // Drained whether or not the import succeeded. A valid file that could not be stored on disk
  // still counts as imported and gives only the file write notice; the import notice below means
  // the content was refused.
  auto notices = take_save_notices(library);
  if (!imported) notices.push_back({std::string(kTrackImport), std::move(imported).error()});
  return notices;
}

std::vector<TrackNotice> run_track_export(const TrackLibrary& library, std::string_view id,
                                          const std::filesystem::path& path) {
  const TrackRecord* track = library.find_track(id);
  if (track == nullptr) return {};
  const auto text = geometry::track_to_json(*track);
  if (!text) return {{std::string(kFileWrite), json::json_error_text(text.error())}};
  if (auto written = write_directly(path, *text); !written)
    return {{std::string(kFileWrite), std::move(written).error()}};
  return {};
}

std::vector<TrackNotice> run_track_packs_changed(
    TrackLibrary& library, std::string_view game,
    const std::optional<std::filesystem::path>& data_dir) {
  // Each newly linked track is saved separately, so one call can answer several notices.
  library.relink_library_to_packs(pack::load_track_pack(game, data_dir));
  return take_save_notices(library);
}

}  // namespace varnell_core::track::library

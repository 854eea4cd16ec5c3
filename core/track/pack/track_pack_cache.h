#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"
#include "track/pack/pack_document.h"
#include "track/pack/pack_geometry.h"

// Loading a game's pack (the built-in document merged with the stored "track-packs" file)
// and the process-wide cache of loaded packs. Any thread: the cache has one readers-writer
// lock, never held while a pack is read, merged or built, and no other lock is taken under
// it. Loaded packs are immutable and shared; a holder keeps its pack alive after a clear.
namespace varnell_core::track::pack {

// The data directory's "track-packs" folder and "<game>.json.gz".
std::filesystem::path track_pack_path(const std::filesystem::path& data_dir, std::string_view game);

// The stored document at `path`: read whole (refused above kMaxTrackPackBytes before it is
// read) and decoded. Errors: the operating system's text, or decode_track_pack_gz's.
// The game is not compared.
Result<TrackPack> read_stored_track_pack(const std::filesystem::path& path);

// The game's loaded pack, from the cache or built on a miss: the built-in pack, merged with
// the stored file when that decodes and names the same game (anything else about the file
// is ignored without a word). None for a game without a built-in pack, whose file is then
// not read.
std::shared_ptr<const LoadedPack> load_track_pack(
    std::string_view game, const std::optional<std::filesystem::path>& data_dir);

// Empties the cache; the next load of every game is rebuilt. Called after a refreshed pack
// is saved and when a data operation of the shell ends.
void clear_track_pack_cache();

struct TrackPackInfo {
  std::string game;  // as asked for
  std::string built;
  std::size_t layouts = 0;   // tracks of the loaded pack, reversed ones included
  std::size_t surveyed = 0;  // those with edges
  friend bool operator==(const TrackPackInfo&, const TrackPackInfo&) = default;
};

std::optional<TrackPackInfo> track_pack_summary(
    std::string_view game, const std::optional<std::filesystem::path>& data_dir);

// {"built", "game", "layouts", "surveyed"} (the `track_pack_info` answer); null for none.
json::Value track_pack_info_value(const std::optional<TrackPackInfo>& info);

}  // namespace varnell_core::track::pack

/*
 * Builds one game's track library: learned tracks come from the data directory when there is one,
 * and the result is then linked to that game's track pack.
 */
#include <system_error>

#include "engine/loop/engine_loop.h"
#include "track/pack/track_pack_cache.h"

namespace varnell_core::engine::loop {

track::library::TrackLibrary load_game_track_library(const EngineStart& start, model::GameId game) {
  track::library::TrackLibrary library;
  if (start.data_dir) {
    const auto folder = track::library::learned_track_dir(*start.data_dir, game);
    std::error_code ignored;  // what needs the folder fails later in its own way
    std::filesystem::create_directories(folder, ignored);
    library = track::library::load_track_library(folder);
  }
  // Runs without a data directory too, on a library that is then still default-built.
  library.relink_library_to_packs(
      track::pack::load_track_pack(model::game_id_str(game), start.data_dir));
  return library;
}

}  // namespace varnell_core::engine::loop

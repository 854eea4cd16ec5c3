#include "bridge/track_requests.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "bridge/params.h"
#include "bridge/request.h"
#include "track/library/track_library.h"
#include "track/map/track_map.h"
#include "track/pack/track_pack_cache.h"
#include "track/world/world_store.h"

namespace varnell_core::bridge {
namespace {

// An empty path stands for a caller without a data directory.
std::optional<std::filesystem::path> data_dir_of(const Request& request) {
  if (request.data_dir.empty()) return std::nullopt;
  return request.data_dir;
}

json::Value catalogue_layout(const track::pack::LoadedPackTrack& track) {
  // Whole metres; an empty line is 0.
  const double length = std::round(track.line.total_length());
  json::Value metres =
      std::isfinite(length) ? json::Value(static_cast<std::int64_t>(length)) : json::Value(nullptr);
  return {{"id", track.id},
          {"name", track.name},
          {"layout", track.layout},
          {"reverse", track.reverseDerived},
          {"surveyed", track.hasEdges},
          {"lengthM", std::move(metres)}};
}

// The game's own library for one track map: its folder's tracks when the folder exists, an
// empty one when the game has a pack, none otherwise; linked to the pack without losing a
// newer save of the engine.
std::optional<track::library::TrackLibrary> map_library(
    const Request& request, model::GameId game,
    std::shared_ptr<const track::pack::LoadedPack> pack) {
  std::optional<track::library::TrackLibrary> library;
  std::error_code ec;
  if (!request.data_dir.empty()) {
    const auto folder = track::library::learned_track_dir(request.data_dir, game);
    if (std::filesystem::is_directory(folder, ec))
      library = track::library::load_track_library(folder);
  }
  if (!library && pack) library.emplace();
  if (!library) return std::nullopt;
  library->relink_request_library(std::move(pack));
  library->log_save_errors();
  return library;
}

// The request's game: {"layouts": the pack's layouts ({"id", "layout", "lengthM", "name",
// "reverse", "surveyed"}, empty without a pack), "circuits": the world circuits ({"id",
// "name"}, empty without any)}.
Result<json::Value> track_catalog_request(const Request& request) {
  json::Value layouts = json::Value::array();
  if (const auto pack =
          track::pack::load_track_pack(model::game_id_str(request.game), data_dir_of(request)))
    for (const auto& track : pack->tracks) layouts.push_back(catalogue_layout(track));
  json::Value circuits = json::Value::array();
  if (const auto world = track::world::load_world_pack(request.data_dir))
    for (const auto& circuit : world->tracks)
      circuits.push_back({{"id", circuit.id}, {"name", circuit.name}});
  return json::Value{{"layouts", std::move(layouts)}, {"circuits", std::move(circuits)}};
}

// `path` (its first 5,000 elements, each [x, z]) and `game` (present: that game alone, an
// unknown value counting as gt7; absent: the ten games in order): the track map of the first
// game that has one, or null. Never an error.
Result<json::Value> track_map_request(const Request& request) {
  std::vector<track::geometry::Point> points;
  for (const MapPoint& p : track_map_points(param(request.params, "path"), kMaxMapPoints))
    points.push_back({p.x, p.y});
  const auto line = track::geometry::track_line_lengths(std::move(points));
  // A path without length matches neither a learned track nor a pack layout.
  if (!(line.total_length() > 0)) return json::Value(nullptr);

  const model::GameId asked[] = {request.game};
  const std::span<const model::GameId> searched =
      param(request.params, "game") != nullptr
          ? std::span<const model::GameId>(asked)
          : std::span<const model::GameId>(model::all_game_ids());
  const auto world = track::world::load_world_pack(request.data_dir);
  for (const model::GameId game : searched) {
    auto pack = track::pack::load_track_pack(model::game_id_str(game), data_dir_of(request));
    const auto library = map_library(request, game, std::move(pack));
    if (!library) continue;
    if (const auto map = track::map::track_map_edges(*library, line, world.get(), game))
      return track::map::track_map_to_json(*map);
  }
  return json::Value(nullptr);
}

// The request's game and `id`: the learned track's file text as a JSON string, or
// "track not found" (or the JSON writer's error text).
Result<json::Value> track_json_request(const Request& request) {
  // Without a data directory there are no learned tracks (and no folder to make).
  if (request.data_dir.empty()) return fail("track not found");
  const auto library = track::library::load_track_library(
      track::library::learned_track_dir(request.data_dir, request.game));
  const auto* track = library.find_track(text_param_view(request.params, "id"));
  if (track == nullptr) return fail("track not found");
  VARNELL_ASSIGN_OR_RETURN(auto text,
                           json::with_text_error(track::geometry::track_to_json(*track)));
  return json::Value(std::move(text));
}

// The request's game: {"built", "game", "layouts", "surveyed"} of its pack, or null when the
// game has no pack.
Result<json::Value> track_pack_info_request(const Request& request) {
  return track::pack::track_pack_info_value(
      track::pack::track_pack_summary(model::game_id_str(request.game), data_dir_of(request)));
}

constexpr Method kTrackMethods[] = {
    {"track_catalog", track_catalog_request},
    {"track_json", track_json_request, kEngineer},
    {"track_map", track_map_request, kOverlayAndEngineer},
    {"track_pack_info", track_pack_info_request},
};

}  // namespace

std::span<const Method> track_methods() { return kTrackMethods; }

}  // namespace varnell_core::bridge

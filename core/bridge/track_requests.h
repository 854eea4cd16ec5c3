#pragma once

// Track requests: learned track files, the game's track pack, the catalogue and the track map.
// Each request reads its own copy of the learned tracks from disk (never the engine's
// library) and takes packs and world circuits from the process-wide caches.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// The request's game and `id`: the learned track's file text as a JSON string, or
// "track not found" (or the JSON writer's error text).
Result<json::Value> track_json_request(const Request& request);
// The request's game: {"built", "game", "layouts", "surveyed"} of its pack, or null when the
// game has no pack.
Result<json::Value> track_pack_info_request(const Request& request);

// The request's game: {"layouts": the pack's layouts ({"id", "layout", "lengthM", "name",
// "reverse", "surveyed"}, empty without a pack), "circuits": the world circuits ({"id",
// "name"}, empty without any)}.
Result<json::Value> track_catalog_request(const Request& request);
// `path` (its first 5,000 elements, each [x, z]) and `game` (present: that game alone, an
// unknown value counting as gt7; absent: the ten games in order): the track map of the first
// game that has one, or null. Never an error.
Result<json::Value> track_map_request(const Request& request);

inline constexpr Method kTrackMethods[] = {
    {"track_catalog", track_catalog_request},
    {"track_json", track_json_request},
    {"track_map", track_map_request},
    {"track_pack_info", track_pack_info_request},
};

}  // namespace varnell_core::bridge

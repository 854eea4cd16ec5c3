#pragma once

// Track requests: learned track files and the game's track pack. Each request reads its own
// copy of the learned tracks from disk (never the engine's library) and takes packs from the
// process-wide cache.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// The request's game and `id`: the learned track's file text as a JSON string, or
// "track not found" (or the JSON writer's error text).
Result<json::Value> track_json_request(const Request& request);
// The request's game: {"built", "game", "layouts", "surveyed"} of its pack, or null when the
// game has no pack.
Result<json::Value> track_pack_info_request(const Request& request);

inline constexpr Method kTrackMethods[] = {
    {"track_json", track_json_request},
    {"track_pack_info", track_pack_info_request},
};

}  // namespace varnell_core::bridge

#pragma once

// World circuits: the state of the current set and its refresh from the racetrack
// database's CSV files, which the web interface downloads and hands over.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// {"built": the set's stamp, "circuits": its number of circuits}, or null without a set.
Result<json::Value> track_world_info_request(const Request& request);
// `files` (object: circuit key to CSV text; members that are no text are dropped, read in
// ascending key order), `built` (text): {"circuits": n}, or the refresh's error text.
Result<json::Value> track_world_refresh_request(const Request& request);

inline constexpr Method kTrackWorldMethods[] = {
    {"track_world_info", track_world_info_request},
    {"track_world_refresh", track_world_refresh_request},
};

}  // namespace varnell_core::bridge

#pragma once

// Track pack refresh requests: the web interface hands over the public GT7 track dataset it
// downloaded (the core never fetches it); both work on the GT7 pack whatever `game` says.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// `index`: the dataset paths still to be fetched, as a sorted array of texts. Never fails.
Result<json::Value> track_pack_needs_request(const Request& request);
// `index`, `signatures`, `bundles` (only keys beginning "tracks/" without ".." are taken)
// and `built`: {"improved", "info"} after the rebuilt pack is saved, or the refresh's error.
Result<json::Value> track_pack_refresh_request(const Request& request);

inline constexpr Method kTrackPackRefreshMethods[] = {
    {"track_pack_needs", track_pack_needs_request},
    {"track_pack_refresh", track_pack_refresh_request},
};

}  // namespace varnell_core::bridge

#include "bridge/track_world_requests.h"

#include <string>
#include <utility>
#include <vector>

#include "bridge/params.h"
#include "bridge/request.h"
#include "track/world/world_store.h"

namespace varnell_core::bridge {

namespace {

// {"built": the set's stamp, "circuits": its number of circuits}, or null without a set.
Result<json::Value> track_world_info_request(const Request& request) {
  const auto set = track::world::load_world_pack(request.data_dir);
  if (!set) return json::Value(nullptr);
  return json::Value{{"built", set->built}, {"circuits", set->tracks.size()}};
}

// `files` (object: circuit key to CSV text; members that are no text are dropped, read in
// ascending key order), `built` (text): {"circuits": n}, or the refresh's error text.
Result<json::Value> track_world_refresh_request(const Request& request) {
  std::vector<std::pair<std::string, std::string>> files;
  // Object members iterate in byte order of their keys.
  if (const json::Value* given = param(request.params, "files"); given && given->is_object())
    for (const auto& [key, value] : given->items())
      if (value.is_string()) files.emplace_back(key, value.get<std::string>());
  VARNELL_ASSIGN_OR_RETURN(
      auto count, track::world::refresh_world_tracks(request.data_dir, files,
                                                     text_param_view(request.params, "built")));
  return json::Value{{"circuits", count}};
}

constexpr Method kTrackWorldMethods[] = {
    {"track_world_info", track_world_info_request},
    {"track_world_refresh", track_world_refresh_request},
};

}  // namespace

std::span<const Method> track_world_methods() { return kTrackWorldMethods; }

}  // namespace varnell_core::bridge

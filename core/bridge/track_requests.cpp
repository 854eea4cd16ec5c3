#include "bridge/track_requests.h"

#include <optional>

#include "bridge/params.h"
#include "track/library/track_library.h"
#include "track/pack/track_pack_cache.h"

namespace varnell_core::bridge {
namespace {

// An empty path stands for a caller without a data directory.
std::optional<std::filesystem::path> data_dir_of(const Request& request) {
  if (request.data_dir.empty()) return std::nullopt;
  return request.data_dir;
}

}  // namespace

Result<json::Value> track_json_request(const Request& request) {
  // Without a data directory there are no learned tracks (and no folder to make).
  if (request.data_dir.empty()) return fail("track not found");
  const auto library = track::library::load_track_library(
      track::library::learned_track_dir(request.data_dir, request.game));
  const auto* track = library.find_track(text_param_view(request.params, "id"));
  if (track == nullptr) return fail("track not found");
  auto text = track::geometry::track_to_json(*track);
  if (!text) return fail(json::json_error_text(text.error()));
  return json::Value(std::move(text).value());
}

Result<json::Value> track_pack_info_request(const Request& request) {
  return track::pack::track_pack_info_value(
      track::pack::track_pack_summary(games::game_id_str(request.game), data_dir_of(request)));
}

}  // namespace varnell_core::bridge

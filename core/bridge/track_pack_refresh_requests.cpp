#include "bridge/track_pack_refresh_requests.h"

#include <string>
#include <utility>

#include "bridge/params.h"
#include "bridge/request.h"
#include "track/pack/build/pack_refresh.h"

namespace varnell_core::bridge {
namespace {

namespace build = track::pack::build;

const json::Value& param_or_null(const json::Value& params, std::string_view key) {
  static const json::Value kNull;
  const json::Value* value = param(params, key);
  return value != nullptr ? *value : kNull;
}

// Views of the bundle files whose keys may name a dataset file; the values stay in params.
build::BundleMap accepted_bundles(const json::Value& params) {
  build::BundleMap out;
  const json::Value* given = param(params, "bundles");
  if (given == nullptr || !given->is_object()) return out;
  for (auto it = given->begin(); it != given->end(); ++it) {
    const std::string& key = it.key();
    if (key.size() > 6 && key.starts_with("tracks/") && key.find("..") == std::string::npos)
      out.emplace(key, &*it);
  }
  return out;
}

// `index`: the dataset paths still to be fetched, as a sorted array of texts. Never fails.
Result<json::Value> track_pack_needs_request(const Request& request) {
  json::Value paths = json::Value::array();
  for (auto& path :
       build::check_track_pack_index(request.data_dir, param_or_null(request.params, "index")))
    paths.push_back(std::move(path));
  return paths;
}

// `index`, `signatures`, `bundles` (only keys beginning "tracks/" without ".." are taken)
// and `built`: {"improved", "info"} after the rebuilt pack is saved, or the refresh's error.
Result<json::Value> track_pack_refresh_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(
      auto outcome,
      build::refresh_track_pack(request.data_dir, param_or_null(request.params, "index"),
                                param_or_null(request.params, "signatures"),
                                accepted_bundles(request.params),
                                text_param_view(request.params, "built")));
  return json::Value{{"improved", outcome.improved},
                     {"info", track::pack::track_pack_info_value(outcome.info)}};
}

constexpr Method kTrackPackRefreshMethods[] = {
    {"track_pack_needs", track_pack_needs_request},
    {"track_pack_refresh", track_pack_refresh_request},
};

}  // namespace

std::span<const Method> track_pack_refresh_methods() { return kTrackPackRefreshMethods; }

}  // namespace varnell_core::bridge

#include "bridge/version_requests.h"

#include <algorithm>
#include <cstdint>

#include "bridge/params.h"
#include "bridge/request.h"
#include "documents/version_store.h"
#include "json/json.h"
#include "util/clock.h"

namespace varnell_core::bridge {

namespace {

// `json` (the entry's size guard first), `label` (text_param): the new version's
// {"at","bytes","id","label"}; "refusing to save invalid JSON: " + message; the operating
// system's text of a failed folder or file write.
Result<json::Value> version_save_request(const Request& request) {
  const std::string_view json = text_param_view(request.params, "json");
  VARNELL_TRY(check_document_size(json));
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(util::now_unix_ms(), 0));
  VARNELL_ASSIGN_OR_RETURN(auto saved,
                           documents::version_save(request.data_dir, request.game, json,
                                                   text_param_view(request.params, "label"), now));
  return documents::version_info_value(saved);
}

// The game's versions newest first; [] without any.
Result<json::Value> version_list_request(const Request& request) {
  json::Value out = json::Value::array();
  for (const auto& info : documents::version_list(request.data_dir, request.game))
    out.push_back(documents::version_info_value(info));
  return out;
}

// `id`: the version's text as a JSON string; null for an id of anything but 1 to 20
// digits, a missing or unreadable file or invalid JSON.
Result<json::Value> version_load_request(const Request& request) {
  auto text = documents::version_load(request.data_dir, request.game,
                                      text_param_view(request.params, "id"));
  if (!text) return json::Value(nullptr);
  return json::Value(std::move(*text));
}

// `id`: removes the version's two files; null always.
Result<json::Value> version_delete_request(const Request& request) {
  documents::version_delete(request.data_dir, request.game, text_param_view(request.params, "id"));
  return json::Value(nullptr);
}

constexpr Method kVersionMethods[] = {
    {"version_save", version_save_request, kLocalWrite},
    {"version_list", version_list_request, kEngineer},
    {"version_load", version_load_request, kEngineer},
    {"version_delete", version_delete_request, kLocalWrite},
};

}  // namespace

std::span<const Method> version_methods() { return kVersionMethods; }

}  // namespace varnell_core::bridge

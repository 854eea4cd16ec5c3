#include "bridge/reference_lap_requests.h"

#include <string>

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/references/reference_laps.h"

namespace varnell_core::bridge {

namespace {

namespace references = storage::references;

// `filter` (a ReferenceFilter object; missing matches everything): the matching references,
// newest first.
Result<json::Value> reference_laps_request(const Request& request) {
  const json::Value* given = param(request.params, "filter");
  VARNELL_ASSIGN_OR_RETURN(
      auto filter, references::parse_reference_filter(given ? *given : json::Value::object()));
  return answer_from_database(
      request.data_dir,
      [&](auto& database) { return references::list_reference_laps(database, filter); },
      array_of(references::reference_lap_value));
}

// `sessionId`, `lapId`, `name`: the created (or, for a lap already referenced, renamed)
// reference.
Result<json::Value> save_reference_lap_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto session_id, required_text_param(request.params, "sessionId"));
  VARNELL_ASSIGN_OR_RETURN(auto lap_id, required_text_param(request.params, "lapId"));
  VARNELL_ASSIGN_OR_RETURN(auto name, required_text_param(request.params, "name"));
  return answer_from_database(
      request.data_dir,
      [&](auto& database) {
        return references::create_reference_lap(database, session_id, lap_id, name);
      },
      references::reference_lap_value);
}

// `id`, `name`: the renamed reference; "saved reference not found" for an unknown id.
Result<json::Value> rename_reference_lap_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto id, required_text_param(request.params, "id"));
  VARNELL_ASSIGN_OR_RETURN(auto name, required_text_param(request.params, "name"));
  return answer_from_database(
      request.data_dir,
      [&](auto& database) { return references::rename_saved_reference(database, id, name); },
      references::reference_lap_value);
}

// `id`, read before the database is opened: null, whether or not a reference had that id.
Result<json::Value> delete_reference_lap_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto id, required_text_param(request.params, "id"));
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) {
    return references::delete_saved_reference(database, id);
  }));
  return json::Value(nullptr);
}

constexpr Method kReferenceLapMethods[] = {
    {"reference_laps", reference_laps_request, kEngineer},
    {"save_reference_lap", save_reference_lap_request, kLocalWrite},
    {"rename_reference_lap", rename_reference_lap_request, kLocalWrite},
    {"delete_reference_lap", delete_reference_lap_request, kLocalWrite},
};

}  // namespace

std::span<const Method> reference_lap_methods() { return kReferenceLapMethods; }

}  // namespace varnell_core::bridge

#include "bridge/reference_lap_requests.h"

#include <string>
#include <utility>

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/references/reference_laps.h"

namespace varnell_core::bridge {

namespace {

namespace db = storage::db;

namespace references = storage::references;

// The reference's object once the connection is dropped.
Result<json::Value> reference_answer(Result<references::SavedReferenceLap> reference) {
  VARNELL_TRY(reference);
  return references::reference_lap_value(*reference);
}

}  // namespace

Result<json::Value> reference_laps_request(const Request& request) {
  const json::Value* given = param(request.params, "filter");
  VARNELL_ASSIGN_OR_RETURN(auto filter, storage::references::parse_reference_filter(
                                            given ? *given : json::Value::object()));
  VARNELL_ASSIGN_OR_RETURN(auto references,
                           on_request_database(request.data_dir, [&](auto& database) {
                             return storage::references::list_reference_laps(database, filter);
                           }));
  json::Value out = json::Value::array();
  for (const auto& reference : references)
    out.push_back(storage::references::reference_lap_value(reference));
  return out;
}

Result<json::Value> save_reference_lap_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto session_id, required_text_param(request.params, "sessionId"));
  VARNELL_ASSIGN_OR_RETURN(auto lap_id, required_text_param(request.params, "lapId"));
  VARNELL_ASSIGN_OR_RETURN(auto name, required_text_param(request.params, "name"));
  return reference_answer(on_request_database(request.data_dir, [&](auto& database) {
    return storage::references::create_reference_lap(database, session_id, lap_id, name);
  }));
}

Result<json::Value> rename_reference_lap_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto id, required_text_param(request.params, "id"));
  VARNELL_ASSIGN_OR_RETURN(auto name, required_text_param(request.params, "name"));
  return reference_answer(on_request_database(request.data_dir, [&](auto& database) {
    return storage::references::rename_saved_reference(database, id, name);
  }));
}

Result<json::Value> delete_reference_lap_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto id, required_text_param(request.params, "id"));
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) {
    return storage::references::delete_saved_reference(database, id);
  }));
  return json::Value(nullptr);
}

}  // namespace varnell_core::bridge

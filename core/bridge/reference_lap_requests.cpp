#include "bridge/reference_lap_requests.h"

#include <string>
#include <utility>

#include "bridge/params.h"
#include "storage/db/session_database.h"
#include "storage/references/reference_laps.h"

namespace varnell_core::bridge {

namespace {

namespace db = storage::db;

namespace references = storage::references;

// The reference's object once the connection is dropped.
Result<json::Value> reference_answer(Result<references::SavedReferenceLap> reference) {
  if (!reference) return fail(std::move(reference).error());
  return references::reference_lap_value(*reference);
}

}  // namespace

Result<json::Value> reference_laps_request(const Request& request) {
  const json::Value* given = param(request.params, "filter");
  auto filter = references::parse_reference_filter(given ? *given : json::Value::object());
  if (!filter) return fail(std::move(filter).error());
  Result<std::vector<references::SavedReferenceLap>> references = fail("");
  {
    auto database = db::open_database_in(request.data_dir);
    if (!database) return fail(std::move(database).error());
    references = references::list_reference_laps(*database, *filter);
  }
  if (!references) return fail(std::move(references).error());
  json::Value out = json::Value::array();
  for (const auto& reference : *references)
    out.push_back(references::reference_lap_value(reference));
  return out;
}

Result<json::Value> save_reference_lap_request(const Request& request) {
  auto session_id = required_text_param(request.params, "sessionId");
  if (!session_id) return fail(std::move(session_id).error());
  auto lap_id = required_text_param(request.params, "lapId");
  if (!lap_id) return fail(std::move(lap_id).error());
  auto name = required_text_param(request.params, "name");
  if (!name) return fail(std::move(name).error());
  Result<references::SavedReferenceLap> reference = fail("");
  {
    auto database = db::open_database_in(request.data_dir);
    if (!database) return fail(std::move(database).error());
    reference = references::create_reference_lap(*database, *session_id, *lap_id, *name);
  }
  return reference_answer(std::move(reference));
}

Result<json::Value> rename_reference_lap_request(const Request& request) {
  auto id = required_text_param(request.params, "id");
  if (!id) return fail(std::move(id).error());
  auto name = required_text_param(request.params, "name");
  if (!name) return fail(std::move(name).error());
  Result<references::SavedReferenceLap> reference = fail("");
  {
    auto database = db::open_database_in(request.data_dir);
    if (!database) return fail(std::move(database).error());
    reference = references::rename_saved_reference(*database, *id, *name);
  }
  return reference_answer(std::move(reference));
}

Result<json::Value> delete_reference_lap_request(const Request& request) {
  auto id = required_text_param(request.params, "id");
  if (!id) return fail(std::move(id).error());
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  if (auto deleted = references::delete_saved_reference(*database, *id); !deleted)
    return fail(std::move(deleted).error());
  return json::Value(nullptr);
}

}  // namespace varnell_core::bridge

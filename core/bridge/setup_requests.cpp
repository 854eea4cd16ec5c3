#include "bridge/setup_requests.h"

#include <optional>
#include <string>

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/setup_library/session_setup.h"
#include "storage/setup_library/setup_draft.h"
#include "storage/setup_library/setup_library.h"
#include "storage/setups/setup_records.h"

namespace varnell_core::bridge {

namespace {

namespace db = storage::db;
namespace setup_library = storage::setup_library;
namespace setups = storage::setups;

// The `setupId` parameter: none to clear; "invalid setup ID" unless null, absent or a
// non-empty string.
Result<std::optional<std::string>> setup_id_param(const json::Value& params) {
  const json::Value* id = param(params, "setupId");
  if (!id || id->is_null()) return std::optional<std::string>();
  if (!id->is_string() || id->get_ref<const std::string&>().empty())
    return fail("invalid setup ID");
  return std::optional(id->get<std::string>());
}

}  // namespace

Result<json::Value> setup_library_request(const Request& request) {
  return answer_from_database(request.data_dir, setup_library::list_setup_library,
                              array_of(setups::saved_setup_value));
}

Result<json::Value> setup_save_request(const Request& request) {
  return answer_query(request, setup_library::parse_setup_draft, setup_library::save_setup,
                      setups::saved_setup_value);
}

Result<json::Value> setup_update_request(const Request& request) {
  return answer_query(request, setups::parse_setup_patch, setup_library::update_setup,
                      setups::saved_setup_value);
}

Result<json::Value> setup_delete_request(const Request& request) {
  const std::string id = text_param(request.params, "id");
  VARNELL_TRY(on_request_database(
      request.data_dir, [&](db::Connection& c) { return setup_library::delete_setup(c, id); }));
  return json::Value(nullptr);
}

Result<json::Value> setup_assign_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto setup_id, setup_id_param(request.params));
  const std::string session_id = text_param(request.params, "sessionId");
  return answer_from_database(
      request.data_dir,
      [&](db::Connection& c) {
        return setup_library::assign_session_setup(
            c, session_id, setup_id ? std::optional<std::string_view>(*setup_id) : std::nullopt);
      },
      setups::session_setup_value);
}

Result<json::Value> session_setup_request(const Request& request) {
  const std::string session_id = text_param(request.params, "sessionId");
  return answer_from_database(
      request.data_dir,
      [&](db::Connection& c) { return setup_library::load_session_setup(c, session_id); },
      setups::session_setup_value);
}

}  // namespace varnell_core::bridge

#include "bridge/setup_requests.h"

#include <optional>
#include <string>
#include <utility>

#include "bridge/params.h"
#include "bridge/request.h"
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

// The answer of one setup read for it: its value form, the texts moved in.
json::Value setup_answer(setups::SavedSetup setup) {
  return setups::saved_setup_value(std::move(setup));
}

// None: every saved setup, newest first.
Result<json::Value> setup_library_request(const Request& request) {
  return answer_from_database(request.data_dir, setup_library::list_setup_library,
                              array_of(setup_answer));
}

// A SetupDraft (read strictly): the stored setup.
Result<json::Value> setup_save_request(const Request& request) {
  return answer_query(request, setup_library::parse_setup_draft, setup_library::save_setup,
                      setup_answer);
}

// A SetupPatch (read strictly): the renamed setup.
Result<json::Value> setup_update_request(const Request& request) {
  return answer_query(request, setups::parse_setup_patch, setup_library::update_setup,
                      setup_answer);
}

// `id` (text_param: missing is "", which no setup has): null.
Result<json::Value> setup_delete_request(const Request& request) {
  const std::string id = text_param(request.params, "id");
  VARNELL_TRY(on_request_database(
      request.data_dir, [&](db::Connection& c) { return setup_library::delete_setup(c, id); }));
  return json::Value(nullptr);
}

// `sessionId` (text_param) and `setupId`: a non-empty string declares that setup, null or
// absent clears; anything else is "invalid setup ID" before the database is opened. The
// new declaration, or null after clearing.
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

// `sessionId` (text_param): the session's declaration, or null.
Result<json::Value> session_setup_request(const Request& request) {
  return answer_for_session(request, setup_library::load_session_setup,
                            setups::session_setup_value);
}

constexpr Method kSetupMethods[] = {
    {"setup_library", setup_library_request, kEngineer},
    {"setup_save", setup_save_request, kLocalWrite},
    {"setup_update", setup_update_request, kLocalWrite},
    {"setup_delete", setup_delete_request, kLocalWrite},
    {"setup_assign", setup_assign_request, kLocalWrite},
    {"session_setup", session_setup_request, kEngineer},
};

}  // namespace

std::span<const Method> setup_methods() { return kSetupMethods; }

}  // namespace varnell_core::bridge

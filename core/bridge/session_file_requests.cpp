#include "bridge/session_file_requests.h"

#include <string>
#include <utility>

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "share/session_export.h"
#include "share/session_import.h"
#include "storage/db/session_database.h"

namespace varnell_core::bridge {
namespace {

namespace db = storage::db;

using Export = Result<std::string> (*)(db::Connection&, std::string_view, std::string_view);

Result<json::Value> export_with(const Request& request, Export write) {
  const std::string session_id = text_param(request.params, "sessionId");
  const std::string driver = text_param(request.params, "driver");
  return answer_from_database(
      request.data_dir, [&](auto& database) { return write(database, session_id, driver); },
      [](std::string text) { return json::Value(std::move(text)); });
}

// `sessionId`, `driver`: the file text of export_session_file, as a JSON string.
Result<json::Value> export_session_request(const Request& request) {
  return export_with(request, share::export_session_file);
}

// The same through export_session_for_upload (completed own sessions only).
Result<json::Value> export_online_session_request(const Request& request) {
  return export_with(request, share::export_session_for_upload);
}

// `json`: the file text. Refused above 64 MiB ("the session file is too large") before the
// database is opened; else import_session_file, answered as {driver, laps, sessionId,
// trackName}. import_session and copy_session are this one handler.
Result<json::Value> import_session_request(const Request& request) {
  const std::string_view text = text_param_view(request.params, "json");
  VARNELL_TRY(check_session_file_size(text));
  return answer_from_database(
      request.data_dir, [&](auto& database) { return share::import_session_file(database, text); },
      [](const auto& summary) {
        return json::Value{{"driver", summary.driver},
                           {"laps", summary.laps},
                           {"sessionId", summary.sessionId},
                           {"trackName", summary.trackName}};
      });
}

constexpr Method kSessionFileMethods[] = {
    {"export_session", export_session_request, kEngineer},
    {"export_online_session", export_online_session_request, kLocalWrite},
    {"import_session", import_session_request, kLocalWrite},
    {"copy_session", import_session_request},
};

}  // namespace

std::span<const Method> session_file_methods() { return kSessionFileMethods; }

}  // namespace varnell_core::bridge

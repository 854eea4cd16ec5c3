#include "bridge/session_requests.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "bridge/params.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/history/session_catalog.h"
#include "storage/history/session_history.h"
#include "storage/library/recording_path.h"
#include "storage/library/session_delete.h"
#include "storage/library/session_patch.h"

namespace varnell_core::bridge {
namespace {

namespace db = storage::db;
namespace library = storage::library;

namespace history = storage::history;

constexpr std::uint32_t kDefaultRetentionDays = 30;
constexpr std::uint32_t kMaxRetentionDays = std::numeric_limits<std::uint32_t>::max();
// 2^64: a JSON number written as a whole number this large no longer reads as an integer.
constexpr double kBeyondIntegers = 18446744073709551616.0;

json::Value session_rows_value(const std::vector<db::StoredSession>& sessions) {
  json::Value out = json::Value::array();
  for (const auto& session : sessions) out.push_back(db::session_metadata_value(session));
  return out;
}

Result<library::SessionPatch> patch_param(const json::Value& params) {
  const json::Value* patch = param(params, "patch");
  if (patch == nullptr) return library::SessionPatch{};
  return record_param(*patch, library::read_session_patch);
}

}  // namespace

std::uint32_t retention_days(const json::Value& params) {
  const json::Value* days = param(params, "days");
  if (days == nullptr) return kDefaultRetentionDays;
  // A tree built in code holds 7 as a signed integer, one parsed from text as unsigned.
  if (days->is_number_unsigned())
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(days->get<std::uint64_t>(), kMaxRetentionDays));
  if (days->is_number_integer() && days->get<std::int64_t>() >= 0)
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(days->get<std::int64_t>(), kMaxRetentionDays));
  if (days->is_number_float()) {
    const double value = days->get<double>();
    if (std::isfinite(value) && value >= kBeyondIntegers && std::floor(value) == value)
      return kMaxRetentionDays;
  }
  return kDefaultRetentionDays;
}

Result<json::Value> list_sessions_request(const Request& request) {
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto sessions = db::with_text_error(db::list_session_rows(*database));
  if (!sessions) return fail(std::move(sessions).error());
  return session_rows_value(*sessions);
}

Result<json::Value> query_sessions_request(const Request& request) {
  auto query = history::parse_session_query(request.params);
  if (!query) return fail(std::move(query).error());
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto page = db::with_text_error(history::query_session_history(*database, *query));
  if (!page) return fail(std::move(page).error());
  return history::history_page_value(*page);
}

Result<json::Value> session_catalog_request(const Request& request) {
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto entries = db::with_text_error(history::query_session_catalog(*database));
  if (!entries) return fail(std::move(entries).error());
  json::Value out = json::Value::array();
  for (const auto& entry : *entries) out.push_back(history::catalog_entry_value(entry));
  return out;
}

Result<json::Value> session_metadata_request(const Request& request) {
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto session = db::with_text_error(
      db::load_session(*database, text_param_view(request.params, "sessionId")));
  if (!session) return fail(std::move(session).error());
  if (!*session) return json::Value(nullptr);
  return db::session_metadata_value(**session);
}

Result<json::Value> update_session_metadata_request(const Request& request) {
  auto patch = patch_param(request.params);
  if (!patch) return fail(std::move(patch).error());
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto session =
      library::apply_session_patch(*database, text_param_view(request.params, "sessionId"), *patch);
  if (!session) return fail(std::move(session).error());
  return db::session_metadata_value(*session);
}

Result<json::Value> delete_session_request(const Request& request) {
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto deleted = db::with_text_error(
      library::delete_stored_session(*database, library::recordings_folder(request.data_dir),
                                     text_param_view(request.params, "id")));
  if (!deleted) return fail(std::move(deleted).error());
  return json::Value(nullptr);
}

Result<json::Value> apply_retention_request(const Request& request) {
  const std::uint32_t days = retention_days(request.params);
  auto database = db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto deleted = db::with_text_error(library::delete_expired_sessions(
      *database, library::recordings_folder(request.data_dir), days));
  if (!deleted) return fail(std::move(deleted).error());
  return json::Value(*deleted);
}

}  // namespace varnell_core::bridge

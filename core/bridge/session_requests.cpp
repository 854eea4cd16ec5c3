#include "bridge/session_requests.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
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

namespace {

// Every session row, newest first (ties by id descending).
Result<json::Value> list_sessions_request(const Request& request) {
  return answer_from_database(request.data_dir, db::list_session_rows,
                              array_of(db::session_metadata_value));
}

// The whole params as a session query, read before the database is opened: {"items": one
// page of session rows, "total": all matches}.
Result<json::Value> query_sessions_request(const Request& request) {
  return answer_query(request, history::parse_session_query, history::query_session_history,
                      history::history_page_value);
}

// One catalog row per known context.
Result<json::Value> session_catalog_request(const Request& request) {
  return answer_from_database(request.data_dir, history::query_session_catalog,
                              array_of(history::catalog_entry_value));
}

// The row of `sessionId`, or null.
Result<json::Value> session_metadata_request(const Request& request) {
  return answer_for_session(request, db::load_session, [](const auto& session) {
    return session ? db::session_metadata_value(*session) : json::Value(nullptr);
  });
}

// `patch` (read first; missing is the empty patch) applied to `sessionId`: the row after it.
Result<json::Value> update_session_metadata_request(const Request& request) {
  return answer_query(
      request, patch_param,
      [&](auto& database, const library::SessionPatch& patch) {
        return library::apply_session_patch(database, text_param_view(request.params, "sessionId"),
                                            patch);
      },
      db::session_metadata_value);
}

// Deletes `id` (not `sessionId`) with its recording when that lies in "recordings": null.
Result<json::Value> delete_session_request(const Request& request) {
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) {
    return storage::library::delete_stored_session(
        database, storage::library::recordings_folder(request.data_dir),
        text_param_view(request.params, "id"));
  }));
  return json::Value(nullptr);
}

// Deletes the sessions older than `days` (read first): their number.
Result<json::Value> apply_retention_request(const Request& request) {
  const std::uint32_t days = retention_days(request.params);
  return answer_from_database(
      request.data_dir,
      [&](auto& database) {
        return library::delete_expired_sessions(database,
                                                library::recordings_folder(request.data_dir), days);
      },
      [](auto deleted) { return json::Value(deleted); });
}

constexpr Method kSessionMethods[] = {
    {"list_sessions", list_sessions_request, kEngineer},
    {"query_sessions", query_sessions_request, kEngineer},
    {"session_catalog", session_catalog_request, kEngineer},
    {"session_metadata", session_metadata_request, kEngineer},
    {"update_session_metadata", update_session_metadata_request, kLocalWrite},
    {"delete_session", delete_session_request, kLocalWrite},
    {"apply_retention", apply_retention_request},
};

}  // namespace

std::span<const Method> session_methods() { return kSessionMethods; }

}  // namespace varnell_core::bridge

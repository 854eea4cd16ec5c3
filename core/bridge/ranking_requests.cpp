#include "bridge/ranking_requests.h"

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/params.h"
#include "storage/db/session_database.h"
#include "storage/ranking/ranking_consents.h"
#include "storage/ranking/ranking_outbox.h"

namespace varnell_core::bridge {
namespace {

namespace db = storage::db;
namespace ranking = storage::ranking;

inline constexpr std::int64_t kMaxPendingLimit = 50;

// A JSON boolean, or "missing <key>".
Result<bool> required_flag_param(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  if (value == nullptr || !value->is_boolean()) return fail("missing " + std::string(key));
  return value->get<bool>();
}

bool optional_flag_param(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// 50 when absent, negative, a float or no number; 0 and above 50 are refused.
Result<std::int64_t> limit_param(const json::Value& params) {
  const json::Value* value = param(params, "limit");
  if (value == nullptr || !value->is_number_integer()) return kMaxPendingLimit;
  if (value->is_number_unsigned()) {
    const auto limit = value->get<std::uint64_t>();
    if (limit == 0 || limit > static_cast<std::uint64_t>(kMaxPendingLimit))
      return fail("limit must be between 1 and 50");
    return static_cast<std::int64_t>(limit);
  }
  const auto limit = value->get<std::int64_t>();
  if (limit < 0) return kMaxPendingLimit;
  if (limit == 0 || limit > kMaxPendingLimit) return fail("limit must be between 1 and 50");
  return limit;
}

Result<json::Value> null_answer(db::DbStatus status) {
  if (!status) return fail(db::sql_error_text(std::move(status).error()));
  return json::Value(nullptr);
}

json::Value optional_text_value(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

json::Value record_value(const ranking::LapRankingRecord& r) {
  return json::Value{{"sourceSessionId", r.sourceSessionId},
                     {"lapId", r.lapId},
                     {"completedMs", r.completedMs},
                     {"timeMs", json::number(r.timeMs)},
                     {"gameId", r.gameId},
                     {"trackKey", r.trackKey},
                     {"trackName", r.trackName},
                     {"carKey", r.carKey},
                     {"carName", r.carName},
                     {"vehicleClassKey", optional_text_value(r.vehicleClassKey)},
                     {"vehicleClassName", optional_text_value(r.vehicleClassName)},
                     {"sessionType", r.sessionType},
                     {"consentGeneration", r.consentGeneration}};
}

std::vector<ranking::OutboxKey> outbox_keys(const json::Value& params) {
  std::vector<ranking::OutboxKey> keys;
  const json::Value* pairs = param(params, "pairs");
  if (pairs == nullptr || !pairs->is_array()) return keys;
  for (const json::Value& pair : *pairs) {
    const json::Value* session = param(pair, "sourceSessionId");
    const json::Value* lap = param(pair, "lapId");
    if (session == nullptr || !session->is_string() || lap == nullptr || !lap->is_string())
      continue;
    keys.emplace_back(session->get<std::string>(), lap->get<std::string>());
  }
  return keys;
}

#define VARNELL_TRY(var, expr) \
  auto var = (expr);           \
  if (!var) return fail(std::move(var).error())

}  // namespace

Result<json::Value> ranking_pending_request(const Request& request) {
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  VARNELL_TRY(generation, required_int_param(request.params, "generation"));
  VARNELL_TRY(limit, limit_param(request.params));
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  auto records = ranking::read_ranking_outbox(*database, *driver, *generation, *limit);
  if (!records) return fail(db::sql_error_text(std::move(records).error()));
  json::Value out = json::Value::array();
  for (const auto& record : *records) out.push_back(record_value(record));
  return out;
}

Result<json::Value> ranking_ack_request(const Request& request) {
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  VARNELL_TRY(generation, required_int_param(request.params, "generation"));
  VARNELL_TRY(session_id, required_text_param(request.params, "sourceSessionId"));
  VARNELL_TRY(lap_id, required_text_param(request.params, "lapId"));
  return null_answer(
      ranking::ack_ranking_record(*database, *driver, *generation, *session_id, *lap_id));
}

Result<json::Value> ranking_ack_many_request(const Request& request) {
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  VARNELL_TRY(generation, required_int_param(request.params, "generation"));
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  const auto keys = outbox_keys(request.params);
  return null_answer(ranking::ack_ranking_records(*database, *driver, *generation, keys));
}

Result<json::Value> ranking_ack_revocation_request(const Request& request) {
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  VARNELL_TRY(generation, required_int_param(request.params, "generation"));
  return null_answer(ranking::finish_consent_revocation(*database, *driver, *generation));
}

Result<json::Value> ranking_pause_all_request(const Request& request) {
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  return null_answer(ranking::pause_all_ranking(*database));
}

Result<json::Value> ranking_set_local_consent_request(const Request& request) {
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  VARNELL_TRY(generation, required_int_param(request.params, "generation"));
  VARNELL_TRY(enabled, required_flag_param(request.params, "enabled"));
  const bool pending = optional_flag_param(request.params, "pendingServerRevocation");
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  auto written = null_answer(
      ranking::write_ranking_consent(*database, *driver, *generation, *enabled, pending));
  if (!written) return written;
  return json::Value{{"enabled", *enabled}, {"generation", *generation}};
}

Result<json::Value> ranking_reconcile_local_consent_request(const Request& request) {
  VARNELL_TRY(expected_enabled, required_flag_param(request.params, "expectedEnabled"));
  VARNELL_TRY(expected_pending, required_flag_param(request.params, "expectedPendingRevocation"));
  VARNELL_TRY(enabled, required_flag_param(request.params, "enabled"));
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  VARNELL_TRY(expected_generation, required_int_param(request.params, "expectedGeneration"));
  VARNELL_TRY(generation, required_int_param(request.params, "generation"));
  auto applied = ranking::reconcile_ranking_consent(*database, *driver, *expected_generation,
                                                    *expected_enabled, *expected_pending,
                                                    *generation, *enabled);
  if (!applied) return fail(db::sql_error_text(std::move(applied).error()));
  return json::Value{{"applied", *applied}};
}

Result<json::Value> ranking_revocation_generation_request(const Request& request) {
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  auto generation = ranking::consent_revocation_generation(*database, *driver);
  if (!generation) return fail(db::sql_error_text(std::move(generation).error()));
  return *generation ? json::Value(**generation) : json::Value(nullptr);
}

Result<json::Value> ranking_revocation_pending_request(const Request& request) {
  VARNELL_TRY(database, db::open_database_in(request.data_dir));
  VARNELL_TRY(driver, required_int_param(request.params, "driverId"));
  auto pending = ranking::consent_revocation_pending(*database, *driver);
  if (!pending) return fail(db::sql_error_text(std::move(pending).error()));
  return json::Value(*pending);
}

#undef VARNELL_TRY

}  // namespace varnell_core::bridge

/*
 * Serves the requests on the ranking outbox and the local ranking consent. A handler reads its
 * parameters, runs one storage::ranking operation on a connection opened for the call, and answers
 * with JSON, which is null where the request only acts. Some handlers read parameters before
 * opening the database and others inside the operation, which decides the error a caller sees when
 * both would fail. Outbox calls and consent writes carry a driver together with a generation,
 * while the two revocation queries need the driver alone.
 */
#include "bridge/ranking_requests.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "json/optional.h"
#include "storage/db/session_database.h"
#include "storage/ranking/ranking_consents.h"
#include "storage/ranking/ranking_outbox.h"

namespace varnell_core::bridge {
namespace {

namespace db = storage::db;
namespace ranking = storage::ranking;

// Serves both as the upper bound and as the value used when no usable limit is given.
inline constexpr std::int64_t kMaxPendingLimit = 50;

// A JSON boolean, or "missing <key>".
Result<bool> required_flag_param(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  if (value == nullptr || !value->is_boolean()) return fail("missing " + std::string(key));
  return value->get<bool>();
}

// Never fails: a missing key, null, the number 1 and the text "true" all read as false.
bool optional_flag_param(const json::Value& params, std::string_view key) {
  const json::Value* value = param(params, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// 50 when absent, negative, a float or no number; 0 and above 50 are refused.
Result<std::int64_t> pending_limit_param(const json::Value& params) {
  const json::Value* value = param(params, "limit");
  if (value == nullptr || !value->is_number_integer()) return kMaxPendingLimit;
  // The range is tested while the value is still unsigned. Cast first, 2^63 would become negative
  // and slip through the branch below as the default 50 instead of being refused.
  if (value->is_number_unsigned()) {
    const auto limit = value->get<std::uint64_t>();
    if (limit == 0 || limit > static_cast<std::uint64_t>(kMaxPendingLimit))
      return fail("limit must be between 1 and 50");
    return static_cast<std::int64_t>(limit);
  }
  const auto limit = value->get<std::int64_t>();
  // Reached by negative numbers and by signed values built in code. So -1 gives 50, a signed 0 is
  // refused by the next test, and a signed 20 is returned as it is.
  if (limit < 0) return kMaxPendingLimit;
  if (limit == 0 || limit > kMaxPendingLimit) return fail("limit must be between 1 and 50");
  return limit;
}

// The driver and the consent generation a ranking request acts for.
struct RankingDriver {
  std::int64_t driver = 0;
  std::int64_t generation = 0;
};

// `driverId`, then `generation`: the first that is missing or invalid is the error.
Result<RankingDriver> ranking_driver_param(const json::Value& params) {
  VARNELL_ASSIGN_OR_RETURN(auto driver, required_int_param(params, "driverId"));
  VARNELL_ASSIGN_OR_RETURN(auto generation, required_int_param(params, "generation"));
  return RankingDriver{driver, generation};
}

// The vehicle class key and name may be absent in a record; their members are still written, then
// as null, so that every record has the same set of keys.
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
                     {"vehicleClassKey", json::optional_value(r.vehicleClassKey)},
                     {"vehicleClassName", json::optional_value(r.vehicleClassName)},
                     {"sessionType", r.sessionType},
                     {"consentGeneration", r.consentGeneration}};
}

// Cannot fail: a missing `pairs`, or one that is no array, gives an empty list. Order and
// duplicates are kept, and the strings are copied, so the keys do not depend on params.
std::vector<ranking::OutboxKey> outbox_keys(const json::Value& params) {
  std::vector<ranking::OutboxKey> keys;
  const json::Value* pairs = param(params, "pairs");
  if (pairs == nullptr || !pairs->is_array()) return keys;
  for (const json::Value& pair : *pairs) {
    // param gives nullptr for an element that is no object, so a bare number or text in the array
    // is dropped by the same test as an object without the key.
    const json::Value* session = param(pair, "sourceSessionId");
    const json::Value* lap = param(pair, "lapId");
    // Only the type is checked here. An empty or blank id is passed on, whereas ranking_ack
    // refuses it through required_text_param.
    if (session == nullptr || !session->is_string() || lap == nullptr || !lap->is_string())
      continue;
    keys.emplace_back(session->get<std::string>(), lap->get<std::string>());
  }
  return keys;
}

// Array of the outbox records, oldest first (`driverId`, `generation`, `limit` 1..50,
// 50 when absent or not a non-negative integer).
Result<json::Value> ranking_pending_request(const Request& request) {
  // The driver comes before the limit: with both wrong, the error names `driverId` or
  // `generation`.
  VARNELL_ASSIGN_OR_RETURN(const auto who, ranking_driver_param(request.params));
  VARNELL_ASSIGN_OR_RETURN(auto limit, pending_limit_param(request.params));
  return answer_from_database(
      request.data_dir,
      [&](auto& database) {
        return ranking::read_ranking_outbox(database, who.driver, who.generation, limit);
      },
      array_of(record_value));
}

// Here and below, parameters read inside the operation are read after "gt7.db" opened, as
// these requests always have: an open failure is the answer before a parameter's.

Result<json::Value> ranking_ack_request(const Request& request) {
  // The lambda states its return type because the macros return early with an error and the last
  // line returns ok_status(); both must be one type. A failure inside leaves the handler through
  // the outer VARNELL_TRY, so null is answered on success alone.
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) -> Status<> {
    VARNELL_ASSIGN_OR_RETURN(const auto who, ranking_driver_param(request.params));
    VARNELL_ASSIGN_OR_RETURN(auto session_id,
                             required_text_param(request.params, "sourceSessionId"));
    VARNELL_ASSIGN_OR_RETURN(auto lap_id, required_text_param(request.params, "lapId"));
    VARNELL_TRY(
        ranking::ack_ranking_record(database, who.driver, who.generation, session_id, lap_id));
    return ok_status();
  }));
  return json::Value(nullptr);
}

// `pairs`: objects with string `sourceSessionId` and `lapId`; other elements are skipped.
Result<json::Value> ranking_ack_many_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(const auto who, ranking_driver_param(request.params));
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) {
    // `pairs` is read with the database already open, which changes no error, as outbox_keys has
    // none to report.
    return ranking::ack_ranking_records(database, who.driver, who.generation,
                                        outbox_keys(request.params));
  }));
  return json::Value(nullptr);
}

// Ends the revocation for the driver and generation given by the caller; both are required, and a
// missing one is reported before finish_consent_revocation is called.
Result<json::Value> ranking_ack_revocation_request(const Request& request) {
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) -> Status<> {
    VARNELL_ASSIGN_OR_RETURN(const auto who, ranking_driver_param(request.params));
    VARNELL_TRY(ranking::finish_consent_revocation(database, who.driver, who.generation));
    return ok_status();
  }));
  return json::Value(nullptr);
}

// Reads no parameters and so acts for no particular driver; whatever params holds is ignored.
Result<json::Value> ranking_pause_all_request(const Request& request) {
  VARNELL_TRY(on_request_database(
      request.data_dir, [](auto& database) { return ranking::pause_all_ranking(database); }));
  return json::Value(nullptr);
}

// {enabled, generation} as passed.
Result<json::Value> ranking_set_local_consent_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(const auto who, ranking_driver_param(request.params));
  VARNELL_ASSIGN_OR_RETURN(auto enabled, required_flag_param(request.params, "enabled"));
  // Leaving this flag out means false, unlike `enabled`, whose absence is an error.
  const bool pending = optional_flag_param(request.params, "pendingServerRevocation");
  VARNELL_TRY(on_request_database(request.data_dir, [&](auto& database) {
    return ranking::write_ranking_consent(database, who.driver, who.generation, enabled, pending);
  }));
  // Built from the parameters, not read back from the database, and reached only once the write
  // has succeeded. The pending flag is not part of the answer.
  return json::Value{{"enabled", enabled}, {"generation", who.generation}};
}

// {applied}.
Result<json::Value> ranking_reconcile_local_consent_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto expected_enabled,
                           required_flag_param(request.params, "expectedEnabled"));
  // Required here, though ranking_set_local_consent lets its pending flag default to false: a
  // caller must state the whole consent it expects.
  VARNELL_ASSIGN_OR_RETURN(auto expected_pending,
                           required_flag_param(request.params, "expectedPendingRevocation"));
  VARNELL_ASSIGN_OR_RETURN(auto enabled, required_flag_param(request.params, "enabled"));
  VARNELL_ASSIGN_OR_RETURN(
      auto applied, on_request_database(request.data_dir, [&](auto& database) -> Result<bool> {
        VARNELL_ASSIGN_OR_RETURN(auto driver, required_int_param(request.params, "driverId"));
        VARNELL_ASSIGN_OR_RETURN(auto expected_generation,
                                 required_int_param(request.params, "expectedGeneration"));
        VARNELL_ASSIGN_OR_RETURN(auto generation, required_int_param(request.params, "generation"));
        // The expected generation and flags go in together with the new generation and `enabled`,
        // in one storage call. Its bool becomes `applied`, so false is an ordinary answer and not
        // an error.
        VARNELL_ASSIGN_OR_RETURN(
            auto done, ranking::reconcile_ranking_consent(database, driver, expected_generation,
                                                          expected_enabled, expected_pending,
                                                          generation, enabled));
        return done;
      }));
  return json::Value{{"applied", applied}};
}

// The generation while a revocation is pending, else null.
Result<json::Value> ranking_revocation_generation_request(const Request& request) {
  // Two kinds of absence stay apart: a failed Result ends the request with its error, while an
  // empty optional is a success and becomes null.
  VARNELL_ASSIGN_OR_RETURN(
      auto generation,
      on_request_database(
          request.data_dir, [&](auto& database) -> Result<std::optional<std::int64_t>> {
            VARNELL_ASSIGN_OR_RETURN(auto driver, required_int_param(request.params, "driverId"));
            VARNELL_ASSIGN_OR_RETURN(auto found,
                                     ranking::consent_revocation_generation(database, driver));
            return found;
          }));
  return json::optional_value(generation);
}

// Answers a plain true or false for the driver, where the request above gives the generation
// itself.
Result<json::Value> ranking_revocation_pending_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(
      auto pending, on_request_database(request.data_dir, [&](auto& database) -> Result<bool> {
        VARNELL_ASSIGN_OR_RETURN(auto driver, required_int_param(request.params, "driverId"));
        VARNELL_ASSIGN_OR_RETURN(auto found, ranking::consent_revocation_pending(database, driver));
        return found;
      }));
  return json::Value(pending);
}

// The rows name no marks and so take the default Marks{}. "ranking_reconcile_local_consent" has 31
// bytes, exactly the longest name the index accepts; one byte more and joining the tables would
// fail.
constexpr Method kRankingMethods[] = {
    {"ranking_pending", ranking_pending_request},
    {"ranking_ack", ranking_ack_request},
    {"ranking_ack_many", ranking_ack_many_request},
    {"ranking_ack_revocation", ranking_ack_revocation_request},
    {"ranking_pause_all", ranking_pause_all_request},
    {"ranking_set_local_consent", ranking_set_local_consent_request},
    {"ranking_reconcile_local_consent", ranking_reconcile_local_consent_request},
    {"ranking_revocation_generation", ranking_revocation_generation_request},
    {"ranking_revocation_pending", ranking_revocation_pending_request},
};

}  // namespace

std::span<const Method> ranking_methods() { return kRankingMethods; }

}  // namespace varnell_core::bridge

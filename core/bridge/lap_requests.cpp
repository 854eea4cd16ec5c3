#include "bridge/lap_requests.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_json.h"
#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/laps/stored_lap_reads.h"
#include "storage/samples/samples_blob.h"

namespace varnell_core::bridge {
namespace {

namespace db = storage::db;
namespace laps = storage::laps;

// `lap`: a JSON integer in the signed 64-bit range with its higher bits dropped; 0 when
// missing or of another kind (3.0 included).
std::int32_t lap_number_param(const json::Value& params) {
  const json::Value* value = param(params, "lap");
  if (value == nullptr) return 0;
  std::uint64_t bits = 0;
  if (value->is_number_unsigned()) {
    bits = value->get<std::uint64_t>();
    if (bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
  } else if (value->is_number_integer()) {
    bits = static_cast<std::uint64_t>(value->get<std::int64_t>());
  } else {
    return 0;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

std::optional<double> time_param(const json::Value& params) {
  const json::Value* value = param(params, "timeMs");
  return value == nullptr ? std::nullopt : json::number_of(*value);
}

}  // namespace

Result<json::Value> list_laps_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto laps, on_request_database(request.data_dir, [&](auto& database) {
                             return laps::load_lap_summaries(
                                 database, text_param_view(request.params, "sessionId"));
                           }));
  json::Value out = json::Value::array();
  for (const auto& lap : laps) out.push_back(session::records::lap_summary_value(lap));
  return out;
}

Result<json::Value> lap_samples_request(const Request& request) {
  laps::LapSelection selection;
  selection.number = lap_number_param(request.params);
  const std::string session_id = text_param(request.params, "sessionId");
  selection.time_ms = time_param(request.params);
  selection.lap_id = optional_text_param(request.params, "lapId");
  VARNELL_ASSIGN_OR_RETURN(auto samples, on_request_database(request.data_dir, [&](auto& database) {
                             return laps::load_lap_samples(database, session_id, selection);
                           }));
  if (!samples) return json::Value(nullptr);
  json::Value out = json::Value::array();
  for (const auto& sample : samples->samples)
    out.push_back(storage::samples::lap_sample_value(sample));
  return out;
}

Result<json::Value> lap_trace_request(const Request& request) {
  laps::LapSelection selection;
  selection.number = lap_number_param(request.params);
  selection.time_ms = time_param(request.params);
  const std::string session_id = text_param(request.params, "sessionId");
  selection.lap_id = optional_text_param(request.params, "lapId");
  VARNELL_ASSIGN_OR_RETURN(auto trace, on_request_database(request.data_dir, [&](auto& database) {
                             return laps::load_lap_trace(database, session_id, selection);
                           }));
  if (!trace) return json::Value(nullptr);
  return analysis::trace_json(*trace);
}

Result<json::Value> lap_analyses_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(
      auto analyses, on_request_database(request.data_dir, [&](auto& database) {
        return laps::load_lap_analyses(database, text_param_view(request.params, "sessionId"));
      }));
  json::Value out = json::Value::array();
  for (const auto& analysis : analyses) out.push_back(analysis::lap_analysis_value(analysis));
  return out;
}

}  // namespace varnell_core::bridge

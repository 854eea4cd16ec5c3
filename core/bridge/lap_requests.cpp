#include "bridge/lap_requests.h"

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_json.h"
#include "bridge/params.h"
#include "bridge/request.h"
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
  const auto lap = optional_int_param(params, "lap");
  return lap ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*lap)) : 0;
}

std::optional<double> time_param(const json::Value& params) {
  const json::Value* value = param(params, "timeMs");
  return value == nullptr ? std::nullopt : json::number_of(*value);
}

// The lap that `lap`, `timeMs` and `lapId` choose.
laps::LapSelection lap_selection_param(const json::Value& params) {
  laps::LapSelection selection;
  selection.number = lap_number_param(params);
  selection.time_ms = time_param(params);
  selection.lap_id = optional_text_param(params, "lapId");
  return selection;
}

// The lap of `sessionId` that lap_selection_param chooses, loaded with `load` on the
// request's own connection: null without such a lap (or without its data), else
// `answer(loaded)`.
template <class Load, class Answer>
Result<json::Value> chosen_lap_request(const Request& request, Load load, Answer answer) {
  const laps::LapSelection selection = lap_selection_param(request.params);
  const std::string session_id = text_param(request.params, "sessionId");
  return answer_from_database(
      request.data_dir, [&](auto& database) { return load(database, session_id, selection); },
      [&](const auto& loaded) { return loaded ? answer(*loaded) : json::Value(nullptr); });
}

// The session's lap summaries in storage order (the summary's own value form); [] for an
// unknown session.
Result<json::Value> list_laps_request(const Request& request) {
  return answer_for_session(request, laps::load_lap_summaries,
                            array_of(session::records::lap_summary_value));
}

// The chosen lap's samples (snake_case objects, floats widened), or null without a lap or
// readable samples. Lap selection: `lap` (an integer, low 32 bits; 0 otherwise), `timeMs`
// (any number), `lapId` (a string, used unchanged).
Result<json::Value> lap_samples_request(const Request& request) {
  return chosen_lap_request(request, laps::load_lap_samples, [](const auto& blobs) {
    return array_of(storage::samples::lap_sample_value)(blobs.samples);
  });
}

// The chosen lap's trace ({hz, t, channels}), or null.
Result<json::Value> lap_trace_request(const Request& request) {
  return chosen_lap_request(request, laps::load_lap_trace, analysis::trace_json);
}

// Every stored analysis of the session in storage order.
Result<json::Value> lap_analyses_request(const Request& request) {
  return answer_for_session(request, laps::load_lap_analyses,
                            array_of(analysis::lap_analysis_value));
}

constexpr Method kLapMethods[] = {
    {"list_laps", list_laps_request, kEngineer},
    {"lap_samples", lap_samples_request, kEngineer},
    {"lap_trace", lap_trace_request, kEngineer},
    {"lap_analyses", lap_analyses_request, kEngineer},
};

}  // namespace

std::span<const Method> lap_methods() { return kLapMethods; }

}  // namespace varnell_core::bridge

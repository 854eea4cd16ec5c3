#include "bridge/export_laps_request.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/trace_blob.h"
#include "base/found_or.h"
#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "codec/base64.h"
#include "exports/export_file_name.h"
#include "exports/lap_csv.h"
#include "exports/motec_ld.h"
#include "games/game_registry.h"
#include "storage/db/session_database.h"
#include "storage/laps/stored_lap_reads.h"

namespace varnell_core::bridge {
namespace {

namespace db = storage::db;
namespace laps = storage::laps;
using session::records::LapSummary;

constexpr const char* kSessionNotFound = "session not found";
constexpr const char* kNoDetailedData = "this lap has no detailed data";
constexpr const char* kExportTooLarge = "export too large: choose fewer laps";

// The chosen laps, in stored order; `one_lap` when a selector was given.
std::vector<const LapSummary*> choose_laps(const std::vector<LapSummary>& summaries,
                                           const json::Value& params, bool& one_lap) {
  std::vector<const LapSummary*> chosen;
  const std::optional<std::string> lap_id = optional_text_param(params, "lapId");
  const std::optional<std::int64_t> number =
      lap_id ? std::nullopt : optional_int_param(params, "lap");
  one_lap = lap_id || number;
  if (lap_id) {
    for (const LapSummary& lap : summaries)
      if (lap.lapId == *lap_id) return {&lap};
    return {};
  }
  if (number) {
    const json::Value* time = param(params, "timeMs");
    const std::optional<double> time_ms = time ? json::number_of(*time) : std::nullopt;
    for (const LapSummary& lap : summaries)
      if (lap.number == *number && (!time_ms || std::fabs(lap.timeMs - *time_ms) < 0.5))
        return {&lap};
    return {};
  }
  for (const LapSummary& lap : summaries)
    if (lap.hasTrace) chosen.push_back(&lap);
  return chosen;
}

}  // namespace

exports::ExportContext export_context_of(const db::StoredSession& session) {
  exports::ExportContext context;
  if (session.context.gameId)
    context.game = std::string(games::game_descriptor(*session.context.gameId).short_);
  else
    context.game = session.category.value_or("GT7");
  context.car_name = session.carName;
  context.track_name = session.trackName;
  context.driver = session.driver.value_or("");
  context.started_ms = session.startedMs;
  return context;
}

namespace {

// The export read from `database`, one trace at a time, so the laps are never all decoded.
Result<json::Value> export_laps_from(db::Connection& database, const Request& request) {
  const std::string session_id = text_param(request.params, "sessionId");
  VARNELL_ASSIGN_OR_RETURN(auto session,
                           found_or(db::load_session(database, session_id), kSessionNotFound));
  const exports::ExportContext context = export_context_of(session);
  const bool motec = text_param_view(request.params, "format") == "motec";

  VARNELL_ASSIGN_OR_RETURN(auto summaries, laps::load_lap_summaries(database, session_id));
  bool one_lap = false;
  const std::vector<const LapSummary*> chosen = choose_laps(summaries, request.params, one_lap);

  // Each trace is decoded once and dropped after its rows are written; a lap bringing a
  // channel the earlier ones lack widens their rows when the text is finished.
  const auto selection_of = [](const LapSummary& lap) {
    // A summary stored without an id is found by its number and time.
    laps::LapSelection selection{lap.number, lap.timeMs, std::nullopt};
    if (!lap.lapId.empty()) selection.lap_id = lap.lapId;
    return selection;
  };
  const auto trace_of = [&](const LapSummary& lap) {
    return laps::load_lap_trace(database, session_id, selection_of(lap));
  };
  if (!motec) {  // a log holds one lap, within the one lap's own bound
    // Counted from the blobs' headers before anything is decoded: laps of huge traces
    // (an imported session's) would otherwise make a text of gigabytes.
    std::vector<laps::LapSelection> selections;
    selections.reserve(chosen.size());
    for (const LapSummary* lap : chosen) selections.push_back(selection_of(*lap));
    VARNELL_ASSIGN_OR_RETURN(auto values, laps::lap_trace_values(database, session_id, selections));
    if (values > analysis::kRequestTraceValueBudget) return fail(kExportTooLarge);
  }
  const LapSummary* first = nullptr;
  exports::LapCsvWriter csv(context);
  json::Value answer = json::Value::object();
  for (const LapSummary* lap : chosen) {
    VARNELL_ASSIGN_OR_RETURN(auto trace, trace_of(*lap));
    if (!trace) continue;
    if (motec) {  // the log holds one lap
      answer["name"] = exports::export_file_name(context, true, lap->number, "ld");
      answer["base64"] = codec::base64_encode(exports::laps_to_motec_ld(context, *lap, *trace));
      return answer;
    }
    csv.add_channels(*trace);
    csv.write_lap(*lap, *trace);
    if (first == nullptr) first = lap;
  }
  if (first == nullptr) return fail(kNoDetailedData);
  answer["name"] = exports::export_file_name(context, one_lap, first->number, "csv");
  answer["content"] = csv.finish();
  return answer;
}

// `export_laps`: {"name", "content"} (CSV) or {"name", "base64"} (MoTeC, `format` exactly
// "motec"; only the first exported lap). Laps: the first with the string `lapId`; else the
// first numbered `lap` (a JSON integer in the signed 64-bit range; 3.0 is none) whose time
// lies within 0.5 ms of `timeMs` when that is a number; else every lap with a trace. Laps
// whose trace cannot be loaded are left out; none left is "this lap has no detailed data".
// A CSV whose laps would decode more than analysis::kRequestTraceValueBudget trace values is
// "export too large: choose fewer laps", before any is decoded.
// Opens its own connection and only reads.
Result<json::Value> export_laps_request(const Request& request) {
  return on_request_database(request.data_dir,
                             [&](auto& database) { return export_laps_from(database, request); });
}

constexpr Method kExportLapsMethods[] = {
    {"export_laps", export_laps_request, kEngineer},
};

}  // namespace

std::span<const Method> export_laps_methods() { return kExportLapsMethods; }

}  // namespace varnell_core::bridge

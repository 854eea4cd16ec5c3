/*
 * Splits a session's stored laps into stints and works out pace and fuel for each.
 * compute_session_stints steps through the rows in rowid order and hands each to take_lap, which
 * derives the lap's pit status from its trace, opens a stint where one begins and appends the lap.
 * Reading carries the previous lap and the spent trace budgets from row to row. Once the rows end,
 * finish fills in the figures of each stint, and session_stints_value turns the result into JSON.
 */
#include "storage/stints/session_stints.h"

#include <cmath>
#include <limits>

#include "analysis/trace_blob.h"
#include "context/session_context.h"
#include "json/optional.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_rows.h"
#include "util/median.h"
#include "util/pace.h"

namespace varnell_core::storage::stints {

namespace {

using session::records::LapSummary;

// A blob above ?2 bytes is not even returned, so it is never read from disk. A trace that
// is not a blob (only a foreign file holds one) is taken as a blob that does not decode.
constexpr std::string_view kLapsSql =
    "SELECT lap_id, data, typeof(trace)='blob', length(trace),"
    " CASE WHEN typeof(trace)='blob' AND length(trace)<=?2 THEN trace END"
    " FROM stored_laps WHERE session_id=?1 ORDER BY rowid LIMIT ?3";

// The running state of one computation.
struct Reading {
  SessionStints out;
  std::size_t taken = 0;
  // Empty until the first lap is taken, which is how take_lap recognises that lap.
  std::optional<PitLaneStatus> previous_status;
  std::int32_t previous_number = 0;
  std::int64_t bytes_read = 0;
  std::uint64_t decoded_values = 0;
};

// Unknown is an ordinary answer here, as for a missing or undecodable trace; only a failed column
// read becomes an error and ends the whole computation.
db::DbResult<PitLaneStatus> lap_pit_status(const db::Statement& row, const LapSummary& summary,
                                           Reading& r) {
  // No stored trace: unknown, and nothing was left unread.
  if (row.is_null(3)) return PitLaneStatus::Unknown;
  VARNELL_ASSIGN_OR_RETURN(auto is_blob, row.flag(2));
  if (!is_blob) return PitLaneStatus::Unknown;
  VARNELL_ASSIGN_OR_RETURN(auto length, row.integer(3));
  // The byte budget is tested with this blob included, so it is never exceeded. The decoded size
  // is not known yet, so the last trace admitted may overshoot the value budget. A refused trace
  // spends nothing, so a smaller one later can still fit the bytes.
  if (length > kMaxTraceBlobBytes || length + r.bytes_read > kTraceBudgetBytes ||
      r.decoded_values >= kTraceBudgetValues) {
    r.out.traceLimited = true;
    return PitLaneStatus::Unknown;
  }
  // Spent before decoding, so a blob that fails to decode still uses up budget.
  r.bytes_read += length;
  VARNELL_ASSIGN_OR_RETURN(auto blob, row.optional_blob(4));
  if (!blob) return PitLaneStatus::Unknown;
  const auto trace = analysis::decode_lap_trace(*blob);
  if (!trace) return PitLaneStatus::Unknown;
  return trace_pit_status(*trace, summary.timeMs, r.decoded_values);
}

// The first reason that holds wins: an invalid lap through the pits reads "pit", not "invalid".
std::optional<std::string> exclusion(const LapSummary& summary, PitLaneStatus status,
                                     bool after_pit) {
  if (status == PitLaneStatus::Yes) return "pit";
  if (after_pit) return "outLap";
  if (!summary.valid || summary.invalidReason) return "invalid";
  if (summary.estimated) return "estimated";
  const double t = summary.timeMs;
  if (!std::isfinite(t) || t <= 0 || t > kMaxPaceLapMs) return "time";
  return std::nullopt;
}

db::DbStatus take_lap(const db::Statement& row, Reading& r) {
  VARNELL_ASSIGN_OR_RETURN(auto lap_id, row.text(0));
  VARNELL_ASSIGN_OR_RETURN(auto data, row.text(1));
  auto summary = session::records::deserialize_lap_summary(data);
  if (!summary) return fail(lap_data_error(summary.error()));
  VARNELL_ASSIGN_OR_RETURN(auto status, lap_pit_status(row, *summary, r));

  const std::int32_t number = summary->number;
  const bool first = !r.previous_status.has_value();
  // Consecutive pit laps stay in one stint. With statuses No, Yes, Yes, No the first three laps
  // belong together and the fourth opens the next stint; an Unknown there would open it too.
  const bool after_pit =
      !first && *r.previous_status == PitLaneStatus::Yes && status != PitLaneStatus::Yes;
  // The test for the largest number comes first because adding 1 to it would overflow. A repeated
  // or lower number counts as a gap, just as 7 followed by 9 does.
  const bool gap = !first && (r.previous_number == std::numeric_limits<std::int32_t>::max() ||
                              number != r.previous_number + 1);
  if (first || gap || after_pit) {
    Stint stint;
    // When a gap and a pit exit coincide the boundary reads "gap", yet the lap is still excluded
    // as "outLap".
    stint.boundary = first ? "start" : gap ? "gap" : "pit";
    r.out.stints.push_back(std::move(stint));
  }

  StintLap lap;
  lap.lapId = std::move(lap_id);
  lap.number = number;
  if (std::isfinite(summary->timeMs) && summary->timeMs > 0) lap.timeMs = summary->timeMs;
  lap.inPit = status;
  lap.excluded = exclusion(*summary, status, after_pit);
  if (summary->fuelUsed && std::isfinite(*summary->fuelUsed) && *summary->fuelUsed >= 0)
    lap.fuelUsed = summary->fuelUsed;
  // A stint exists by now, since the first lap always opens one.
  r.out.stints.back().laps.push_back(std::move(lap));
  r.previous_status = status;
  r.previous_number = number;
  ++r.taken;
  return db::db_ok();
}

// Must run once per stint, after its last lap: the counters are incremented in place, so a second
// run would double them. Fuel is summed over excluded laps as well, while pace uses eligible laps
// only.
void finish(Stint& stint) {
  std::vector<double> eligible;
  double fuel = 0;
  for (const StintLap& lap : stint.laps) {
    if (!lap.excluded && lap.timeMs) eligible.push_back(*lap.timeMs);
    if (lap.inPit != PitLaneStatus::Unknown) ++stint.pitKnownLaps;
    if (lap.fuelUsed) {
      fuel += *lap.fuelUsed;
      ++stint.fuelLaps;
    }
  }
  // Counted before the filter around the median, so the pace figures may rest on fewer laps than
  // this.
  stint.eligibleLaps = static_cast<std::uint32_t>(eligible.size());
  const util::PaceFigures pace = util::pace_figures(util::values_near_median(eligible));
  stint.bestLapMs = pace.best;
  stint.averageMs = pace.average;
  stint.consistencyMs = pace.consistency;
  if (stint.fuelLaps > 0 && std::isfinite(fuel)) stint.fuelUsed = fuel;
}

json::Value stint_lap_value(const StintLap& lap) {
  json::Value v = json::Value::object();
  v["lapId"] = lap.lapId;
  v["number"] = lap.number;
  v["timeMs"] = json::optional_number(lap.timeMs);
  v["inPit"] = pit_status_value(lap.inPit);
  v["excluded"] = json::optional_value(lap.excluded);
  v["fuelUsed"] = json::optional_number(lap.fuelUsed);
  return v;
}

json::Value stint_value(const Stint& stint) {
  json::Value laps = json::Value::array();
  for (const StintLap& lap : stint.laps) laps.push_back(stint_lap_value(lap));
  json::Value v = json::Value::object();
  v["boundary"] = stint.boundary;
  v["laps"] = std::move(laps);
  v["eligibleLaps"] = stint.eligibleLaps;
  v["pitKnownLaps"] = stint.pitKnownLaps;
  v["bestLapMs"] = json::optional_number(stint.bestLapMs);
  v["averageMs"] = json::optional_number(stint.averageMs);
  v["consistencyMs"] = json::optional_number(stint.consistencyMs);
  v["fuelUsed"] = json::optional_number(stint.fuelUsed);
  v["fuelLaps"] = stint.fuelLaps;
  return v;
}

}  // namespace

db::DbError lap_data_error(const json::Error& error) {
  // Column 1 is `data` in kLapsSql; reordering that query's columns would make this index wrong.
  return db::DbError::conversion(1, "Text", json::json_error_text(error));
}

db::DbResult<SessionStints> compute_session_stints(db::Connection& db,
                                                   std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(auto session, db::load_session(db, session_id));
  // An unknown session is an error, whereas a known one without laps yields an empty list.
  if (!session) return fail(db::DbError::no_rows());

  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(kLapsSql));
  // One row more than the limit is requested, so that its arrival reveals truncation; the loop
  // stops there without taking it.
  VARNELL_TRY(statement.bind_all(session_id, kMaxTraceBlobBytes,
                                 static_cast<std::int64_t>(kMaxStintLaps + 1)));

  Reading r;
  const auto& unit = (session)->context.fuelUnit;
  if (unit) r.out.fuelUnit = std::string(context::fuel_unit_text(*unit));
  for (;;) {
    VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row) break;
    if (r.taken == kMaxStintLaps) {
      r.out.truncated = true;
      break;
    }
    VARNELL_TRY(take_lap(statement, r));
  }
  for (Stint& stint : r.out.stints) finish(stint);
  return std::move(r.out);
}

json::Value pit_status_value(PitLaneStatus status) {
  switch (status) {
    case PitLaneStatus::Yes: return true;
    case PitLaneStatus::No: return false;
    case PitLaneStatus::Unknown: break;
  }
  return nullptr;
}

json::Value session_stints_value(const SessionStints& stints) {
  json::Value list = json::Value::array();
  for (const Stint& stint : stints.stints) list.push_back(stint_value(stint));
  json::Value v = json::Value::object();
  v["stints"] = std::move(list);
  v["fuelUnit"] = json::optional_value(stints.fuelUnit);
  v["truncated"] = stints.truncated;
  v["traceLimited"] = stints.traceLimited;
  return v;
}

}  // namespace varnell_core::storage::stints

/*
 * Loads picked laps and compares two of them. Each pick is validated, its session and captured
 * context are read, then the lap's summary and trace, and the analysis is computed from that
 * trace. The comparison runs this for both picks inside one transaction and refuses laps whose
 * sessions differ in game, car or track. Expected failures become refusals with a user-facing text
 * at the step that finds them.
 */
#include "storage/laps/saved_laps.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "analysis/analyse_lap.h"
#include "storage/laps/stored_lap_reads.h"
#include "storage/references/reference_lookups.h"
#include "util/words.h"

namespace varnell_core::storage::laps {

namespace {

constexpr std::string_view kIncompatible = "compare.context.incompatible";
// Matching by time is strict: below this difference.
constexpr double kTimeMatchMs = 0.5;

bool has_text(const std::optional<std::string>& key) {
  return key && !util::trim_white_space(*key).empty();
}

bool names_game_car_track(const context::SessionContext& context) {
  return context.gameId && has_text(context.carKey) && has_text(context.trackKey);
}

bool same_game_car_track(const context::SessionContext& a, const context::SessionContext& b) {
  // Two empty optionals compare equal, so presence is tested on `a`; for `b` it follows from the
  // equality.
  return a.gameId && a.gameId == b.gameId && a.carKey && a.carKey == b.carKey && a.trackKey &&
         a.trackKey == b.trackKey;
}

std::optional<std::pair<float, float>> fuel_at_first_sample(const analysis::LapTrace& trace,
                                                            std::optional<context::FuelUnit> unit) {
  auto fuel = analysis::trace_channel(trace, "fuel.level");
  // Both lists must be non-empty before front() is called on them.
  if (!fuel || fuel->empty() || trace.time.empty()) return std::nullopt;
  const float value = fuel->front();
  const float at = trace.time.front();
  if (!std::isfinite(value) || value < 0 || !std::isfinite(at) || at < 0) return std::nullopt;
  // The upper bound holds for percent only: 120 passes as kg, as litres or with no unit known.
  if (unit == context::FuelUnit::Percent && value > 100) return std::nullopt;
  return std::pair{value, at};
}

// Counts, up to two, the summaries of that number within kTimeMatchMs of the time.
db::DbResult<bool> unique_lap_of_number(db::Connection& db, const LapPick& pick) {
  VARNELL_ASSIGN_OR_RETURN(auto summaries, load_lap_summaries(db, pick.sessionId));
  int matches = 0;
  for (const auto& summary : summaries) {
    // The count rises only when number and time both match. Dereferencing the time relies on
    // lap_pick_is_usable, which demands one when there is no lap id. Example: for lap 5 at 90000
    // ms, stored times 90000.4 and 89999.8 both match and the pick is ambiguous, while 90000.5
    // does not match.
    if (summary.number == pick.lap && std::abs(summary.timeMs - *pick.timeMs) < kTimeMatchMs &&
        ++matches == 2)
      break;
  }
  return matches == 1;
}

json::Value fuel_value(const std::optional<std::pair<float, float>>& fuel) {
  if (!fuel) return nullptr;
  json::Value out = json::Value::object();
  out["value"] = json::number(static_cast<double>(fuel->first));
  out["atMs"] = json::number(static_cast<double>(fuel->second));
  return out;
}

}  // namespace

db::DbResult<PickedLap> load_saved_lap(db::Connection& db, const LapPick& pick) {
  if (!lap_pick_is_usable(pick)) return fail(db::DbError::refused("invalid lap selection"));
  VARNELL_ASSIGN_OR_RETURN(auto session, db::found_or_refused(db::load_session(db, pick.sessionId),
                                                              "session not found"));
  // Checked before any blob is read. It looks at the session's current context, whereas the fuel
  // unit below comes from the captured one.
  if (!names_game_car_track(session.context))
    return fail(db::DbError::refused(std::string(kIncompatible)));
  VARNELL_ASSIGN_OR_RETURN(auto captured_text,
                           storage::references::load_captured_context(db, pick.sessionId));
  VARNELL_ASSIGN_OR_RETURN(auto captured,
                           db::refuse_on_error(json::with_text_error(
                               context::deserialize_session_context(captured_text))));

  PickedLap out;
  out.context.session = std::move(session);
  // Both conditions are needed: a session that was not imported keeps its captured unit even if
  // that context was set by hand.
  const bool chosen_by_hand = out.context.session.source == db::kSourceImported &&
                              captured.contextOrigin == context::kOriginManual;
  if (!chosen_by_hand) out.context.fuel_unit = captured.fuelUnit;

  // read_lap_blobs merely prefers a lap near the time and otherwise settles for another lap of
  // that number. A pick of lap 5 at 90000 ms would get a lap 5 of 95000 ms, so an exact single
  // match is required first.
  if (!pick.lapId) {
    VARNELL_ASSIGN_OR_RETURN(auto unique, unique_lap_of_number(db, pick));
    if (!unique) return fail(db::DbError::refused("saved lap not found or ambiguous"));
  }
  // The same selection drives both reads below, so that the summary and the trace belong to the
  // same row.
  const LapSelection selection{pick.lap, pick.timeMs, pick.lapId};
  VARNELL_ASSIGN_OR_RETURN(
      auto lap,
      db::found_or_refused(read_lap_blobs(db, pick.sessionId, selection), "saved lap not found"));
  out.context.summary = std::move(lap.summary);
  VARNELL_ASSIGN_OR_RETURN(out.trace,
                           db::found_or_refused(load_lap_trace(db, pick.sessionId, selection),
                                                "this lap has no detailed data"));

  // Needs the fuel unit settled above, because the percent bound depends on it.
  out.context.fuel_at_first_sample = fuel_at_first_sample(out.trace, out.context.fuel_unit);
  const auto& summary = out.context.summary;
  out.analysis = analysis::analyse_lap(out.trace, summary.number, summary.timeMs, summary.valid,
                                       summary.fuelUsed);
  return out;
}

db::DbResult<SavedLapComparison> compare_saved_laps(db::Connection& db, const LapPick& a,
                                                    const LapPick& b) {
  // One read transaction: both laps from one state of the database.
  VARNELL_ASSIGN_OR_RETURN(auto transaction, db::Transaction::begin(db));
  VARNELL_ASSIGN_OR_RETURN(auto lap_a, load_saved_lap(db, a));
  VARNELL_ASSIGN_OR_RETURN(auto lap_b, load_saved_lap(db, b));
  // load_saved_lap has already refused sessions with a missing game or a blank car or track key,
  // so blank keys cannot pass as a match here.
  if (!same_game_car_track(lap_a.context.session.context, lap_b.context.session.context))
    return fail(db::DbError::refused(std::string(kIncompatible)));
  auto comparison =
      analysis::compare_lap_traces(lap_a.trace, lap_a.analysis, lap_b.trace, lap_b.analysis);
  if (!comparison) return fail(db::DbError::refused("these laps cannot be compared"));
  VARNELL_TRY(transaction.commit());
  // The contexts are moved out only now, after the comparison has used the traces and analyses,
  // which are not part of the answer.
  return SavedLapComparison{std::move(lap_a.context), std::move(lap_b.context),
                            std::move(*comparison)};
}

json::Value picked_lap_context_value(const PickedLapContext& context) {
  json::Value out = json::Value::object();
  out["session"] = db::session_metadata_value(context.session);
  out["summary"] = session::records::lap_summary_value(context.summary);
  // The key is written even when the unit is unknown, with null as its value.
  out["fuelUnit"] = context.fuel_unit
                        ? json::Value(std::string(context::fuel_unit_text(*context.fuel_unit)))
                        : json::Value(nullptr);
  out["fuelAtFirstSample"] = fuel_value(context.fuel_at_first_sample);
  return out;
}

}  // namespace varnell_core::storage::laps

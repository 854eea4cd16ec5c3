/*
 * Sets two sessions with declared setups side by side. compare_setups checks the ids, then
 * evaluates each session within one transaction: evaluate_setup_session loads the session and its
 * declaration, sorts its laps into eligible and excluded ones, and derives the pace figures. Only
 * then are the two contexts checked against each other, the figures subtracted and the setup
 * parameters paired. All differences are B minus A. The JSON form is built separately from the
 * finished report.
 */
#include "storage/setup_compare/setup_compare.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "json/optional.h"
#include "storage/db/session_rows.h"
#include "storage/setup_library/session_setup.h"
#include "storage/stints/session_stints.h"
#include "util/pace.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::storage::setup_compare {

namespace {

using setups::SetupParameter;
using stints::SetupComparisonSide;

// Measured in bytes on the id as given, before any trimming.
constexpr std::size_t kMaxSessionIdBytes = 1024;

// A track key of nothing but white space counts as no layout, the same as a missing one.
bool has_layout(const context::SessionContext& c) {
  return c.gameId && c.carKey && c.trackKey && !util::trim_white_space(*c.trackKey).empty();
}

bool comparable_id(std::string_view id) {
  return !util::trim_white_space(id).empty() && id.size() <= kMaxSessionIdBytes;
}

// Best from one time; mean, median and population standard deviation from three.
void summarise(SetupComparisonSide& side) {
  std::vector<double> times;
  times.reserve(side.laps.size());
  for (const db::LapRef& lap : side.laps) times.push_back(lap.timeMs);
  std::sort(times.begin(), times.end());
  // The figures of the sorted times, so the sums run in the same order as ever.
  const util::PaceFigures pace = util::pace_figures(times);
  side.bestLapMs = pace.best;
  const std::size_t n = times.size();
  // With one or two laps only the best is set; the other three stay empty.
  if (n < 3) return;
  side.averageMs = pace.average;
  // Picks by index, so it relies on the sort above. For 90000, 91000, 92000 and 94000, n / 2 is 2
  // and the median is (91000 + 92000) / 2 = 91500; for three times it is the one at index 1.
  side.medianMs = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  side.consistencyMs = pace.consistency;
}

// Sorts each lap into eligible or excluded. A lap with no usable time and no reason is neither, so
// totalLaps can exceed the eligible and excluded laps together: of 10 laps, 2 excluded and 1
// untimed leave 7 eligible.
void count_laps(SetupComparisonSide& side, const stints::SessionStints& stints,
                bool include_unknown_pit) {
  for (const stints::Stint& stint : stints.stints) {
    for (const stints::StintLap& lap : stint.laps) {
      ++side.totalLaps;
      const bool unknown = lap.inPit == stints::PitLaneStatus::Unknown;
      if (unknown) ++side.unknownPitLaps;
      // The reason already given by the stints wins, so a lap is counted under one reason only.
      // Such a lap still adds to unknownPitLaps when its pit status is unknown, which is why that
      // count can be higher than the unknownPit exclusions.
      std::optional<std::string> reason = lap.excluded;
      if (!reason && unknown && !include_unknown_pit) reason = std::string(kUnknownPitReason);
      if (reason) {
        ++side.exclusions[*reason];
      } else if (lap.timeMs && std::isfinite(*lap.timeMs) && *lap.timeMs > 0) {
        side.laps.push_back({lap.lapId, lap.number, *lap.timeMs});
      }
    }
  }
  side.eligibleLaps = static_cast<std::uint32_t>(side.laps.size());
  side.truncated = stints.truncated;
  side.traceLimited = stints.traceLimited;
}

// Negative when B's figure is the lower one; empty as soon as either side lacks the figure.
std::optional<double> difference(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a || !b) return std::nullopt;
  return *b - *a;
}

// Used only for matching: " Front Wing" and "front wing" meet under one key, while the entries
// keep their own spelling.
std::string pairing_key(std::string_view key) {
  return util::to_lower(util::trim_white_space(key));
}

json::Value optional_parameter_value(const std::optional<SetupParameter>& p) {
  return p ? setups::setup_parameter_value(*p) : json::Value(nullptr);
}

}  // namespace

db::DbResult<SetupComparisonSide> evaluate_setup_session(db::Connection& db,
                                                         std::string_view session_id,
                                                         bool include_unknown_pit) {
  VARNELL_ASSIGN_OR_RETURN(
      auto s, db::found_or_refused(db::load_session(db, session_id), "session not found"));
  if (s.source != db::kSourceLive || s.driver || s.excludedFromStats || !has_layout(s.context))
    return fail(db::DbError::refused(
        "comparison requires own live sessions with known game, car and layout, included in "
        "statistics"));
  VARNELL_ASSIGN_OR_RETURN(auto declared,
                           db::found_or_refused(setup_library::load_session_setup(db, session_id),
                                                "session has no declared setup"));
  // The fit was checked when the setup was declared, but the stored copy is tested again here
  // against the context the session has now.
  if (!setups::setup_matches_context(declared.setup, s.context))
    return fail(db::DbError::refused("declared setup no longer matches session context"));
  // Computed last, once the checks that need only the session and its declaration have passed.
  VARNELL_ASSIGN_OR_RETURN(auto stints, stints::compute_session_stints(db, session_id));

  SetupComparisonSide side;
  side.session = std::move(s);
  side.setup = std::move(declared.setup);
  // Must run before summarise, which takes its times from the laps collected here.
  count_laps(side, stints, include_unknown_pit);
  summarise(side);
  return side;
}

std::vector<SetupParameterDifference> diff_setup_parameters(std::span<const SetupParameter> a,
                                                            std::span<const SetupParameter> b) {
  // Keys are unique within one setup; std::map orders the lower-cased keys by byte.
  std::map<std::string, std::pair<const SetupParameter*, const SetupParameter*>> pairs;
  // The map holds pointers into both spans; the parameters are copied only when an entry is
  // written.
  for (const SetupParameter& p : a) pairs[pairing_key(p.key)].first = &p;
  for (const SetupParameter& p : b) pairs[pairing_key(p.key)].second = &p;
  std::vector<SetupParameterDifference> out;
  for (const auto& [lower, pair] : pairs) {
    const auto [pa, pb] = pair;
    SetupParameterDifference d;
    if (pa) d.a = *pa;
    if (pb) d.b = *pb;
    d.key = pb ? pb->key : pa->key;
    if (pa && pb) {
      // Units are compared exactly, without the trimming and lower-casing used for keys. Different
      // units give an entry without a delta even if the numbers are equal, since subtracting them
      // would mean nothing.
      if (pa->unit == pb->unit) {
        // Same unit and value means no difference, so the key is left out. A value of 5 on A and 7
        // on B gives a delta of 2.
        if (pa->value == pb->value) continue;
        d.delta = pb->value - pa->value;
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

db::DbResult<SetupCompareReport> compare_setups(db::Connection& db,
                                                const SetupCompareQuery& query) {
  // Settled before the transaction starts, so these refusals cost no database work.
  if (query.sessionA == query.sessionB || !comparable_id(query.sessionA) ||
      !comparable_id(query.sessionB))
    return fail(db::DbError::refused("choose two distinct saved sessions"));
  // Both sides from one snapshot.
  VARNELL_ASSIGN_OR_RETURN(auto transaction, db::Transaction::begin(db));
  VARNELL_ASSIGN_OR_RETURN(auto a,
                           evaluate_setup_session(db, query.sessionA, query.includeUnknownPit));
  VARNELL_ASSIGN_OR_RETURN(auto b,
                           evaluate_setup_session(db, query.sessionB, query.includeUnknownPit));
  const context::SessionContext& ca = a.session.context;
  const context::SessionContext& cb = b.session.context;
  // The compared keys are optionals, and two empty ones would compare equal; requiring a layout on
  // both sides keeps that from passing as a match.
  if (!has_layout(ca) || !has_layout(cb) || ca.gameId != cb.gameId || ca.carKey != cb.carKey ||
      ca.trackKey != cb.trackKey || ca.sessionType != cb.sessionType)
    return fail(
        db::DbError::refused("sessions must have the same game, car, layout and session type"));

  SetupCompareReport report;
  // The best lap exists from one lap on, but its delta is held back too: with 2 eligible laps on A
  // and 10 on B, each side shows its own best and all four deltas stay empty.
  if (a.eligibleLaps >= 3 && b.eligibleLaps >= 3) {
    report.delta.bestLapMs = difference(a.bestLapMs, b.bestLapMs);
    report.delta.averageMs = difference(a.averageMs, b.averageMs);
    report.delta.medianMs = difference(a.medianMs, b.medianMs);
    report.delta.consistencyMs = difference(a.consistencyMs, b.consistencyMs);
  }
  report.differences = diff_setup_parameters(a.setup.parameters, b.setup.parameters);
  VARNELL_TRY(transaction.commit());
  // The deltas, the parameter differences and the references ca and cb all read from a and b, so
  // both are moved only at the end.
  report.a = std::move(a);
  report.b = std::move(b);
  return report;
}

json::Value setup_compare_report_value(const SetupCompareReport& report) {
  json::Value out = json::Value::object();
  stints::setup_compare_side_value(out, "a", report.a);
  stints::setup_compare_side_value(out, "b", report.b);
  out["delta"] = json::Value{{"bestLapMs", json::optional_number(report.delta.bestLapMs)},
                             {"averageMs", json::optional_number(report.delta.averageMs)},
                             {"medianMs", json::optional_number(report.delta.medianMs)},
                             {"consistencyMs", json::optional_number(report.delta.consistencyMs)}};
  json::Value differences = json::Value::array();
  // Keeps the order of the lower-cased pairing keys. The printed keys have their original case, so
  // "abs" can come before "Wing" although a plain byte sort would put it after.
  for (const SetupParameterDifference& d : report.differences) {
    differences.push_back(json::Value{{"key", d.key},
                                      {"a", optional_parameter_value(d.a)},
                                      {"b", optional_parameter_value(d.b)},
                                      {"delta", json::optional_number(d.delta)}});
  }
  out["differences"] = std::move(differences);
  return out;
}

}  // namespace varnell_core::storage::setup_compare

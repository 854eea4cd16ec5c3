/*
 * Builds a lap comparison in stages that rely on one another. The query's shape is checked first,
 * then load_lap takes the picks in order: the first one sets the game, car and track that the
 * others must match, and one running count of trace values is carried from call to call. The
 * shared axis comes only after the last lap is loaded, because a time axis needs the longest of
 * them. Each lap is then resampled on that axis and the finished report is turned into a value
 * tree. Listing a session's laps is a separate path that reads summaries but no trace.
 */
#include "storage/multilap/multilap_compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "analysis/trace_blob.h"
#include "analysis/trace_channels.h"
#include "json/json.h"
#include "json/optional.h"
#include "storage/multilap/multilap_grid.h"
#include "util/words.h"

namespace varnell_core::storage::multilap {

namespace {

namespace records = session::records;

constexpr std::string_view kShapeError = "choose 2–4 distinct laps and 1–6 recorded channels";
// One text for several causes: a failed statement, no such row, a NULL column and a column over
// its length limit all end in this refusal.
constexpr std::string_view kMissingLap = "missing or oversized lap data";
constexpr std::string_view kBadTrace = "invalid or excessive trace data";

constexpr std::size_t kMinPicks = 2;
constexpr std::size_t kMaxPicks = 4;
constexpr std::size_t kMaxChannels = 6;
// Both id limits count bytes, not characters, so an id with non-ASCII letters reaches them sooner.
constexpr std::size_t kMaxSessionIdBytes = 1'024;
constexpr std::size_t kMaxLapIdBytes = 512;

// The LIMIT is one above kMaxListedLaps: a row 501 is not listed and only sets the truncated flag,
// so the two numbers must change together. The CASE answers NULL for a summary over the limit
// instead of handing its text over.
constexpr std::string_view kListSql =
    "SELECT lap_id,CASE WHEN length(data)<=?2 THEN data END FROM stored_laps"
    " WHERE session_id=?1 AND trace IS NOT NULL ORDER BY rowid LIMIT 501";
constexpr std::string_view kLapSql =
    "SELECT CASE WHEN length(data)<=?3 THEN data END,"
    " CASE WHEN length(trace)<=?4 THEN trace END FROM stored_laps WHERE session_id=?1 AND "
    "lap_id=?2";

bool is_blank(std::string_view text) { return util::trim_white_space(text).empty(); }

// An absent key and one of white space alone count the same: the session does not say which car or
// track it was.
bool has_text(const std::optional<std::string>& key) { return key && !is_blank(*key); }

bool query_is_well_formed(const MultiLapQuery& query) {
  if (query.laps.size() < kMinPicks || query.laps.size() > kMaxPicks) return false;
  if (query.channels.empty() || query.channels.size() > kMaxChannels) return false;
  // At most four picks and six channels: a pairwise look is the whole cost.
  for (std::size_t i = 0; i < query.laps.size(); ++i) {
    const LapSelection& pick = query.laps[i];
    if (is_blank(pick.sessionId) || is_blank(pick.lapId)) return false;
    if (pick.sessionId.size() > kMaxSessionIdBytes || pick.lapId.size() > kMaxLapIdBytes)
      return false;
    // Searches only the picks before this one; getting the end of that range back means no equal
    // pick came earlier. With picks A, B, A the third search runs over A, B, stops at index 0 and
    // the query is refused.
    if (std::find(query.laps.begin(), query.laps.begin() + static_cast<std::ptrdiff_t>(i), pick) !=
        query.laps.begin() + static_cast<std::ptrdiff_t>(i))
      return false;
  }
  const auto& known = analysis::TRACE_CHANNELS;
  // An id must be a known channel, not one that these laps recorded: a known channel missing from
  // a lap passes here and becomes a column of NaN in resample_lap.
  for (std::size_t i = 0; i < query.channels.size(); ++i) {
    const std::string& id = query.channels[i];
    if (std::find(known.begin(), known.end(), id) == known.end()) return false;
    if (std::find(query.channels.begin(), query.channels.begin() + static_cast<std::ptrdiff_t>(i),
                  id) != query.channels.begin() + static_cast<std::ptrdiff_t>(i))
      return false;
  }
  return true;
}

// What is kept of a pick between loading and resampling, since no lap can be resampled before the
// axis is known.
struct LoadedLap {
  db::StoredSession session;
  records::LapSummary summary;
  analysis::LapTrace trace;
};

// The summary text and the trace blob of one pick, both present and within their limits.
db::DbResult<std::pair<std::string, db::Blob>> read_lap_row(db::Connection& db,
                                                            const LapSelection& pick) {
  auto statement = db.prepare(kLapSql);
  if (!statement) return fail(db::DbError::refused(std::string(kMissingLap)));
  if (!statement->bind_all(pick.sessionId, pick.lapId, kMaxSummaryLength, kMaxTraceBytes))
    return fail(db::DbError::refused(std::string(kMissingLap)));
  auto row = statement->step();
  if (!row || !*row) return fail(db::DbError::refused(std::string(kMissingLap)));
  auto summary = statement->optional_text(0);
  auto trace = statement->optional_blob(1);
  // The outer test is for a failed read, the inner one for NULL, which the query also answers for
  // a value over its limit.
  if (!summary || !*summary || !trace || !*trace)
    return fail(db::DbError::refused(std::string(kMissingLap)));
  return std::pair{std::move(**summary), std::move(**trace)};
}

// The session's context is checked before the lap row is read, so a mismatched pick costs no trace
// decoding. `first` is null for the first pick; comparing the rest with that one alone is enough,
// as equality with it makes them equal to each other. `budget` is both read and raised, and must
// start at 0 for each comparison.
db::DbResult<LoadedLap> load_lap(db::Connection& db, const LapSelection& pick,
                                 const LoadedLap* first, Alignment alignment,
                                 std::uint64_t& budget) {
  VARNELL_ASSIGN_OR_RETURN(auto session, db::found_or_refused(db::load_session(db, pick.sessionId),
                                                              "session not found"));
  const context::SessionContext& context = session.context;
  if (!context.gameId || !has_text(context.carKey) || !has_text(context.trackKey))
    return fail(db::DbError::refused("lap context must identify game, car and track"));
  if (first) {
    const context::SessionContext& reference = first->session.context;
    if (context.gameId != reference.gameId || context.carKey != reference.carKey ||
        context.trackKey != reference.trackKey)
      return fail(db::DbError::refused("laps must have the same game, car and layout"));
  }
  VARNELL_ASSIGN_OR_RETURN(auto row, read_lap_row(db, pick));
  VARNELL_ASSIGN_OR_RETURN(
      auto summary,
      db::refuse_on_error(json::with_text_error(records::deserialize_lap_summary(row.first))));
  auto trace = analysis::decode_lap_trace(row.second);
  if (!trace) return fail(db::DbError::refused("unreadable lap trace"));

  // The limit holds for all picks together, so a later lap can be refused for what earlier ones
  // used up: 1,000 points with 72 channels add 73,000. The addition stops at the largest value,
  // because a wrapped sum could fall below the limit again.
  const std::uint64_t values = trace_value_count(*trace);
  budget = values > std::numeric_limits<std::uint64_t>::max() - budget
               ? std::numeric_limits<std::uint64_t>::max()
               : budget + values;
  if (budget > kMaxTraceValues || !trace_times_usable(*trace))
    return fail(db::DbError::refused(std::string(kBadTrace)));
  // Time alignment does without distance; such a lap is accepted and its lengthM stays empty.
  if (alignment == Alignment::Distance && !ordered_lap_distance(*trace))
    return fail(db::DbError::refused("distance alignment requires ordered lap distance"));
  return LoadedLap{std::move(session), std::move(summary), std::move(*trace)};
}

json::Value f32_array(const std::vector<float>& values) {
  json::Value out = json::Value::array();
  for (const float v : values) out.push_back(json::number(json::f32_value(v)));
  return out;
}

// Each float becomes the double of exactly the same value, so 0.1f is passed on as about
// 0.100000001490116, unlike in f32_array.
json::Value widened_array(const std::vector<float>& values) {
  json::Value out = json::Value::array();
  for (const float v : values) out.push_back(json::number(static_cast<double>(v)));
  return out;
}

}  // namespace

// One unreadable or oversized summary fails the whole list rather than being skipped.
db::DbResult<MultiLapList> list_multilap_laps(db::Connection& db, std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(kListSql));
  VARNELL_TRY(statement.bind_all(session_id, kMaxSummaryLength));
  MultiLapList list;
  for (;;) {
    VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row) break;
    // Tested before the extra row's columns are read, so an oversized summary in row 501 cannot
    // fail the list.
    if (list.laps.size() == kMaxListedLaps) {
      list.truncated = true;
      break;
    }
    VARNELL_ASSIGN_OR_RETURN(auto lap_id, statement.text(0));
    VARNELL_ASSIGN_OR_RETURN(auto text, statement.optional_text(1));
    if (!text) return fail(db::DbError::refused("lap summary is too large"));
    VARNELL_ASSIGN_OR_RETURN(
        auto summary,
        db::refuse_on_error(json::with_text_error(records::deserialize_lap_summary(*text))));
    // The row's id replaces the one inside the summary text, because load_lap finds a lap by the
    // lap_id column and a picker must send back an id that matches it.
    summary.lapId = std::move(lap_id);
    list.laps.push_back(std::move(summary));
  }
  return list;
}

json::Value multilap_list_value(const MultiLapList& list) {
  json::Value laps = json::Value::array();
  for (const auto& summary : list.laps) laps.push_back(records::lap_summary_value(summary));
  json::Value out = json::Value::object();
  out["laps"] = std::move(laps);
  out["truncated"] = list.truncated;
  return out;
}

json::Value multilap_channels_value() {
  json::Value out = json::Value::array();
  for (const std::string_view id : analysis::TRACE_CHANNELS) out.push_back(std::string(id));
  return out;
}

db::DbResult<MultiLapReport> compute_multilap_compare(db::Connection& db,
                                                      const MultiLapQuery& query) {
  if (!query_is_well_formed(query)) return fail(db::DbError::refused(std::string(kShapeError)));

  // One snapshot for every lap: a lap written or deleted meanwhile is seen whole or not at
  // all. Dropped uncommitted (rolled back) on any failure.
  VARNELL_ASSIGN_OR_RETURN(auto transaction, db::Transaction::begin(db));
  std::vector<LoadedLap> loaded;
  loaded.reserve(query.laps.size());
  std::uint64_t budget = 0;
  // The pointer to the first lap is used only during the call, before the next push_back.
  for (const LapSelection& pick : query.laps) {
    VARNELL_ASSIGN_OR_RETURN(
        auto lap,
        load_lap(db, pick, loaded.empty() ? nullptr : &loaded.front(), query.alignment, budget));
    loaded.push_back(std::move(lap));
  }

  // A distance axis runs from 0 to 1 and is scaled by each lap's own length later. A time axis
  // runs to the last time of the longest lap: for laps ending at 90,000 and 92,000 ms the 501
  // points lie 184 ms apart, and the shorter lap has no values from point 490 (90,160 ms) on. The
  // call to back() relies on load_lap having refused empty traces.
  double span = 1.0;
  if (query.alignment == Alignment::Time) {
    span = 0;
    for (const LoadedLap& lap : loaded)
      span = std::max(span, static_cast<double>(lap.trace.time.back()));
  }
  MultiLapReport report;
  report.alignment = query.alignment;
  report.axis = grid_axis(span);
  report.channels = query.channels;
  report.laps.reserve(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    LoadedLap& lap = loaded[i];
    // Has to come before the summary is moved into the report, as it still reads the lap time. The
    // trace itself is not passed on; only its resampled columns are.
    ResampledLap grid =
        resample_lap(lap.trace, lap.summary.timeMs, query.alignment, report.axis, query.channels);
    report.laps.push_back(MultiLapLap{query.laps[i], std::move(lap.session), std::move(lap.summary),
                                      grid.lengthM, grid.partial, std::move(grid.elapsedMs),
                                      std::move(grid.values)});
  }
  // Nothing was written, so this only ends the snapshot; if it fails, its error is answered in
  // place of the report.
  VARNELL_TRY(transaction.commit());
  return report;
}

json::Value multilap_report_value(const MultiLapReport& report) {
  json::Value laps = json::Value::array();
  for (const MultiLapLap& lap : report.laps) {
    json::Value selection = json::Value::object();
    selection["sessionId"] = lap.selection.sessionId;
    selection["lapId"] = lap.selection.lapId;
    json::Value values = json::Value::object();
    // Column c belongs to channel c, the order resample_lap keeps. The ids become object keys,
    // where a repeated channel would overwrite its first column; the query check rules that out.
    for (std::size_t c = 0; c < report.channels.size() && c < lap.values.size(); ++c)
      values[report.channels[c]] = f32_array(lap.values[c]);
    json::Value v = json::Value::object();
    v["selection"] = std::move(selection);
    v["session"] = db::session_metadata_value(lap.session);
    v["summary"] = records::lap_summary_value(lap.summary);
    v["lengthM"] = json::optional_number(lap.lengthM);
    v["partial"] = lap.partial;
    v["elapsedMs"] = widened_array(lap.elapsedMs);
    v["values"] = std::move(values);
    laps.push_back(std::move(v));
  }
  json::Value axis = json::Value::array();
  for (const double x : report.axis) axis.push_back(json::number(x));
  json::Value channels = json::Value::array();
  for (const auto& id : report.channels) channels.push_back(id);
  json::Value out = json::Value::object();
  out["alignment"] = std::string(alignment_text(report.alignment));
  out["axis"] = std::move(axis);
  out["channels"] = std::move(channels);
  out["laps"] = std::move(laps);
  return out;
}

}  // namespace varnell_core::storage::multilap

/*
 * Finds the live sessions of one game that could take part in a setup comparison. One query does
 * the coarse filtering in SQL; read_candidate then parses each row's context and declared setup
 * and drops the row when the two no longer fit each other. The loop ends at a fixed number of
 * examined rows and records whether more were waiting. Turning the result into JSON is a separate
 * step that needs no database.
 */
#include "storage/setup_compare/comparison_sessions.h"

#include <optional>
#include <string_view>
#include <utility>

#include "json/json.h"
#include "storage/db/row_reader.h"
#include "storage/setups/setup_records.h"

namespace varnell_core::storage::setup_compare {

namespace {

// The limit is one above kMaxCandidateRows, so a surplus row can show that the list was cut; the
// two numbers must change together. read_candidate addresses the columns by position, so their
// order matters as well.
constexpr std::string_view kCandidatesSql =
    "SELECT s.id,s.title,s.started_ms,s.car_name,s.track_name,s.context,j.data\n"
    "            FROM sessions s JOIN session_setups j ON j.session_id=s.id\n"
    "            WHERE s.source='live' AND s.driver IS NULL AND s.excluded_from_stats=0\n"
    "            AND json_extract(s.context,'$.gameId')=?1\n"
    "            AND json_extract(s.context,'$.carKey') IS NOT NULL AND "
    "json_extract(s.context,'$.trackKey') IS NOT NULL\n"
    "            AND trim(json_extract(s.context,'$.trackKey'))!=''\n"
    "            ORDER BY s.started_ms DESC,s.id DESC LIMIT 501";

// The row's candidate, none when its declaration no longer fits.
db::DbResult<std::optional<SetupComparisonCandidate>> read_candidate(const db::Statement& row) {
  VARNELL_ASSIGN_OR_RETURN(auto context_text, row.text(5));
  VARNELL_ASSIGN_OR_RETURN(auto context, db::refuse_on_error(json::with_text_error(
                                             context::deserialize_session_context(context_text))));
  VARNELL_ASSIGN_OR_RETURN(auto setup_text, row.text(6));
  VARNELL_ASSIGN_OR_RETURN(auto declared,
                           db::refuse_on_error(setups::parse_session_setup(setup_text)));
  // An empty optional in a successful result makes the caller skip this row and go on, while a
  // failed read above ends the whole list.
  if (!setups::setup_matches_context(declared.setup, context))
    return std::optional<SetupComparisonCandidate>();

  SetupComparisonCandidate c;
  // The members are passed in the order of the first five selected columns.
  VARNELL_TRY(db::read_columns(row, 0, c.sessionId, c.title, c.startedMs, c.carName, c.trackName));
  c.context = std::move(context);
  c.setupName = std::move(declared.setup.name);
  return std::optional(std::move(c));
}

}  // namespace

db::DbResult<SetupComparisonCandidates> list_setup_comparison_sessions(db::Connection& db,
                                                                       model::GameId game) {
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(kCandidatesSql));
  VARNELL_TRY(statement.bind(1, model::game_id_str(game)));
  SetupComparisonCandidates out;
  // Counts rows read, not candidates kept. With 501 qualifying rows, passes 0 to 499 are parsed
  // and pass 500 only sets truncated; with exactly 500, that pass finds no row and truncated stays
  // false.
  for (std::size_t examined = 0;; ++examined) {
    VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
    if (!row) break;
    if (examined == kMaxCandidateRows) {
      out.truncated = true;
      break;
    }
    VARNELL_ASSIGN_OR_RETURN(auto candidate, read_candidate(statement));
    if (candidate) out.sessions.push_back(std::move(*candidate));
  }
  return out;
}

json::Value setup_comparison_sessions_value(const SetupComparisonCandidates& candidates) {
  json::Value sessions = json::Value::array();
  for (const SetupComparisonCandidate& c : candidates.sessions) {
    // The context's members sit at the top level of the session's object, beside the ones added
    // below, not under a key of their own.
    json::Value v = context::session_context_value(c.context);
    v["sessionId"] = c.sessionId;
    v["title"] = c.title;
    v["startedMs"] = c.startedMs;
    v["carName"] = c.carName;
    v["trackName"] = c.trackName;
    v["setupName"] = c.setupName;
    sessions.push_back(std::move(v));
  }
  return json::Value{{"sessions", std::move(sessions)}, {"truncated", candidates.truncated}};
}

}  // namespace varnell_core::storage::setup_compare

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "context/session_context.h"
#include "json/json_fwd.h"
#include "model/game_id.h"
#include "storage/db/sqlite.h"

// The sessions of one game that can take part in a setup comparison: own live sessions
// counted in statistics, with a car, a non-blank track and a declared setup that still
// fits them. Read-only, one statement on the caller's connection.
namespace varnell_core::storage::setup_compare {

// Rows examined at most; a declaration that no longer fits counts too.
inline constexpr std::size_t kMaxCandidateRows = 500;

// Members keep their JSON keys.
struct SetupComparisonCandidate {
  std::string sessionId;
  std::string title;
  std::int64_t startedMs = 0;  // Unix ms
  std::string carName;
  std::string trackName;
  context::SessionContext context;
  std::string setupName;  // the name in the session's declared copy
};

struct SetupComparisonCandidates {
  std::vector<SetupComparisonCandidate> sessions;  // newest first, equal starts by id descending
  bool truncated = false;                          // more than 500 rows qualified
};

// A row's context or declaration that does not read fails the whole list with its reader's
// text; a database error with its text.
db::DbResult<SetupComparisonCandidates> list_setup_comparison_sessions(db::Connection& db,
                                                                       model::GameId game);

// {"sessions":[...],"truncated":...}; each session the candidate's own members, the
// context's eight members and `setupName`, keys in byte order.
json::Value setup_comparison_sessions_value(const SetupComparisonCandidates& candidates);

}  // namespace varnell_core::storage::setup_compare

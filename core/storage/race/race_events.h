#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "session/records/race_records.h"
#include "storage/db/sqlite.h"

// Race events and observations per session: every SessionEvent one row of `session_events`
// (stored once per event id), and only the newest RaceObservation of a session in
// `session_observations`. Both go with the session's row. Errors are database errors: the
// database's own message, or the JSON reader's with its position as a refusal.
namespace varnell_core::storage::race {

// Stores one tracker update of a session whose row exists, in one IMMEDIATE transaction:
// all of it or, on any failure, nothing. An event id already stored for the session keeps
// its row. The observation is stored cleaned (the tracker's standings rules, `position`
// only from 1 to 1000, `isFinal` false, `provenance` "normalizedTelemetry") and replaces the
// stored one only when it is newer, or equally new in the update that carries the session's
// first "sessionEnded". Failures the session writer treats as permanent contain
// "constraint failed" (no session row, for one) or are "race event id is empty". Runs on the
// session writer's connection.
db::DbStatus record_race_events(db::Connection& db, std::string_view session_id,
                                const session::records::RaceUpdate& update);

struct RaceHistory {
  std::vector<session::records::SessionEvent> events;  // the newest, oldest first
  std::uint64_t total_events = 0;                      // all stored, whatever the limit
  std::optional<session::records::RaceObservation> observation;
};

inline constexpr std::uint32_t kMaxRaceHistoryEvents = 500;

// The session's event count, its newest `limit` events (0 reads as 1, above 500 as 500; by
// time, equal times by storage order) oldest first, and its observation, read in one
// deferred transaction. One unreadable stored text fails the whole read.
db::DbResult<RaceHistory> read_race_history(db::Connection& db, std::string_view session_id,
                                            std::uint32_t limit);

}  // namespace varnell_core::storage::race

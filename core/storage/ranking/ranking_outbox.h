#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/records/lap_summary.h"
#include "storage/db/sqlite.h"
#include "storage/ranking/lap_ranking_record.h"

// The lap-ranking outbox (`lap_rank_outbox`): laps waiting for the web interface to submit
// them to the online ranking, one row per (driver, generation, session, lap). Lap storage
// feeds it inside its own transaction; the ranking requests read and acknowledge it on
// their own connections.
namespace varnell_core::storage::ranking {

inline constexpr std::int64_t kMaxOutboxRowsPerDriver = 1'000;

// Queues a stored lap once per consent that accepts it (enabled, not pending revocation,
// generation above 0, enabled since no later than `completed_ms`), keeping the better time
// of a lap queued before and cutting the driver's rows back to the 1,000 newest. A lap that
// is not eligible (not a live session; not clean: invalid, estimated, an invalid reason,
// rewinds, drift, a time not finite or not above 0; a context not from telemetry or without
// game, track, car or session type; an empty or unknown track or car name; a completion
// time below 1) is withdrawn from every driver's outbox. `summary.lapId` is the resolved
// lap id. Runs inside the caller's write transaction.
db::DbStatus feed_ranking_outbox(db::Connection& db, std::string_view session_id,
                                 const session::records::LapSummary& summary,
                                 std::int64_t completed_ms);

// Withdraws the lap from every driver and generation.
db::DbStatus remove_lap_outbox(db::Connection& db, std::string_view session_id,
                               std::string_view lap_id);

// The driver's records of that generation while its consent row has that generation, is
// enabled and not pending revocation: oldest lap first (completion time, then session id,
// then lap id), at most `limit`. A payload that does not read fails the whole read with the
// conversion error of column 0.
db::DbResult<std::vector<LapRankingRecord>> read_ranking_outbox(db::Connection& db,
                                                                std::int64_t driver_id,
                                                                std::int64_t generation,
                                                                std::int64_t limit);

// Removes one row; a row that is not there is no error.
db::DbStatus ack_ranking_record(db::Connection& db, std::int64_t driver_id, std::int64_t generation,
                                std::string_view source_session_id, std::string_view lap_id);

// One accepted lap: (source session id, lap id).
using OutboxKey = std::pair<std::string, std::string>;
// Removes every listed row in one transaction (the first failure keeps them all); an empty
// list touches nothing.
db::DbStatus ack_ranking_records(db::Connection& db, std::int64_t driver_id,
                                 std::int64_t generation, std::span<const OutboxKey> keys);

}  // namespace varnell_core::storage::ranking

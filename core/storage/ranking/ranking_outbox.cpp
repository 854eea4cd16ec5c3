/*
 * Decides for a stored lap whether it may wait for submission, and keeps the outbox table in step
 * with that decision. The feed reads the session row, builds a record from the session facts and
 * the lap summary, and deletes the lap's rows when no record comes out. Otherwise it writes the
 * same record once per accepting consent, with only the generation changed. Reading checks the
 * consent again, so rows left behind by a changed consent are not handed out. Rows leave the table
 * through an acknowledgement, a withdrawal or the cap per driver.
 */
#include "storage/ranking/ranking_outbox.h"

#include <cmath>
#include <optional>
#include <tuple>

#include "context/session_context.h"
#include "model/game_id.h"
#include "storage/db/row_reader.h"
#include "util/words.h"

namespace varnell_core::storage::ranking {
namespace {

using db::DbResult;
using db::DbStatus;
using session::records::LapSummary;

constexpr std::string_view kSessionSource = "live";
constexpr std::string_view kTelemetryOrigin = "telemetry";

struct SessionFacts {
  std::string source;
  std::string context;
  std::string car_name;
  std::string track_name;
};

// An empty optional means that no session has this id, which the feed treats like a lap that is
// not eligible. A failed query comes back as an error instead, so a database fault does not
// withdraw a queued lap.
DbResult<std::optional<SessionFacts>> read_session_facts(db::Connection& db,
                                                         std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare("SELECT source,context,car_name,track_name FROM sessions WHERE id=?1"));
  VARNELL_TRY(stmt.bind(1, session_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return std::optional<SessionFacts>{};
  SessionFacts facts;
  VARNELL_ASSIGN_OR_RETURN(facts.source, stmt.text(0));
  // A NULL or unreadable context counts as the empty context below.
  auto context = stmt.optional_text(1);
  // The outer optional is the outcome of the read and the inner one is the nullable column.
  // Neither ends the function here, whereas the reads of the car and track names below return
  // their errors.
  if (context && *context) facts.context = std::move(**context);
  VARNELL_ASSIGN_OR_RETURN(auto car, stmt.text(2));
  facts.car_name = std::move(car);
  VARNELL_ASSIGN_OR_RETURN(auto track, stmt.text(3));
  facts.track_name = std::move(track);
  return std::optional<SessionFacts>{std::move(facts)};
}

// Stricter than the test for saved reference laps, which does not look at rewinds or drift. The
// finite test is needed beside the comparison because positive infinity would pass "above 0"
// alone.
bool clean_lap(const LapSummary& lap) {
  return lap.valid && !lap.estimated && !lap.invalidReason && lap.rewinds == 0 && !lap.drift &&
         std::isfinite(lap.timeMs) && lap.timeMs > 0;
}

// The record of an eligible lap without its consent generation; none when not eligible.
std::optional<LapRankingRecord> eligible_record(const SessionFacts& session,
                                                std::string_view session_id, const LapSummary& lap,
                                                std::int64_t completed_ms) {
  if (session.source != kSessionSource || !clean_lap(lap)) return std::nullopt;
  // A context that does not parse is replaced by a default one, so it goes through the checks
  // below and raises no database error.
  auto parsed = context::deserialize_session_context(session.context);
  const context::SessionContext context = parsed ? *parsed : context::SessionContext{};
  if (context.contextOrigin != kTelemetryOrigin || !context.gameId || !context.trackKey ||
      !context.carKey || context.sessionType == context::SessionType::Unknown)
    return std::nullopt;
  // The names are trimmed before the comparison, so " Unknown Track " is refused as well. The
  // comparison itself is exact in case. The trimmed views point into the session facts and are
  // copied into the record further down.
  const std::string_view track = util::trim_white_space(session.track_name);
  const std::string_view car = util::trim_white_space(session.car_name);
  if (track.empty() || track == "Unknown Track" || car.empty() || car == "Unknown Car")
    return std::nullopt;
  if (completed_ms < 1) return std::nullopt;
  LapRankingRecord record;
  record.sourceSessionId = std::string(session_id);
  record.lapId = lap.lapId;
  record.completedMs = completed_ms;
  record.timeMs = lap.timeMs;
  record.gameId = std::string(model::game_id_str(*context.gameId));
  record.trackKey = *context.trackKey;
  record.trackName = std::string(track);
  record.carKey = *context.carKey;
  record.carName = std::string(car);
  record.vehicleClassKey = context.vehicleClassKey;
  record.vehicleClassName = context.vehicleClassName;
  record.sessionType = std::string(context::session_type_text(context.sessionType));
  return record;
}

// Gives one (driver, generation) pair per consent, so one lap may be queued for several drivers.
// The time limit is inclusive: a lap completed at 5000 is accepted by a consent enabled since 5000
// but not by one enabled since 5001.
DbResult<std::vector<std::pair<std::int64_t, std::int64_t>>> accepting_consents(
    db::Connection& db, std::int64_t completed_ms) {
  return db::collect_rows(
      db,
      "SELECT driver_id,generation FROM lap_ranking_consents WHERE enabled=1 AND "
      "revocation_pending=0 AND generation>0 AND enabled_since_ms<=?1",
      std::tuple{completed_ms},
      [](const db::Statement& row) -> DbResult<std::pair<std::int64_t, std::int64_t>> {
        VARNELL_ASSIGN_OR_RETURN(auto driver, row.integer(0));
        VARNELL_ASSIGN_OR_RETURN(auto generation, row.integer(1));
        return std::pair{driver, generation};
      });
}

}  // namespace

DbStatus feed_ranking_outbox(db::Connection& db, std::string_view session_id,
                             const LapSummary& summary, std::int64_t completed_ms) {
  VARNELL_ASSIGN_OR_RETURN(auto session, read_session_facts(db, session_id));
  std::optional<LapRankingRecord> record;
  if (session) record = eligible_record(*session, session_id, summary, completed_ms);
  // A lap stored again may have lost its eligibility since it was queued, for example by becoming
  // invalid, so its earlier rows must go. A session that is not found ends here too.
  if (!record) return remove_lap_outbox(db, session_id, summary.lapId);

  VARNELL_ASSIGN_OR_RETURN(auto consents, accepting_consents(db, completed_ms));
  for (const auto& [driver, generation] : consents) {
    // Must be set before the record is serialized below, since the payload carries the generation
    // of the consent it is queued under.
    record->consentGeneration = generation;
    // The conflict clause needs a unique key over exactly these four columns. A queued row is
    // replaced only by a strictly lower time: with 91000 queued, 90500 takes over both payload and
    // completion time, while 91000 or 92000 leaves the row as it was.
    if (auto s =
            db.execute("INSERT INTO lap_rank_outbox(driver_id,generation,source_session_id,lap_id,"
                       "created_ms,payload) VALUES(?1,?2,?3,?4,?5,?6) "
                       "ON CONFLICT(driver_id,generation,source_session_id,lap_id) DO UPDATE SET "
                       "created_ms=excluded.created_ms,payload=excluded.payload "
                       "WHERE json_extract(excluded.payload,'$.timeMs') < "
                       "json_extract(lap_rank_outbox.payload,'$.timeMs')",
                       driver, generation, session_id, summary.lapId, completed_ms,
                       serialize_lap_ranking_record(*record));
        !s)
      return s;
    // SQLite accepts OFFSET only after LIMIT, and -1 means no limit. With 1,003 rows the inner
    // query skips the 1,000 newest and the remaining 3 are deleted. Rows of different generations
    // count together, and age is the completion time, so an old lap fed into a full outbox can be
    // removed again at once.
    if (auto s = db.execute(
            "DELETE FROM lap_rank_outbox WHERE driver_id=?1 AND rowid IN "
            "(SELECT rowid FROM lap_rank_outbox WHERE driver_id=?1 ORDER BY created_ms DESC "
            "LIMIT -1 OFFSET ?2)",
            driver, kMaxOutboxRowsPerDriver);
        !s)
      return s;
  }
  return db::db_ok();
}

DbStatus remove_lap_outbox(db::Connection& db, std::string_view session_id,
                           std::string_view lap_id) {
  return db.execute("DELETE FROM lap_rank_outbox WHERE source_session_id=?1 AND lap_id=?2",
                    session_id, lap_id);
}

DbResult<std::vector<LapRankingRecord>> read_ranking_outbox(db::Connection& db,
                                                            std::int64_t driver_id,
                                                            std::int64_t generation,
                                                            std::int64_t limit) {
  // A caller with an outdated generation gets an empty list, not an error. The two ids in the
  // order settle equal completion times, so a repeated read of unchanged rows gives the same
  // sequence.
  return db::collect_rows(
      db,
      "SELECT o.payload FROM lap_rank_outbox o WHERE o.driver_id=?1 AND o.generation=?2 AND "
      "EXISTS(SELECT 1 FROM lap_ranking_consents c WHERE c.driver_id=o.driver_id AND "
      "c.generation=o.generation AND c.enabled=1 AND c.revocation_pending=0) "
      "ORDER BY o.created_ms,o.source_session_id,o.lap_id LIMIT ?3",
      std::tuple{driver_id, generation, limit}, next_ranking_outbox_row);
}

DbStatus ack_ranking_record(db::Connection& db, std::int64_t driver_id, std::int64_t generation,
                            std::string_view source_session_id, std::string_view lap_id) {
  // The generation is part of the condition, so a late acknowledgement for an older generation
  // cannot remove the same lap queued under a newer one.
  return db.execute(
      "DELETE FROM lap_rank_outbox WHERE driver_id=?1 AND generation=?2 AND "
      "source_session_id=?3 AND lap_id=?4",
      driver_id, generation, source_session_id, lap_id);
}

DbStatus ack_ranking_records(db::Connection& db, std::int64_t driver_id, std::int64_t generation,
                             std::span<const OutboxKey> keys) {
  // Returns before the transaction starts, so an empty list does not take the write lock.
  if (keys.empty()) return db::db_ok();
  VARNELL_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin_immediate(db));
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare("DELETE FROM lap_rank_outbox WHERE driver_id=?1 AND generation=?2 AND "
                            "source_session_id=?3 AND lap_id=?4"));
  for (const auto& [session_id, lap_id] : keys) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // comes before the binding on each pass.
    stmt.reset();
    if (auto s = stmt.bind_all(driver_id, generation, session_id, lap_id); !s) return s;
    if (auto s = stmt.run(); !s) return s;
  }
  return tx.commit();
}

}  // namespace varnell_core::storage::ranking

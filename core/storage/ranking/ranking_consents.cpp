/*
 * Keeps each driver's consent to lap ranking, together with the outbox of laps queued under it. A
 * consent carries a generation, and queued laps of other generations are deleted whenever a new
 * state is written or reconciled. Both of those paths also disable the other drivers, in the same
 * transaction, so that consent and queue change together. A pending revocation is a separate mark
 * that the bulk disabling leaves alone and finish_consent_revocation clears.
 */
#include "storage/ranking/ranking_consents.h"

#include "util/clock.h"

namespace varnell_core::storage::ranking {
namespace {

using db::DbError;
using db::DbResult;
using db::DbStatus;

// Rows with a pending revocation are spared and keep their state until that revocation is settled.
constexpr std::string_view kDisableOthers =
    "UPDATE lap_ranking_consents SET enabled=0 WHERE driver_id<>?1 AND revocation_pending=0";
// Keeps what is queued under the current generation, so writing an unchanged consent again loses
// no laps.
constexpr std::string_view kClearOtherGenerations =
    "DELETE FROM lap_rank_outbox WHERE driver_id=?1 AND generation<>?2";
constexpr std::string_view kClearAll = "DELETE FROM lap_rank_outbox WHERE driver_id=?1";

// The other drivers disabled and the driver's outbox cleared for its new state.
DbStatus settle_other_rows(db::Connection& db, std::int64_t driver_id, std::int64_t generation,
                           bool enabled) {
  if (auto s = db.execute(kDisableOthers, driver_id); !s) return s;
  return enabled ? db.execute(kClearOtherGenerations, driver_id, generation)
                 : db.execute(kClearAll, driver_id);
}

}  // namespace

// Writes the state unconditionally, whatever the row held before; reconcile_ranking_consent is the
// variant that checks first.
DbStatus write_ranking_consent(db::Connection& db, std::int64_t driver_id, std::int64_t generation,
                               bool enabled, bool revocation_pending) {
  // Generation 0 is accepted only for a disabled consent; an enabled one needs at least 1.
  if (driver_id < 1 || generation < 0 || (enabled && generation == 0))
    return fail(DbError::invalid_query());
  VARNELL_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin_immediate(db));
  if (auto s = db.execute(kDisableOthers, driver_id); !s) return s;
  const std::int64_t now = util::now_unix_ms();
  // enabled_since_ms restarts only when a consent becomes enabled or changes generation while
  // enabled. Writing enabled generation 3 over enabled generation 3 keeps the old time, and
  // generation 4 takes the current one. Disabling an existing row keeps its time, while a new
  // disabled row starts with NULL.
  if (auto s = db.execute(
          "INSERT INTO lap_ranking_consents(driver_id,generation,enabled,revocation_pending,"
          "enabled_since_ms) VALUES(?1,?2,?3,?4,CASE WHEN ?3=1 THEN ?5 ELSE NULL END) "
          "ON CONFLICT(driver_id) DO UPDATE SET generation=excluded.generation,"
          "enabled=excluded.enabled,revocation_pending=excluded.revocation_pending,"
          "enabled_since_ms=CASE WHEN excluded.enabled=1 AND "
          "(lap_ranking_consents.enabled=0 OR lap_ranking_consents.generation<>"
          "excluded.generation) THEN excluded.enabled_since_ms ELSE "
          "lap_ranking_consents.enabled_since_ms END",
          driver_id, generation, std::int64_t{enabled}, std::int64_t{revocation_pending}, now);
      !s)
    return s;
  if (auto s = enabled ? db.execute(kClearOtherGenerations, driver_id, generation)
                       : db.execute(kClearAll, driver_id);
      !s)
    return s;
  return tx.commit();
}

// Compare-and-set: the new state is applied only if generation, enabled and pending mark all still
// equal the expected values. False means that the row is absent or was changed in the meantime,
// and then nothing is altered.
DbResult<bool> reconcile_ranking_consent(db::Connection& db, std::int64_t driver_id,
                                         std::int64_t expected_generation, bool expected_enabled,
                                         bool expected_revocation_pending, std::int64_t generation,
                                         bool enabled) {
  if (driver_id < 1 || expected_generation < 0 || generation < 0 || (enabled && generation == 0))
    return fail(DbError::invalid_query());
  VARNELL_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin_immediate(db));
  // The comparisons inside SET see the row as it was before the update, so `enabled=0` and
  // `generation<>?5` test the old state although both columns are assigned here.
  VARNELL_TRY(
      db.execute("UPDATE lap_ranking_consents SET generation=?5,enabled=?6,revocation_pending=0,"
                 "enabled_since_ms=CASE WHEN ?6=1 AND (enabled=0 OR generation<>?5) THEN ?7 "
                 "ELSE enabled_since_ms END "
                 "WHERE driver_id=?1 AND generation=?2 AND enabled=?3 AND revocation_pending=?4",
                 driver_id, expected_generation, std::int64_t{expected_enabled},
                 std::int64_t{expected_revocation_pending}, generation, std::int64_t{enabled},
                 util::now_unix_ms()));
  // Has to be read right after the update, because the statements in settle_other_rows replace the
  // change count. Matched rows count even if their values stay the same, so reconciling to an
  // identical state reports true.
  const bool applied = db.changes() > 0;
  if (applied) {
    VARNELL_TRY(settle_other_rows(db, driver_id, generation, enabled));
  }
  VARNELL_TRY(tx.commit());
  return applied;
}

DbResult<bool> consent_revocation_pending(db::Connection& db, std::int64_t driver_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt,
      db.prepare("SELECT EXISTS(SELECT 1 FROM lap_ranking_consents WHERE driver_id=?1 AND "
                 "revocation_pending=1)"));
  VARNELL_TRY(stmt.bind(1, driver_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  // SELECT EXISTS yields one row even when nothing matches, so a missing row is an error here and
  // not a "no".
  if (!row) return fail(DbError::no_rows());
  return stmt.flag(0);
}

DbResult<std::optional<std::int64_t>> consent_revocation_generation(db::Connection& db,
                                                                    std::int64_t driver_id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare("SELECT generation FROM lap_ranking_consents "
                                                 "WHERE driver_id=?1 AND revocation_pending=1"));
  VARNELL_TRY(stmt.bind(1, driver_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  // Unlike the EXISTS query above, no row is an ordinary answer here: the driver has no revocation
  // pending.
  if (!row) return std::optional<std::int64_t>{};
  VARNELL_ASSIGN_OR_RETURN(auto generation, stmt.integer(0));
  return std::optional<std::int64_t>{generation};
}

// Ends disabled whatever the row held before. Without a pending revocation no row matches and the
// call changes nothing, so repeating it does no harm to a consent given since.
DbStatus finish_consent_revocation(db::Connection& db, std::int64_t driver_id,
                                   std::int64_t generation) {
  return db.execute(
      "UPDATE lap_ranking_consents SET generation=?2,enabled=0,revocation_pending=0 "
      "WHERE driver_id=?1 AND revocation_pending=1",
      driver_id, generation);
}

// Generations, enabled_since_ms and the outbox stay as they are. Enabling a driver again later
// restarts enabled_since_ms even under the same generation, since the row then reads as disabled.
DbStatus pause_all_ranking(db::Connection& db) {
  return db.execute("UPDATE lap_ranking_consents SET enabled=0 WHERE revocation_pending=0");
}

}  // namespace varnell_core::storage::ranking

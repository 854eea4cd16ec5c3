/*
 * Writes a shared session and its laps over whatever an earlier import of the same origin left.
 * Inside one transaction it finds or makes the session id, loads the laps already held, upserts
 * the session row, then settles an id for each incoming lap and upserts it, and last removes held
 * laps that no incoming lap resolved to. The order matters: the held laps are read before any
 * write, and the set of reserved ids is filled before the first id is chosen.
 */
#include "storage/import/import_shared_session.h"

#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "storage/db/row_reader.h"
#include "util/uuid.h"

namespace varnell_core::storage::import {
namespace {

using session::records::LapSummary;

// A lap the target session already holds: its row id and the stored summary.
struct HeldLap {
  // The row's key. The summary's own lapId comes from the JSON in `data` and may be empty or
  // different, so the import reserves both.
  std::string lap_id;
  LapSummary summary;
  // Set when an incoming lap without an id takes this row, so that a second one with the same
  // number and time cannot take it too.
  bool matched = false;
};

db::DbResult<HeldLap> next_held_lap(const db::Statement& row) {
  auto id = row.text(0);
  if (!id) return fail(std::move(id).error());
  auto summary = db::json_record(row, 1, session::records::deserialize_lap_summary);
  if (!summary) return fail(std::move(summary).error());
  return HeldLap{std::move(id).value(), std::move(summary).value()};
}

// The imported session of that origin, or none.
db::DbResult<std::optional<std::string>> imported_session_of(db::Connection& db,
                                                             std::string_view origin) {
  // The source condition keeps a session that was not imported from being overwritten, even if its
  // origin text is the same.
  auto stmt = db.prepare("SELECT id FROM sessions WHERE origin=?1 AND source='imported'");
  if (!stmt) return fail(std::move(stmt).error());
  if (auto b = stmt->bind(1, origin); !b) return fail(std::move(b).error());
  auto row = stmt->step();
  if (!row) return fail(std::move(row).error());
  if (!*row) return std::optional<std::string>();
  auto id = stmt->text(0);
  if (!id) return fail(std::move(id).error());
  return std::optional<std::string>(std::move(id).value());
}

// The id of the lap at `position` without an id of its own: a held lap of the same number
// and exact time, else "import:<position>" with a counter while the text is reserved.
std::string chosen_lap_id(const LapSummary& summary, std::size_t position,
                          std::vector<HeldLap>& held, const std::set<std::string>& reserved) {
  // Times are compared exactly, without a tolerance: a lap whose time changed at all counts as a
  // new one.
  for (HeldLap& lap : held) {
    if (lap.matched || lap.summary.number != summary.number || lap.summary.timeMs != summary.timeMs)
      continue;
    lap.matched = true;
    return lap.lap_id;
  }
  const std::string base = "import:" + std::to_string(position);
  std::string id = base;
  // Example: an earlier import left "import:2" at 90000 ms and the lap now at position 2 has 91000
  // ms. Nothing matches and "import:2" is reserved, so the lap becomes "import:2:1", and the old
  // row is deleted at the end.
  for (std::size_t n = 1; reserved.contains(id); ++n) id = base + ":" + std::to_string(n);
  return id;
}

db::DbStatus upsert_session_row(db::Connection& db, std::string_view id, const db::StoredSession& s,
                                std::string_view driver, std::string_view origin) {
  // `?3`, the end time, also fills last_activity_ms. On conflict, `sessions.context` is the
  // context already in the row, since this import's own is captured only after the laps; a context
  // set by hand earlier therefore protects the names.
  return db.execute(
      "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,category,track_name,"
      "source,driver,origin,status,last_activity_ms) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,'imported',?8,?9,'closed',?3) "
      "ON CONFLICT(id) DO UPDATE SET started_ms=excluded.started_ms,"
      "ended_ms=excluded.ended_ms,car_code=excluded.car_code,"
      "car_name=CASE WHEN json_extract(sessions.context,'$.contextOrigin')='manual' "
      "THEN sessions.car_name ELSE excluded.car_name END,category=excluded.category,"
      "track_name=CASE WHEN json_extract(sessions.context,'$.contextOrigin')='manual' "
      "THEN sessions.track_name ELSE excluded.track_name END",
      id, s.started_ms, s.ended_ms, s.car_code, s.car_name, s.category, s.track_name, driver,
      origin);
}

db::DbStatus upsert_lap_row(db::Connection& db, std::string_view session_id,
                            const LapSummary& summary, const ImportedLap& lap) {
  // Trace and analysis are set together, so a row never gets one from this lap without the other.
  // The spans and views point into `lap`, which outlives the statement.
  std::optional<std::span<const std::uint8_t>> trace;
  std::optional<std::string_view> analysis;
  if (lap.detail) {
    trace = std::span<const std::uint8_t>(lap.detail->trace);
    analysis = lap.detail->analysis;
  }
  std::optional<std::span<const std::uint8_t>> samples;
  if (lap.samples) samples = std::span<const std::uint8_t>(*lap.samples);
  return db.execute(
      "INSERT INTO stored_laps(session_id,lap_id,lap,data,time_ms,valid,samples,trace,analysis) "
      "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9) ON CONFLICT(session_id,lap_id) DO UPDATE SET "
      "lap=excluded.lap,data=excluded.data,time_ms=excluded.time_ms,valid=excluded.valid,"
      "samples=excluded.samples,trace=excluded.trace,analysis=excluded.analysis",
      session_id, summary.lapId, summary.number, session::records::serialize_lap_summary(summary),
      summary.timeMs, std::int64_t{summary.valid}, samples, trace, analysis);
}

}  // namespace

db::DbResult<std::string> import_shared_session(db::Connection& db,
                                                const db::StoredSession& session,
                                                std::string_view driver, std::string_view origin,
                                                std::span<const ImportedLap> laps) {
  // IMMEDIATE before the origin lookup: two imports of one origin on two connections
  // then meet one after the other, and the second finds the first one's session instead
  // of creating a twin.
  auto tx = db::Transaction::begin_immediate(db);
  if (!tx) return fail(std::move(tx).error());
  auto existing = imported_session_of(db, origin);
  if (!existing) return fail(std::move(existing).error());
  // The first `*` opens the result, the second the optional inside it.
  const std::string id = *existing ? std::move(**existing) : util::new_uuid_v4();

  // A new id finds no rows here, so a first import and a repeated one share the rest of the path.
  auto held = db::collect_rows(db,
                               "SELECT lap_id,data FROM stored_laps WHERE session_id=?1 "
                               "ORDER BY rowid",
                               std::tuple(id), next_held_lap);
  if (!held) return fail(std::move(held).error());
  std::set<std::string> reserved;
  for (const HeldLap& lap : *held) {
    reserved.insert(lap.lap_id);
    if (!lap.summary.lapId.empty()) reserved.insert(lap.summary.lapId);
  }
  // Carried ids are reserved before any is chosen: if the first lap has no id and a later one
  // carries "import:0", the first must become "import:0:1" instead of colliding.
  for (const ImportedLap& lap : laps)
    if (!lap.summary.lapId.empty()) reserved.insert(lap.summary.lapId);

  if (auto s = upsert_session_row(db, id, session, driver, origin); !s)
    return fail(std::move(s).error());

  std::set<std::string> resolved;
  for (std::size_t i = 0; i < laps.size(); ++i) {
    LapSummary summary = laps[i].summary;
    if (summary.lapId.empty()) {
      summary.lapId = chosen_lap_id(summary, i, *held, reserved);
      reserved.insert(summary.lapId);
    }
    // A set apart from `reserved` is needed to find duplicates, because each carried id is in
    // `reserved` before its lap is reached.
    if (!resolved.insert(summary.lapId).second) return fail(db::DbError::invalid_query());
    if (auto s = upsert_lap_row(db, id, summary, laps[i]); !s) return fail(std::move(s).error());
  }
  for (const HeldLap& lap : *held) {
    // Compares the row key, so a held lap that was matched or whose id was carried has just been
    // rewritten and stays.
    if (resolved.contains(lap.lap_id)) continue;
    if (auto s =
            db.execute("DELETE FROM stored_laps WHERE session_id=?1 AND lap_id=?2", id, lap.lap_id);
        !s)
      return fail(std::move(s).error());
  }
  if (auto s = db::capture_session_context(db, id, session.context); !s)
    return fail(std::move(s).error());
  if (auto s = tx->commit(); !s) return fail(std::move(s).error());
  return id;
}

}  // namespace varnell_core::storage::import

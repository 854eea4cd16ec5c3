/*
 * Builds the databases that the snapshot and merge tests start from, by inserting rows with plain
 * SQL instead of going through the program's own save paths. The JSON columns are still written by
 * the program's serializers, so readers meet real documents. The helpers take an open connection
 * and leave transactions to the caller; a test adds a session first and then hangs laps,
 * references, events, observations and setups on its id. A failed insert throws, which ends the
 * test.
 */
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "analysis/lap_analysis.h"
#include "analysis/lap_analysis_json.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/setups/setup_records.h"
#include "support/lap_rows.h"
#include "support/paths.h"

namespace model = varnell_core::model;

// Small databases for the backup tests: a local "gt7.db" of the current schema and rows
// written straight into it, so that a test can shape a backup exactly.
namespace varnell_test::backup {

namespace sdb = varnell_core::storage::db;
namespace setups = varnell_core::storage::setups;
using varnell_test::db::exec;
using varnell_test::db::one;
using varnell_test::db::raw_open;
using varnell_test::db::rows;

using varnell_test::rows::open_db_file;

// Binds the values in order to ?1, ?2 and so on. A failure throws instead of being returned,
// because a row silently left out would give the test another backup than the one it describes.
template <class... Ts>
void run(sdb::Connection& db, std::string_view sql, const Ts&... values) {
  if (auto s = db.execute(sql, values...); !s) throw std::runtime_error(s.error().message);
}

// The session ends one minute after its start, and car and track names are fixed. The merge tests
// vary started_ms to make two sessions of one id count as different. Without a recording path the
// column is NULL.
inline void add_session(sdb::Connection& db, const std::string& id, std::int64_t started_ms,
                        std::optional<std::string> recording_path = std::nullopt,
                        std::int32_t car_code = 24, const std::string& source = "live") {
  run(db,
      "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,track_name,source,"
      "recording_path,status) VALUES(?1,?2,?3,?4,'Mazda RX-7','Spa',?5,?6,'closed')",
      id, started_ms, started_ms + 60000, car_code, source, recording_path);
}

// A lap whose summary and analysis name their row.
inline void add_lap(sdb::Connection& db, const std::string& session, const std::string& lap_id,
                    int number, double time_ms) {
  varnell_core::session::records::LapSummary summary;
  summary.lapId = lap_id;
  summary.number = number;
  summary.timeMs = time_ms;
  summary.valid = true;
  varnell_core::analysis::LapAnalysis analysis;
  analysis.lapId = lap_id;
  analysis.lap = number;
  analysis.timeMs = time_ms;
  analysis.valid = true;
  // The blobs are two short, different byte strings, so a test can read them back as 0102 and 0304
  // and notice a lost or swapped column. The literal 1 for valid agrees with the summary and the
  // analysis above.
  run(db,
      "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples,trace,analysis)"
      " VALUES(?1,?2,?3,?4,1,?5,x'0102',x'0304',?6)",
      session, lap_id, std::int64_t{number}, time_ms,
      varnell_core::session::records::serialize_lap_summary(summary),
      varnell_core::analysis::write_lap_analysis_json(analysis));
}

inline void add_reference(sdb::Connection& db, const std::string& id, const std::string& session,
                          const std::string& lap_id) {
  run(db,
      "INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) "
      "VALUES(?1,'Best',5,?2,?3)",
      id, session, lap_id);
}

inline void add_event(sdb::Connection& db, const std::string& session, const std::string& id,
                      std::int64_t at_ms) {
  auto event = varnell_core::session::records::new_race_event(
      varnell_core::session::records::SessionEventKind::SessionStarted, at_ms, std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
  // Set before the event is serialized, so that the JSON and the event_id column carry the same
  // id.
  event.id = id;
  run(db, "INSERT INTO session_events(session_id,event_id,at_ms,data) VALUES(?1,?2,?3,?4)", session,
      id, at_ms, varnell_core::session::records::session_event_json(event));
}

inline varnell_core::session::records::RaceObservation observation() {
  varnell_core::session::records::RaceObservation o;
  o.observedAtMs = 10;
  o.provenance = std::string(varnell_core::session::records::kNormalizedTelemetry);
  return o;
}

inline void add_observation(sdb::Connection& db, const std::string& session,
                            const varnell_core::session::records::RaceObservation& o) {
  run(db, "INSERT INTO session_observations(session_id,data) VALUES(?1,?2)", session,
      varnell_core::session::records::race_observation_json(o));
}

// Camber is the only parameter, so passing another value makes a different setup under the same
// id, for example U1 with -2.5 in the backup and -3.0 locally. Left alone, two calls with one id
// give equal setups.
inline setups::SavedSetup setup(const std::string& id, double camber = -2.5) {
  setups::SavedSetup s;
  s.id = id;
  s.name = "Race";
  s.gameId = varnell_core::model::GameId::Gt7;
  s.carKey = "gt7:car:24";
  s.carName = "Mazda RX-7";
  s.parameters = {{"Camber", camber, "deg"}};
  s.createdMs = 7;
  return s;
}

inline void add_library_setup(sdb::Connection& db, const setups::SavedSetup& s) {
  run(db, "INSERT INTO setup_library(id,data) VALUES(?1,?2)", s.id,
      setups::write_saved_setup_json(s));
}

// The session row holds a whole copy of the setup, not a link to the library, so a test can
// declare a setup that setup_library does not contain.
inline void declare_setup(sdb::Connection& db, const std::string& session,
                          const setups::SavedSetup& s) {
  run(db, "INSERT INTO session_setups(session_id,data) VALUES(?1,?2)", session,
      setups::write_session_setup_json({s, 99}));
}

// A version-4 file: sessions with the oldest columns, stored_laps without blob columns but
// an analysis, nothing else.
inline void write_version4(const std::filesystem::path& path) {
  // Opened raw because the old tables are created here by hand; open_db_file would give a file of
  // the current schema.
  auto c = raw_open(path);
  exec(c, varnell_test::db::kSessionsV1);
  exec(c, R"sql(
    CREATE TABLE schema_version (version INTEGER NOT NULL);
    INSERT INTO schema_version VALUES (4);
    CREATE TABLE stored_laps (session_id TEXT NOT NULL REFERENCES sessions(id), lap_id TEXT
      NOT NULL, lap INTEGER NOT NULL, time_ms REAL NOT NULL, valid INTEGER NOT NULL, data TEXT
      NOT NULL, analysis TEXT, PRIMARY KEY (session_id, lap_id));
    INSERT INTO sessions (id, started_ms, ended_ms, car_code, car_name, track_name)
      VALUES ('old', 1000, 5000, 24, 'Old Car', 'Old Track');
  )sql");
  varnell_core::session::records::LapSummary summary;
  summary.lapId = "L1";
  summary.number = 1;
  summary.timeMs = 90000;
  summary.valid = true;
  // The values go in by position and must follow the column order of the table above. The last
  // one, analysis, is NULL.
  run(c, "INSERT INTO stored_laps VALUES ('old','L1',1,90000,1,?1,NULL)",
      varnell_core::session::records::serialize_lap_summary(summary));
}

}  // namespace varnell_test::backup

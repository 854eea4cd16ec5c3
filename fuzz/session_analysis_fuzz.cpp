// The session analysis requests through the request entry over stored rows that an input
// rewrites. One data directory for the run holds a live session "f" (gt7, car "c", track
// "t") with two stored laps, "f" (number 1, with a trace) and "g" (number 2). Per input:
// byte 0 picks the method; byte 1 (% 5) which stored value the input's second part replaces
// (lap "f"'s `data` or `trace`, lap "g"'s `data`, the session's `context` or `title`; text
// columns take the bytes as TEXT, the trace as BLOB); then the params as JSON text (a text
// that does not parse is passed as a JSON string), a NUL byte and the stored value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/trace_blob.h"
#include "fuzz_data_dir.h"
#include "log/log.h"
#include "rewrite_input.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"

namespace db = varnell_core::storage::db;

namespace {

constexpr std::string_view kMethods[] = {"session_stints", "session_progress"};

constexpr const char* kRewrites[] = {
    "UPDATE stored_laps SET data=?1 WHERE lap_id='f'",
    "UPDATE stored_laps SET trace=?2 WHERE lap_id='f'",
    "UPDATE stored_laps SET data=?1 WHERE lap_id='g'",
    "UPDATE sessions SET context=?1 WHERE id='f'",
    "UPDATE sessions SET title=?1 WHERE id='f'",
};

// Removed at exit, after the connection (globals go in reverse order).
varnell_fuzz::FreshDataDir g_dir;
std::optional<db::SessionDatabase> g_db;

void must(bool ok) {
  if (!ok) std::abort();
}

void store(const char* id, int number, const std::optional<std::vector<std::uint8_t>>& trace) {
  varnell_core::session::records::LapSummary lap;
  lap.lapId = id;
  lap.number = number;
  lap.timeMs = 1000;
  lap.valid = true;
  must(static_cast<bool>(g_db->execute(
      "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,trace)"
      " VALUES ('f',?1,?2,1000,1,?3,?4)",
      id, number, varnell_core::session::records::serialize_lap_summary(lap), trace)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  auto opened = db::open_database_in(g_dir.path());
  must(static_cast<bool>(opened));
  g_db.emplace(std::move(opened).value());
  must(static_cast<bool>(g_db->execute(
      "INSERT INTO sessions(id,started_ms,context) VALUES ('f',1,"
      "'{\"gameId\":\"gt7\",\"carKey\":\"c\",\"trackKey\":\"t\",\"fuelUnit\":\"L\"}')")));
  varnell_core::analysis::LapTrace trace;
  trace.time = {0, 50, 100};
  trace.channels = {{"flags.inPitLane", {0, 0, 0}}};
  store("f", 1, varnell_core::analysis::encode_lap_trace(trace));
  store("g", 2, std::nullopt);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varnell_fuzz::run_rewrite_input(*g_db, kMethods, kRewrites, g_dir.path(), data, size);
  return 0;
}

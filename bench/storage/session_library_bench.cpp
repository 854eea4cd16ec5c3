// The session library over 10,000 sessions of 30 laps each (summaries only): the history
// page at the start and at offset 9,950, a search that reads every session, a
// game/car/track filter, the catalog and the storage total through the request entry (each
// opens its own connection, as the web interface's requests do), and a retention run that
// deletes 1,000 old sessions of 30 laps.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "bench_dir.h"
#include "bridge/bridge.h"
#include "context/session_context.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/library/recording_path.h"
#include "storage/library/session_delete.h"
#include "util/clock.h"

namespace {

using namespace varnell_core;
namespace db = storage::db;

// Written as sessions s0 to s9999 with 30 laps each, 300,000 lap rows in all. The offset of 9,950
// and the 50-row check further down rest on this count.
constexpr int kLibrarySessions = 10'000;
constexpr int kLibraryLapsPerSession = 30;
constexpr std::int64_t kDayMs = 86'400'000;

// Throws instead of calling SkipWithError, because the setup helpers that use it have no benchmark
// state. Nothing in this program catches the exception.
void must(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The time must agree with the time_ms column that add_sessions writes beside this text: lap 7 is
// 90,007 ms in both.
std::string lap_data(int number) {
  session::records::LapSummary lap;
  lap.lapId = "lap-" + std::to_string(number);
  lap.number = number;
  lap.timeMs = 90'000 + number;
  lap.valid = true;
  lap.avgSpeed = 41.5;
  lap.maxSpeed = 78.25;
  lap.sectorTimes = {30'000.0, 30'000.0, 30'000.0};
  return session::records::serialize_lap_summary(lap);
}

// Sessions `first` .. `first + count - 1`, started `start_ms` + index minutes, over 5 games,
// 40 cars and 25 tracks, each with 30 laps, in one transaction.
void add_sessions(db::Connection& c, int first, int count, std::int64_t start_ms,
                  const std::string& prefix) {
  // Indexed by i % 5. As 40 and 25 are multiples of 5, a car or track name belongs to one game
  // only: "Car 1" and "Track 1" occur only where i % 5 is 1, which is Acc. Other divisors would
  // spread a name over several games and change what the game/car/track filter finds.
  constexpr model::GameId kGames[] = {model::GameId::Gt7, model::GameId::Acc, model::GameId::F1,
                                      model::GameId::Lmu, model::GameId::IRacing};
  // With a single commit for the whole batch, the 310,000 inserts of the full library do not each
  // become a transaction of their own.
  auto tx = db::Transaction::begin_immediate(c);
  must(static_cast<bool>(tx), "begin");
  // ?2 fills both the start and the end, so a session has zero length, and ?7 stores the same
  // context as current and as captured.
  auto session = c.prepare(
      "INSERT INTO sessions(id,started_ms,ended_ms,car_name,track_name,status,title,notes,"
      "context,captured_context) VALUES (?1,?2,?2,?3,?4,'closed',?5,?6,?7,?7)");
  // Both statements are prepared once and reused for each row; only the bound values change.
  auto lap = c.prepare(
      "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) VALUES "
      "(?1,?2,?3,?4,1,?5)");
  must(session && lap, "prepare");
  for (int i = first; i < first + count; ++i) {
    const std::string id = prefix + std::to_string(i);
    const std::string car = "Car " + std::to_string(i % 40);
    const std::string track = "Track " + std::to_string(i % 25);
    const auto context = context::telemetry_context(kGames[i % 5], 0, car, track, track);
    // The bind order follows ?1 to ?7. Starts are a minute apart, so no two sessions of one call
    // share a start time and newest first is the reverse of i.
    must(static_cast<bool>(session->bind_all(id, start_ms + std::int64_t{i} * 60'000, car, track,
                                             "Evening run " + std::to_string(i),
                                             "Brake later into turn " + std::to_string(i % 12),
                                             context::serialize_session_context(context))),
         "bind session");
    must(static_cast<bool>(session->run()), "insert session");
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this has
    // to come before the next session is bound.
    session->reset();
    for (int n = 1; n <= kLibraryLapsPerSession; ++n) {
      // Lap ids repeat from session to session; a lap row is told apart by its session id together
      // with the lap id.
      must(static_cast<bool>(
               lap->bind_all(id, "lap-" + std::to_string(n), n, 90'000.0 + n, lap_data(n))),
           "bind lap");
      must(static_cast<bool>(lap->run()), "insert lap");
      lap->reset();
    }
  }
  must(static_cast<bool>(tx->commit()), "commit");
}

// The library, built once for every benchmark of this file.
struct Library {
  varnell_bench::BenchDir dir{"varnell-bench-sessions-"};
  Library() {
    // The connection is local to the constructor, so it is gone before a benchmark opens its own.
    auto c = db::open_database_in(dir.path);
    must(static_cast<bool>(c), "open");
    // Starts run from 20 days ago to 9,999 minutes later, about 13 days ago. All stay inside the
    // 30 that the retention run passes, so that run leaves this library whole.
    add_sessions(*c, 0, kLibrarySessions, util::now_unix_ms() - 20 * kDayMs, "s");
  }
};

// The static is built on the first call, which the callers make before their timed loop, so no
// figure includes the build. Its directory lives until the program exits.
const Library& ten_thousand_sessions() {
  static const Library shared;
  return shared;
}

// Parameters are parsed once, ahead of the loop; a timed pass covers the bridge call and the check
// of its outcome.
void request(benchmark::State& state, std::string_view method, const char* params) {
  const auto& lib = ten_thousand_sessions();
  const json::Value value = json::parse(params).value();
  for (auto _ : state) {
    auto outcome = bridge::bridge_call(method, value, lib.dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
    benchmark::DoNotOptimize(outcome.value);
  }
}

void BM_QuerySessionsFirstPage(benchmark::State& state) { request(state, "query_sessions", "{}"); }
// The floor under the first page: the library opening the file and stepping the page's own
// statements (the count, then 50 rows of the newest) with no row read.
void BM_QuerySessionsFirstPageAnchor(benchmark::State& state) {
  const auto& lib = ten_thousand_sessions();
  const std::string file = (lib.dir.path / db::kDatabaseFileName).string();
  const std::string count = "SELECT COUNT(*) FROM sessions s WHERE 1=1";
  const std::string page = std::string(db::kSessionSelect) +
                           " WHERE 1=1 ORDER BY s.started_ms DESC,s.id DESC LIMIT ?1 OFFSET ?2";
  for (auto _ : state) {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      // SQLite can hand back a handle even when opening fails, and it still has to be closed;
      // closing a null one does nothing.
      sqlite3_close_v2(handle);
      state.SkipWithError("open");
      return;
    }
    // One read transaction spans both statements, so the count and the page see the same state of
    // the database.
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, count.c_str(), -1, &statement, nullptr);
    benchmark::DoNotOptimize(sqlite3_step(statement));
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(handle, page.c_str(), -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, 50);
    sqlite3_bind_int64(statement, 2, 0);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
    sqlite3_finalize(statement);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(handle);
    // Also catches a page statement that failed to prepare: it stays null, stepping it yields no
    // row, and rows ends at 0.
    if (rows != 50) {
      state.SkipWithError("the page is not 50 rows");
      return;
    }
  }
}
// 10,000 less 9,950 leaves exactly 50 sessions past the offset.
void BM_QuerySessionsOffset9950(benchmark::State& state) {
  request(state, "query_sessions", R"({"offset":9950})");
}
void BM_QuerySessionsSearchAll(benchmark::State& state) {
  request(state, "query_sessions", R"({"filters":{"search":"turn 11 "}})");
}
// Car 1 needs i % 40 = 1 and track 1 needs i % 25 = 1, which meet where i % 200 = 1: sessions 1,
// 201, 401 and so on, 50 of the 10,000.
void BM_QuerySessionsGameCarTrack(benchmark::State& state) {
  request(
      state, "query_sessions",
      R"({"filters":{"gameId":"acc","carKey":"acc:car:car 1","trackKey":"acc:track:track 1"}})");
}
void BM_SessionCatalog(benchmark::State& state) { request(state, "session_catalog", "{}"); }
void BM_StorageInfo(benchmark::State& state) { request(state, "storage_info", "{}"); }

// 1,000 sessions of 30 laps, 40 days old, added before each run; the 10,000 recent ones stay.
void BM_RetentionDeletes1000(benchmark::State& state) {
  const auto& lib = ten_thousand_sessions();
  auto c = db::open_database_in(lib.dir.path);
  must(static_cast<bool>(c), "open");
  for (auto _ : state) {
    state.PauseTiming();
    // Even the last of these started over 39 days ago, well past the limit of 30. The "old" prefix
    // keeps their ids apart from s0 to s9999, and they can be used again in the next pass because
    // the deletion has removed them.
    add_sessions(*c, 0, 1'000, util::now_unix_ms() - 40 * kDayMs, "old");
    state.ResumeTiming();
    auto deleted = storage::library::delete_expired_sessions(
        *c, storage::library::recordings_folder(lib.dir.path), 30);
    // The count must match exactly: fewer means old sessions stayed behind, more means the shared
    // library lost some of its own.
    if (!deleted || *deleted != 1'000) {
      state.SkipWithError("retention did not delete the 1,000 old sessions");
      return;
    }
  }
}

BENCHMARK(BM_QuerySessionsFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuerySessionsFirstPageAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuerySessionsOffset9950)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuerySessionsSearchAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuerySessionsGameCarTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionCatalog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StorageInfo)->Unit(benchmark::kMillisecond);
// The count is fixed because each pass first inserts 31,000 rows off the clock, which a count
// chosen from the timed part alone would ignore.
BENCHMARK(BM_RetentionDeletes1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

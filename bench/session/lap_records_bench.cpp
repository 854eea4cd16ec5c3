// The lap summary's JSON form: one lap written and read back (every lap list, journal entry
// and stored lap goes through it), and the lap list of a long session read through the row
// reader.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "session/records/lap_summary.h"
#include "storage/db/row_reader.h"

namespace {

using namespace varnell_core;

// Times the JSON form of one fixed lap summary from several sides: the full round trip, the parse
// alone, the write alone, and a bulk read through SQLite. Every benchmark takes its lap from this
// builder, so the text differs between them only by the lap number. Setup runs ahead of each timed
// loop, and results go to DoNotOptimize so that the work is not optimised away.
session::records::LapSummary realistic_lap(std::int32_t number) {
  session::records::LapSummary s;
  s.lapId = "0b6c2f0e-5a43-4d4e-9a51-1f1d0c2b7e11";
  s.number = number;
  s.timeMs = 92345.678;
  s.valid = true;
  s.fuelUsed = 2.4375;
  s.avgSpeed = 45.123456789;
  s.maxSpeed = 78.98765;
  s.fullThrottlePct = 61.234;
  s.brakingPct = 14.5678;
  s.coastingPct = 3.21;
  s.offTrackEvents = 1;
  s.sectorTimes = {30123.4, 31222.1, 30999.9};
  s.hasSamples = true;
  s.hasTrace = true;
  return s;
}

void BM_LapSummaryWriteAndRead(benchmark::State& state) {
  const auto lap = realistic_lap(7);
  for (auto _ : state) {
    const std::string text = session::records::serialize_lap_summary(lap);
    auto back = session::records::deserialize_lap_summary(text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_LapSummaryWriteAndRead);

void BM_CollectRowsLapSummaries(benchmark::State& state) {
  // An in-memory database keeps disk reads out of the measured time; it lives only as long as this
  // connection.
  auto db = storage::db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!db || !db->execute_batch("CREATE TABLE stored_laps(session_id TEXT, data TEXT)")) {
    state.SkipWithError("no database");
    return;
  }
  (void)db->execute_batch("BEGIN");
  // Lap numbers run from 1 to 1000 in insertion order, which is the order the query's rowid sort
  // gives back. The insert results are dropped here because the row count checked in the loop
  // shows a missing row.
  for (int i = 0; i < 1000; ++i)
    (void)db->execute("INSERT INTO stored_laps VALUES('s',?1)",
                      session::records::serialize_lap_summary(realistic_lap(i + 1)));
  (void)db->execute_batch("COMMIT");
  for (auto _ : state) {
    auto rows = storage::db::collect_rows(
        *db, "SELECT data FROM stored_laps WHERE session_id=?1 ORDER BY rowid", std::tuple{"s"},
        storage::db::next_lap_summary_row);
    if (!rows || rows->size() != 1000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_CollectRowsLapSummaries)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_LapSummaryParseOnly(benchmark::State& state) {
  const std::string text = session::records::serialize_lap_summary(realistic_lap(7));
  for (auto _ : state) {
    // Stops at the parsed node: the step that turns it into a LapSummary is not part of this time.
    auto node = json::parse_node(text);
    benchmark::DoNotOptimize(node);
  }
}
BENCHMARK(BM_LapSummaryParseOnly);

void BM_LapSummaryWriteOnly(benchmark::State& state) {
  const auto lap = realistic_lap(7);
  for (auto _ : state) benchmark::DoNotOptimize(session::records::serialize_lap_summary(lap));
}
BENCHMARK(BM_LapSummaryWriteOnly);

}  // namespace

// multilap_compare of four stored 90 s laps with six channels (the multi-lap page waits for
// it), and corner_progress over 50 sessions of 20 braking zones each, with the fastest lap
// complete and with all 200 candidate laps of every session failing the completeness tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "analysis/trace_channels.h"
#include "bridge/bridge.h"
#include "scratch_dir.h"
#include "session/records/lap_summary.h"
#include "support/lap_rows.h"

namespace {

using namespace varnell_core;
namespace rows = varnell_test::rows;

const std::string kSessionContext = rows::context_text("gt7", "gt7:car:1", "gt7:track:1");

// A 90 s lap at 20 Hz with every recorded channel.
analysis::LapTrace compared_lap_trace(float pace) {
  // 1,800 points at 50 ms each make the 90 s.
  constexpr int kPoints = 1800;
  analysis::LapTrace trace;
  // The distance channel goes in first, followed by the recorded ones. The loop below appends one
  // value to each channel per time stamp, so all channels stay as long as trace.time.
  trace.channels.push_back({std::string(analysis::kLapDistance), {}});
  for (std::string_view id : analysis::TRACE_CHANNELS)
    trace.channels.push_back({std::string(id), {}});
  for (int i = 0; i < kPoints; ++i) {
    trace.time.push_back(static_cast<float>(i) * 50.0f);
    for (auto& channel : trace.channels) {
      // A slow wave between 10 and 30 serves every channel that has no rule of its own below.
      float value = static_cast<float>(std::sin(i * 0.01) * 10 + 20);
      // Distance grows by 2.5 per point: at pace 1.0 the last point, 1799, lies at 4,497.5. A
      // higher pace puts the same time stamp further along the lap.
      if (channel.id == analysis::kLapDistance) value = static_cast<float>(i) * 2.5f * pace;
      // The gear runs through 3, 4 and 5 and changes every 90 points, which is 4.5 s.
      if (channel.id == "transmission.gear") value = static_cast<float>(3 + (i / 90) % 3);
      channel.values.push_back(value);
    }
  }
  return trace;
}

// The summary's own number is always 1; the lap number that differs per lap is passed separately
// when the row is inserted.
std::string summary_json(const std::string& lap_id, double time_ms, bool estimated = false) {
  session::records::LapSummary s;
  s.lapId = lap_id;
  s.number = 1;
  s.timeMs = time_ms;
  s.valid = true;
  s.estimated = estimated;
  return session::records::serialize_lap_summary(s);
}

// Stores four laps of 90,000 to 90,300 ms with paces 1.00 to 1.03. Their points therefore lie at
// different distances, which gives the alignment by distance real work.
void BM_MultilapCompare4x90s(benchmark::State& state) {
  varnell_bench::ScratchDir dir;
  json::Value laps = json::Value::array();
  // The row helpers return no status to test here, so a failure that arrives as an exception is
  // turned into a skipped benchmark with its message.
  try {
    auto db = rows::open_db(dir.path);
    rows::insert_session(db, {.id = "s1", .context = kSessionContext});
    for (int i = 0; i < 4; ++i) {
      const std::string id = "lap-" + std::to_string(i);
      const double time = 90'000 + 100 * i;
      rows::insert_lap(db, "s1", id, i + 1, time, true, summary_json(id, time),
                       analysis::encode_lap_trace(compared_lap_trace(1.0f + 0.01f * i)));
      laps.push_back({{"sessionId", "s1"}, {"lapId", id}});
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const json::Value params = {{"laps", laps},
                              {"channels",
                               {"vehicle.speed", "inputs.throttle", "inputs.brake",
                                "transmission.gear", "engine.rpm", "inputs.steering"}},
                              {"alignment", "distance"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("multilap_compare", params, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_MultilapCompare4x90s)->Unit(benchmark::kMillisecond);

// A 90 s, 4 km analysis with 20 braking zones and every trace channel named; `complete`
// false drops the last split.
std::string analysis_text(double time_ms, bool complete) {
  analysis::LapAnalysis a;
  a.valid = true;
  a.timeMs = time_ms;
  a.lengthM = 4'000;
  // A complete lap has 101 splits, from 0 to the full time in steps of 1%. The incomplete one has
  // 100 and ends at 99% of the time.
  for (int k = 0; k <= (complete ? 100 : 99); ++k) a.splits.push_back(time_ms * k / 100);
  for (std::string_view id : analysis::TRACE_CHANNELS) a.channels.emplace_back(id);
  for (int z = 0; z < 20; ++z) {
    analysis::BrakeZone zone;
    // The zones start at 0.04 and then every 0.048 of the lap; the last, z = 19, starts at 0.952
    // (3,808 m), so all 20 lie inside the lap.
    zone.startFrac = 0.04 + 0.048 * z;
    zone.startM = zone.startFrac * 4'000;
    zone.minSpeed = 20 + z;
    zone.entrySpeed = 60;
    zone.peakBrake = 90;
    a.braking.push_back(zone);
  }
  return analysis::write_lap_analysis_json(a);
}

// 50 sessions; each with `laps` laps, only its slowest complete when `one_complete`.
void fill_sessions(const std::filesystem::path& dir, int laps, bool one_complete) {
  auto db = rows::open_db(dir);
  // One transaction for all rows: the larger case inserts and updates 10,000 laps, and a commit
  // for each statement would make the setup very slow.
  if (!db.execute("BEGIN IMMEDIATE")) throw std::runtime_error("no transaction");
  for (int s = 0; s < 50; ++s) {
    const std::string id = "s" + std::to_string(s);
    rows::insert_session(db, {.id = id, .started_ms = 1'000 + s, .context = kSessionContext});
    for (int l = 0; l < laps; ++l) {
      const std::string lap_id = id + "-" + std::to_string(l);
      // Each lap is 1 ms slower than the one before, so the last index is the slowest lap. With a
      // single lap it is the fastest as well.
      const double time = 90'000 + l;
      // A one-byte blob takes the place of a trace; what this benchmark relies on is the analysis
      // text written by the next statement.
      rows::insert_lap(db, id, lap_id, l + 1, time, true, summary_json(lap_id, time),
                       std::vector<std::uint8_t>{1});
      // Selects by lap_id alone, which is enough because the id joins the session id and the lap
      // index, as in "s3-17".
      if (!db.execute("UPDATE stored_laps SET analysis=?2 WHERE lap_id=?1", lap_id,
                      analysis_text(time, one_complete && l == laps - 1)))
        throw std::runtime_error("no analysis");
    }
  }
  if (!db.execute("COMMIT")) throw std::runtime_error("no commit");
}

// Shared body of the two cases below: fills a fresh directory, then times the requests.
void corner_progress(benchmark::State& state, int laps, bool one_complete) {
  varnell_bench::ScratchDir dir;
  try {
    fill_sessions(dir.path, laps, one_complete);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const json::Value params = {
      {"gameId", "gt7"}, {"carKey", "gt7:car:1"}, {"trackKey", "gt7:track:1"}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("corner_progress", params, dir.path, {});
    // All 50 sessions must be listed in both cases. The corners are the 20 braking zones when each
    // session has a complete lap, and none when no session has one; any other count marks the run
    // as failed.
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value ||
        outcome.value["sessions"].size() != 50 ||
        outcome.value["corners"].size() != (one_complete ? 20u : 0u))
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}

// The usual case: the fastest lap of each session is complete.
void BM_CornerProgress50Sessions(benchmark::State& state) { corner_progress(state, 1, true); }
BENCHMARK(BM_CornerProgress50Sessions)->Unit(benchmark::kMillisecond);

// The worst case: 200 candidate laps per session, none complete (10,000 analyses read).
void BM_CornerProgress50SessionsAllIncomplete(benchmark::State& state) {
  corner_progress(state, 200, false);
}
BENCHMARK(BM_CornerProgress50SessionsAllIncomplete)->Unit(benchmark::kMillisecond);

}  // namespace

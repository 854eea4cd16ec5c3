// compare_laps of two stored 90 s laps (the lap comparison page waits for it) and
// reference_laps over 200 saved references (the reference list of a session).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "analysis/trace_channels.h"
#include "bridge/bridge.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"
#include "storage/samples/lap_sample.h"

namespace {

using namespace varnell_core;

// A scratch data directory, removed when the benchmark ends.
struct ScratchDir {
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnell-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// A 90 s lap at 20 Hz with every recorded channel, braking before each of ten corners.
analysis::LapTrace lap_trace(float pace) {
  constexpr int kPoints = 1800;
  analysis::LapTrace trace;
  trace.channels.push_back({std::string(analysis::kLapDistance), {}});
  for (std::string_view id : analysis::TRACE_CHANNELS)
    trace.channels.push_back({std::string(id), {}});
  for (int i = 0; i < kPoints; ++i) {
    trace.time.push_back(static_cast<float>(i) * 50.0f);
    const double phase = std::fmod(i / 180.0, 1.0);
    const bool braking = phase > 0.8 && phase < 0.9;
    for (auto& channel : trace.channels) {
      float value = static_cast<float>(std::sin(i * 0.01) * 10 + 20);
      if (channel.id == analysis::kLapDistance) value = static_cast<float>(i) * 2.5f * pace;
      if (channel.id == "vehicle.speed") value = braking ? 30.0f : 60.0f;
      if (channel.id == "inputs.brake") value = braking ? 90.0f : 0.0f;
      if (channel.id == "inputs.throttle") value = braking ? 0.0f : 100.0f;
      if (channel.id == "transmission.gear") value = braking ? 3.0f : 5.0f;
      channel.values.push_back(value);
    }
  }
  return trace;
}

bool store(storage::db::Connection& db, const std::string& lap_id, int number, double time_ms,
           const analysis::LapTrace* trace) {
  session::records::LapSummary lap;
  lap.lapId = lap_id;
  lap.number = number;
  lap.timeMs = time_ms;
  lap.valid = true;
  std::vector<storage::samples::LapSample> samples(5);
  std::optional<storage::laps::LapDetail> detail;
  if (trace) detail = std::pair{*trace, analysis::LapAnalysis{}};
  return static_cast<bool>(storage::laps::store_lap(
      db, "s1", lap, 1, std::span<const storage::samples::LapSample>(samples), detail));
}

bool session(storage::db::Connection& db) {
  if (!storage::db::start_session(db, "s1", 210, "Demo Car", std::nullopt, "Demo Track", "live"))
    return false;
  return static_cast<bool>(storage::db::capture_session_context(
      db, "s1",
      context::telemetry_context(games::GameId::Gt7, 210, "Demo Car", "Demo Track", "demo")));
}

void BM_CompareLaps90s(benchmark::State& state) {
  ScratchDir dir;
  {
    auto db = storage::db::open_database_in(dir.path);
    const auto a = lap_trace(1.0f);
    const auto b = lap_trace(1.01f);
    if (!db || !session(*db) || !store(*db, "a", 1, 90'000, &a) ||
        !store(*db, "b", 2, 90'900, &b)) {
      state.SkipWithError("no database");
      return;
    }
  }
  const json::Value params = {{"a", {{"sessionId", "s1"}, {"lapId", "a"}}},
                              {"b", {{"sessionId", "s1"}, {"lapId", "b"}}}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("compare_laps", params, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value) state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_CompareLaps90s)->Unit(benchmark::kMillisecond);

void BM_ReferenceLaps200(benchmark::State& state) {
  ScratchDir dir;
  {
    auto db = storage::db::open_database_in(dir.path);
    if (!db || !session(*db)) {
      state.SkipWithError("no database");
      return;
    }
    for (int i = 0; i < 200; ++i) {
      const std::string id = "lap-" + std::to_string(i);
      if (!store(*db, id, i + 1, 90'000 + i, nullptr) ||
          !db->execute("INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) "
                       "VALUES (?1,?2,?3,'s1',?1)",
                       id, "Reference " + std::to_string(i), std::int64_t{1'767'225'600'000} + i)) {
        state.SkipWithError("no references");
        return;
      }
    }
  }
  const json::Value params = {
      {"filter", {{"gameId", "gt7"}, {"carKey", "gt7:car:210"}, {"trackKey", "gt7:track:demo"}}}};
  for (auto _ : state) {
    auto outcome = bridge::bridge_call("reference_laps", params, dir.path, {});
    if (outcome.kind != bridge::BridgeOutcome::Kind::Value || outcome.value.size() != 200)
      state.SkipWithError("failed");
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ReferenceLaps200)->Unit(benchmark::kMillisecond);

}  // namespace

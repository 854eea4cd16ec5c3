#pragma once

// Stored laps of 90 s with full traces in a scratch data directory, shared by the request
// benchmarks.
#include <cmath>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analyse_lap.h"
#include "analysis/lap_analysis.h"
#include "analysis/trace_channels.h"
#include "model/lap_sample.h"
#include "scratch_dir.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_laps.h"

namespace varnell_bench {

using namespace varnell_core;

// A 90 s lap at 20 Hz with every recorded channel, braking before each of ten corners.
inline analysis::LapTrace lap_trace(float pace) {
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

// With a trace, the analysis is stored beside it (an empty one is recomputed on reading).
inline bool store_demo_lap(storage::db::Connection& db, const std::string& lap_id, int number,
                           double time_ms, const analysis::LapTrace* trace,
                           const analysis::LapAnalysis& stored = {}) {
  session::records::LapSummary lap;
  lap.lapId = lap_id;
  lap.number = number;
  lap.timeMs = time_ms;
  lap.valid = true;
  std::vector<model::LapSample> samples(5);
  std::optional<storage::laps::LapDetail> detail;
  if (trace) detail = std::pair{*trace, stored};
  return static_cast<bool>(storage::laps::store_lap(
      db, "s1", lap, 1, std::span<const model::LapSample>(samples), detail));
}

inline bool demo_session(storage::db::Connection& db) {
  if (!storage::db::start_session(db, "s1", 210, "Demo Car", std::nullopt, "Demo Track", "live"))
    return false;
  return static_cast<bool>(storage::db::capture_session_context(
      db, "s1",
      context::telemetry_context(model::GameId::Gt7, 210, "Demo Car", "Demo Track", "demo")));
}

constexpr int kThirtyLaps = 30;

// Session "s1" of 30 laps within 1 % of each other in pace, each stored with the analysis of
// its trace.
inline bool thirty_lap_session(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  if (!db || !demo_session(*db)) return false;
  for (int i = 0; i < kThirtyLaps; ++i) {
    const float pace = 1.0f + 0.0003f * static_cast<float>(i % 7);
    const double time_ms = 90'000 + 37.0 * (i % 11);
    const analysis::LapTrace trace = lap_trace(pace);
    const auto analysed = analysis::analyse_lap(trace, i + 1, time_ms, true, 2.5);
    if (!store_demo_lap(*db, "lap-" + std::to_string(i), i + 1, time_ms, &trace, analysed))
      return false;
  }
  return true;
}

}  // namespace varnell_bench

#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/trace_blob.h"
#include "session/records/lap_summary.h"
#include "storage/db/sqlite.h"
#include "storage/stints/session_stints.h"

// Stored laps for the benchmarks that read stints: a lap summary, one prepared insert for
// every lap of a fill, and a trace of which 500 fill the stints' whole trace budget.
namespace varnell_bench {

using namespace varnell_core;

// The context of the sessions the fills store their laps in: practice at Spa in GT7.
inline constexpr const char* kSpaPracticeContext =
    R"({"gameId":"gt7","carKey":"gt7:car:24","vehicleClassKey":null,"vehicleClassName":null,)"
    R"("trackKey":"gt7:track:spa","sessionType":"practice","fuelUnit":"L",)"
    R"("contextOrigin":"telemetry"})";

inline session::records::LapSummary lap(int number, double time_ms) {
  session::records::LapSummary s;
  s.lapId = "0b6c2f0e-5a43-4d4e-9a51-" + std::to_string(100'000'000'000 + number);
  s.number = number;
  s.timeMs = time_ms;
  s.valid = number % 9 != 0;
  s.fuelUsed = 2.75;
  s.avgSpeed = 41.5;
  s.maxSpeed = 78.25;
  s.fullThrottlePct = 61.5;
  s.brakingPct = 14.25;
  s.coastingPct = 3.5;
  s.sectorTimes = {33'000.5, 31'000.25, std::nullopt};
  s.hasSamples = true;
  s.hasTrace = true;
  return s;
}

// One prepared statement for every lap of a fill.
struct LapInserter {
  storage::db::Statement statement;
  bool insert(const std::string& session, const session::records::LapSummary& s,
              const std::vector<std::uint8_t>* trace) {
    statement.reset();
    const std::string data = session::records::serialize_lap_summary(s);
    if (!statement.bind_all(session, s.lapId, s.number, s.timeMs, std::int64_t{s.valid}, data))
      return false;
    if (!(trace ? statement.bind(7, *trace) : statement.bind_null(7))) return false;
    return static_cast<bool>(statement.run());
  }
};

inline std::optional<LapInserter> lap_inserter(storage::db::Connection& db) {
  auto statement = db.prepare(
      "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,trace)"
      " VALUES (?1,?2,?3,?4,?5,?6,?7)");
  if (!statement) return std::nullopt;
  return LapInserter{std::move(statement).value()};
}

// 400 points of 38 channels and the pit-lane flag: 400 x (39 + 1) = 16,000 decoded values. Noisy
// channels are added while the blob stays within 1/500 of the byte budget.
inline std::vector<std::uint8_t> budget_trace() {
  constexpr int kPoints = 400;
  analysis::LapTrace trace;
  for (int i = 0; i < kPoints; ++i) trace.time.push_back(static_cast<float>(i * 55));
  trace.channels.push_back({"flags.inPitLane", std::vector<float>(kPoints, 0.0f)});
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(0, 1);
  std::vector<std::uint8_t> blob;
  for (int c = 1; c < 39; ++c) {
    analysis::TraceChannel channel{"channel." + std::to_string(c), std::vector<float>(kPoints, 1)};
    analysis::LapTrace tried = trace;
    for (float& v : channel.values) v = noise(random);
    tried.channels.push_back(channel);
    std::vector<std::uint8_t> tried_blob = analysis::encode_lap_trace(tried);
    if (tried_blob.size() > static_cast<std::size_t>(storage::stints::kTraceBudgetBytes / 500)) {
      std::fill(channel.values.begin(), channel.values.end(), 1.0f);
      trace.channels.push_back(channel);
    } else {
      trace = std::move(tried);
    }
  }
  return analysis::encode_lap_trace(trace);
}

}  // namespace varnell_bench

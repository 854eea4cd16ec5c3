#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/lap_trace.h"
#include "context/session_context.h"
#include "model/lap_sample.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "support/lap_rows.h"
#include "support/paths.h"

namespace model = varnell_core::model;

// Small stored-lap fixtures: a database in a fresh folder, a live session with a rankable
// telemetry context, summaries, samples and traces of a given size.
namespace varnell_test::laps {

namespace sdb = varnell_core::storage::db;
using varnell_core::analysis::LapTrace;
using varnell_core::model::LapSample;
using varnell_core::session::records::LapSummary;

using varnell_test::rows::open_db;

// A live GT7 session whose laps qualify for ranking (practice at a known track and car).
inline void rankable_session(sdb::Connection& db, const std::string& id,
                             const std::string& track = "Spa") {
  if (!sdb::start_session(db, id, 24, "Mazda RX-7", std::nullopt, track, sdb::kSourceLive))
    throw std::runtime_error("start_session");
  auto context = varnell_core::context::telemetry_context(varnell_core::model::GameId::Gt7, 24,
                                                          "Mazda RX-7", track, "spa");
  context.sessionType = varnell_core::context::SessionType::Practice;
  if (!sdb::capture_session_context(db, id, context))
    throw std::runtime_error("capture_session_context");
}

inline LapSummary clean_lap(std::string id, int number, double time_ms) {
  LapSummary lap;
  lap.lapId = std::move(id);
  lap.number = number;
  lap.timeMs = time_ms;
  lap.valid = true;
  return lap;
}

// `count` samples 1000/hz ms apart along a straight line.
inline std::vector<LapSample> straight_samples(int count, double hz = 60) {
  std::vector<LapSample> out;
  for (int i = 0; i < count; ++i) {
    LapSample s;
    s.t = static_cast<float>(i * 1000.0 / hz);
    s.dist = static_cast<float>(i * 0.5);
    s.x = s.dist;
    s.speed = 30;
    s.rpm = 6000;
    s.gear = 3;
    s.throttle = 255;
    s.fuel = 50;
    out.push_back(s);
  }
  return out;
}

// A trace of `points` points 50 ms apart with a distance and a speed channel.
inline LapTrace trace_of(int points, float metres_per_point = 2) {
  LapTrace trace;
  trace.channels = {{"lap.distance", {}}, {"vehicle.speed", {}}};
  for (int i = 0; i < points; ++i) {
    trace.time.push_back(static_cast<float>(i * 50));
    trace.channels[0].values.push_back(static_cast<float>(i) * metres_per_point);
    trace.channels[1].values.push_back(40);
  }
  return trace;
}

}  // namespace varnell_test::laps

/*
 * Builds storage messages whose values come only from the arguments and the loop index, so equal
 * arguments give equal messages. lap_message starts from lap_summary and adds samples, a trace and
 * an analysis under the same lap id, with samples and trace on one time base.
 */
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/writer/storage_msg.h"

// Small messages for the writer's tests: a lap with a few samples, a short trace and its
// analysis, and the data messages of one session.
namespace varnell_test::writer {

namespace w = varnell_core::engine::writer;

inline varnell_core::session::records::LapSummary lap_summary(const std::string& lap_id, int number,
                                                              double time_ms) {
  varnell_core::session::records::LapSummary s;
  s.lapId = lap_id;
  s.number = number;
  s.timeMs = time_ms;
  s.valid = true;
  s.avgSpeed = 40.5;
  s.maxSpeed = 70.25;
  // The missing second sector sends an absent value through storage as well.
  s.sectorTimes = {30'000.5, std::nullopt};
  return s;
}

// `points` samples and trace points, 1/60 s apart.
inline w::Lap lap_message(const std::string& session, const std::string& lap_id, int number,
                          std::size_t points = 120) {
  w::Lap lap;
  lap.id = session;
  // Lap 1 gets 90,001 ms and lap 2 gets 90,002 ms, so laps differ in time as well as in id.
  lap.lap = lap_summary(lap_id, number, 90'000.0 + number);
  lap.completed_ms = 1'767'225'600'000 + number;
  std::vector<varnell_core::model::LapSample> samples(points);
  varnell_core::analysis::LapTrace trace;
  // The loop below fills the channels by index, so speed must stay first and distance second.
  trace.channels.push_back({"car.speed", {}});
  trace.channels.push_back({"lap.distance", {}});
  for (std::size_t i = 0; i < points; ++i) {
    auto& s = samples[i];
    // Milliseconds: i = 60 gives 1,000.
    const float t = static_cast<float>(i) * 1000.0f / 60.0f;
    s.t = t;
    s.x = std::sin(t / 1000.0f) * 300.0f;
    s.z = std::cos(t / 1000.0f) * 300.0f;
    trace.time.push_back(t);
    trace.channels[0].values.push_back(40.0f + static_cast<float>(i % 17));
    trace.channels[1].values.push_back(static_cast<float>(i) * 0.6f);
  }
  lap.samples = std::move(samples);
  // lap_summary leaves both flags alone, so they are set here to match the data attached.
  lap.lap.hasSamples = true;
  lap.lap.hasTrace = true;
  varnell_core::analysis::LapAnalysis analysis;
  analysis.lapId = lap_id;
  lap.trace = varnell_core::storage::laps::LapDetail{std::move(trace), std::move(analysis)};
  return lap;
}

inline w::Session session_message(const std::string& id) {
  return w::Session{id, 210, "R34 GT-R V-spec II Nur '02", std::string("Gr.4"), "Brands Hatch"};
}

}  // namespace varnell_test::writer

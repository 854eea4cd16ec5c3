#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/lap_trace.h"
#include "analysis/trace_blob.h"
#include "session/records/lap_summary.h"
#include "support/lap_rows.h"

// Laps for the multi-lap tests: traces built point by point and stored with a summary in
// sessions of one context.
namespace varnell_test::multilap {

using varnell_core::analysis::LapTrace;

// `points` points `step_ms` apart from `start_ms`; "lap.distance" 2 m a point, "vehicle.speed"
// = the point index, "transmission.gear" 3 then 4 from the second half.
inline LapTrace lap_trace(int points, float step_ms = 50, float start_ms = 0) {
  LapTrace trace;
  trace.channels = {{"lap.distance", {}}, {"vehicle.speed", {}}, {"transmission.gear", {}}};
  for (int i = 0; i < points; ++i) {
    trace.time.push_back(start_ms + static_cast<float>(i) * step_ms);
    trace.channels[0].values.push_back(static_cast<float>(i) * 2);
    trace.channels[1].values.push_back(static_cast<float>(i));
    trace.channels[2].values.push_back(i < points / 2 ? 3.0f : 4.0f);
  }
  return trace;
}

inline std::string summary_text(const std::string& lap_id, int number, double time_ms) {
  varnell_core::session::records::LapSummary s;
  s.lapId = lap_id;
  s.number = number;
  s.timeMs = time_ms;
  s.valid = true;
  s.hasTrace = true;
  return varnell_core::session::records::serialize_lap_summary(s);
}

inline void store(varnell_core::storage::db::Connection& db, const std::string& session,
                  const std::string& lap_id, const LapTrace& trace, double time_ms,
                  int number = 1) {
  rows::insert_lap(db, session, lap_id, number, time_ms, true,
                   summary_text(lap_id, number, time_ms),
                   varnell_core::analysis::encode_lap_trace(trace));
}

}  // namespace varnell_test::multilap

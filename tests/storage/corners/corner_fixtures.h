#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/lap_analysis_json.h"
#include "session/records/lap_summary.h"
#include "support/lap_rows.h"

// Laps for the corner progress tests: complete analyses built by hand and stored beside an
// official summary.
namespace varnell_test::corners {

using varnell_core::analysis::BrakeZone;
using varnell_core::analysis::LapAnalysis;

// A complete analysis: valid, splits linear from 0 to `time_ms`, brake and speed channels,
// one zone per (start fraction, minimum speed in m/s).
inline LapAnalysis complete_analysis(double time_ms, double length_m,
                                     const std::vector<std::pair<double, double>>& zones) {
  LapAnalysis a;
  a.valid = true;
  a.timeMs = time_ms;
  a.lengthM = length_m;
  for (int k = 0; k <= 100; ++k) a.splits.push_back(time_ms * k / 100);
  a.channels = {"vehicle.speed", "inputs.brake"};
  for (const auto& [start, min_speed] : zones) {
    BrakeZone z;
    z.startFrac = start;
    z.minSpeed = min_speed;
    a.braking.push_back(z);
  }
  return a;
}

// An official lap (valid, `estimated` false, no invalid reason) with a trace and `analysis`.
inline void store_lap(varnell_core::storage::db::Connection& db, const std::string& session,
                      const std::string& lap_id, double time_ms, const LapAnalysis& analysis,
                      const std::string& data = "") {
  varnell_core::session::records::LapSummary s;
  s.lapId = lap_id;
  s.number = 1;
  s.timeMs = time_ms;
  s.valid = true;
  rows::insert_lap(db, session, lap_id, 1, time_ms, true,
                   data.empty() ? varnell_core::session::records::serialize_lap_summary(s) : data,
                   std::vector<std::uint8_t>{1});
  auto done =
      db.execute("UPDATE stored_laps SET analysis=?3 WHERE session_id=?1 AND lap_id=?2", session,
                 lap_id, varnell_core::analysis::write_lap_analysis_json(analysis));
  if (!done) throw std::runtime_error(done.error().message);
}

}  // namespace varnell_test::corners

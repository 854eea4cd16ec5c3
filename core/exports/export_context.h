#pragma once

#include <cstdint>
#include <string>

#include "analysis/lap_trace.h"
#include "session/records/lap_summary.h"

// What the lap exporters receive: the header of an export (about the session) and the laps.
// Plain values; any thread.
namespace varnell_core::exports {

struct ExportContext {
  std::string game;  // the game's short name ("GT7", "AC EVO"), else the category, else "GT7"
  std::string car_name;
  std::string track_name;
  std::string driver;           // empty for the user's own sessions
  std::int64_t started_ms = 0;  // session start, Unix ms
};

// One exported lap: its summary (`number` and `timeMs` are read) and its trace.
struct ExportedLap {
  session::records::LapSummary summary;
  analysis::LapTrace trace;
};

}  // namespace varnell_core::exports

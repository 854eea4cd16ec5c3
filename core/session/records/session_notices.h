#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"
#include "json/json_fwd.h"
#include "model/lap_sample.h"
#include "session/records/lap_summary.h"

// What the live session tells the engine, one value per event in the order they happened,
// and the JSON form each takes in the engine's "notice" event. Plain values; any thread.
namespace varnell_core::session::records {

struct SessionStarted {
  std::string sessionId;
  std::uint32_t carCode = 0;  // 0 while no car is known
  friend bool operator==(const SessionStarted&, const SessionStarted&) = default;
};
// A lap just completed, with what the session writer stores beside its summary: copies of its
// samples (none when the lap kept none) and of its trace with the trace's analysis (none
// without a trace). The JSON form shows the summary alone.
struct LapCompleted {
  LapSummary lap;
  std::string sessionId;
  std::optional<std::vector<model::LapSample>> samples{};
  std::optional<std::pair<analysis::LapTrace, analysis::LapAnalysis>> detail{};
};
struct TrackLearned {  // a new learned track was made from a lap
  std::string trackId;
  std::string name;
  friend bool operator==(const TrackLearned&, const TrackLearned&) = default;
};
struct TrackIdentified {
  std::string trackId;
  std::string name;
  bool probable = false;  // by position, not yet confirmed by a lap
  friend bool operator==(const TrackIdentified&, const TrackIdentified&) = default;
};
struct ReferenceUpdated {
  double timeMs = 0;
  std::int32_t lap = 0;
  friend bool operator==(const ReferenceUpdated&, const ReferenceUpdated&) = default;
};
using SessionNotice =
    std::variant<SessionStarted, LapCompleted, TrackLearned, TrackIdentified, ReferenceUpdated>;

// The notice as the engine's event text renders it: {"kind":"sessionStarted",...}, a
// completed lap carrying its summary's JSON.
std::string session_notice_json(const SessionNotice& notice);
// The same written as the next value of `out`.
void write_session_notice(json::Writer& out, const SessionNotice& notice);

}  // namespace varnell_core::session::records

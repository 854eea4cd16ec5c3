#pragma once

// The race engineer's judgement of every published frame (`engineer_rules`) and of every
// completed lap (`engineer_lap_calls`). Both only propose calls through the queue; the
// frame pass ends by asking the queue for the one call to speak now. Run by the owner of the
// `EngineerQueue` (the engine thread); no lock. Frame values are in catalogue order, NaN
// where absent; a frame shorter than the catalogue reads NaN beyond its end.

#include <array>
#include <optional>
#include <span>

#include "engineer/queue/engineer_queue.h"
#include "engineer/rules/frame_reading.h"
#include "model/car_standing.h"
#include "model/engineer_call.h"
#include "session/records/lap_summary.h"

namespace varnell_core::engineer::rules {

using queue::EngineerQueue;
using queue::GapTrend;

// One pass over a frame at `now_ms` (it becomes the engineer clock): the next due call.
std::optional<model::EngineerCall> engineer_rules(EngineerQueue& queue, FrameValues values,
                                                  double now_ms);

// The race finish call, once: every pending non-critical call is dropped, then "final_02"
// (won), "final_03" (second or third), "final_04" (behind the grid) or "final_01".
void engineer_finish_call(EngineerQueue& queue, FrameValues values);

// The four brake temperatures (°C: front-left, front-right, rear-left, rear-right) when all
// four are present.
std::optional<std::array<double, 4>> brake_temperatures(FrameValues values);

// The calls of one completed lap: race progress, the start, closing gaps, validity, best
// laps, runs of laps and sectors. Uses the clock as the last frame pass left it.
void engineer_lap_calls(EngineerQueue& queue, const session::records::LapSummary& lap,
                        FrameValues values, std::span<const model::CarStanding> standings);

// One lap end's gap (ms) into the trend: true, and latched, when the gap has closed by at
// least 300 ms a lap over the last two laps to 1.5 s or less.
bool gap_trend_update(GapTrend& trend, bool present, double gap_ms);

}  // namespace varnell_core::engineer::rules

#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "model/session_input.h"
#include "session/live/live_session.h"

// The last step of the per-frame update, and the ids of the channels it writes.
namespace varnell_core::session::live {

// The 38 channels the live session writes into every frame, in their table order.
inline constexpr std::array<std::string_view, 38> kSessionChannelIds = {"timing.currentLapTime",
                                                                        "timing.lapDistance",
                                                                        "timing.lapProgress",
                                                                        "delta.live",
                                                                        "delta.trend",
                                                                        "timing.referenceLap",
                                                                        "timing.predictedLap",
                                                                        "timing.sector",
                                                                        "timing.sectorTime",
                                                                        "timing.lastSectorTime",
                                                                        "timing.bestSectorTime",
                                                                        "timing.sectorDelta",
                                                                        "timing.theoreticalBest",
                                                                        "timing.sessionBest",
                                                                        "timing.lastVsBest",
                                                                        "timing.lapsCompleted",
                                                                        "timing.lapConsistency",
                                                                        "timing.rollingAvgLap",
                                                                        "inputs.fullThrottlePctLap",
                                                                        "inputs.brakingPctLap",
                                                                        "inputs.coastingPctLap",
                                                                        "fuel.usedThisLap",
                                                                        "fuel.usedLastLap",
                                                                        "fuel.avgAll",
                                                                        "fuel.avg3",
                                                                        "fuel.avg5",
                                                                        "fuel.avgRolling",
                                                                        "fuel.lapsRemaining",
                                                                        "fuel.timeRemaining",
                                                                        "fuel.requiredToFinish",
                                                                        "fuel.projectedAtFinish",
                                                                        "fuel.surplusLaps",
                                                                        "fuel.deficitLiters",
                                                                        "fuel.deficitLaps",
                                                                        "fuel.targetPerLap",
                                                                        "fuel.trend",
                                                                        "session.raceLapsRemaining",
                                                                        "session.state"};

// What the per-frame update worked out about the frame, for the channels.
struct FrameTerms {
  bool fresh = false;     // timing data at most 500 ms old (or no age given)
  bool driving = false;   // on track, not paused, not loading, fresh
  bool counting = false;  // driving on a lap (lap_count > 0)
  bool new_sample = false;
};

// Works out the frame's progress, delta and trend from `reading` (the delta step's, or none)
// with the game's and the last known fallbacks, advances the sectors, and writes every
// timing, sector, statistics, fuel, strategy and state channel into `values`.
void write_session_channels(LiveSession& session, const model::SessionInput& input,
                            std::span<double> values, const FrameTerms& terms,
                            const std::optional<DeltaReading>& reading,
                            const EngineSettings& settings);

}  // namespace varnell_core::session::live

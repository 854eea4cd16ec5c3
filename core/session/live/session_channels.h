#pragma once

#include <optional>
#include <span>

#include "games/session_input.h"
#include "session/live/live_session.h"

// Internal to the live session: the last step of the per-frame update.
namespace varnell_core::session::live {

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
void write_session_channels(LiveSession& session, const games::SessionInput& input,
                            std::span<double> values, const FrameTerms& terms,
                            std::optional<DeltaReading> reading, const EngineSettings& settings);

}  // namespace varnell_core::session::live

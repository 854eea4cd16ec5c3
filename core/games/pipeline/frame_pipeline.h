#pragma once

// One frame of a game other than GT7 through the engine's frame values, the derived
// channels and the live session. Engine thread.

#include <span>
#include <vector>

#include "derived/derived_channels.h"
#include "model/engine_settings.h"
#include "model/session_input.h"
#include "normalized/frame.h"
#include "session/live/live_session.h"

namespace varnell_core::games::pipeline {

// The game's DIRECT channels (NaN included) replace the frame's; the derived channels are
// computed over the result with `dt_s` and `session_ms`, and the live session follows
// `input` (the frame's snapshot after `update_source_identity`). Then every finite value of
// the game wins in `values`, so a game that reports a derived channel itself is shown as it
// said while the session saw the computed one. The session's notices of this frame.
std::vector<session::records::SessionNotice> run_frame_pipeline(
    derived::DerivedState& derived, session::live::LiveSession& session, normalized::Values& values,
    std::span<const double, normalized::kChannelCount> game_values,
    const model::SessionInput& input, double dt_s, double session_ms,
    const model::EngineSettings& settings);

}  // namespace varnell_core::games::pipeline

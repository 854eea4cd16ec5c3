/*
 * Copies a game's channels into the shared values in two passes, with the derivation and the live
 * session between them; the order decides which numbers each step sees.
 */
#include "games/pipeline/frame_pipeline.h"

#include <cmath>

#include "normalized/channel_catalogue.h"

namespace varnell_core::games::pipeline {

std::vector<session::records::SessionNotice> run_frame_pipeline(
    derived::DerivedState& derived, session::live::LiveSession& session, normalized::Values& values,
    std::span<const double, normalized::kChannelCount> game_values,
    const model::SessionInput& input, double dt_s, double session_ms,
    const model::EngineSettings& settings) {
  for (std::size_t i = 0; i < normalized::kChannelCount; ++i)
    if (normalized::is_direct(i)) values[i] = game_values[i];
  // Frames off track, paused or loading still go through both calls below; only this flag tells
  // the derivation apart.
  const bool driving = input.on_track && !input.paused && !input.loading;
  derived::compute_derived_channels(derived, values, dt_s, session_ms, settings, driving);
  auto notices =
      session::live::update_live_session(session, input, values, dt_s, session_ms, settings);
  // Must stay after the session update. A NaN or infinity from the game leaves the value already
  // in place.
  for (std::size_t i = 0; i < normalized::kChannelCount; ++i)
    if (std::isfinite(game_values[i])) values[i] = game_values[i];
  return notices;
}

}  // namespace varnell_core::games::pipeline

/*
 * Carries Max's quiet flag through a reset and turns an answer into the engineer call that the
 * events send.
 */
#include "engine/engineer/engineer_state.h"

#include <utility>

namespace varnell_core::engine::engineer {

// The right-hand side reads max.quiet before the assignment replaces max.
void max_reset(MaxState& max) { max = MaxState{max.quiet, std::nullopt}; }

std::optional<MaxAnswer> on_max_heard(MaxState& /*max*/, std::string_view /*text*/,
                                      bool /*comments*/, std::span<const double> /*values*/,
                                      std::span<const model::CarStanding> /*standings*/,
                                      double /*now_ms*/) {
  return std::nullopt;
}

std::optional<MaxAnswer> max_box_reminder(MaxState& /*max*/, std::span<const double> /*values*/) {
  return std::nullopt;
}

void max_record_lap(MaxState& /*max*/, double /*time_ms*/, bool /*valid*/,
                    std::span<const std::optional<double>> /*sector_times*/) {}

// The answer is taken by value and emptied into the call, so a caller done with its own should
// move it in.
events::EngineerCall max_call(MaxAnswer answer) {
  return {"max", events::CallTier::Critical, std::move(answer.clips), std::move(answer.note)};
}

}  // namespace varnell_core::engine::engineer

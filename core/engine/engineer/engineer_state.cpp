#include "engine/engineer/engineer_state.h"

#include <utility>

namespace varnell_core::engine::engineer {

void engineer_reset(EngineerQueue& queue) { queue = EngineerQueue{queue.level, {}}; }

void max_reset(MaxState& max) { max = MaxState{max.quiet, std::nullopt}; }

std::optional<events::EngineerCall> engineer_rules(EngineerQueue& /*queue*/,
                                                   const normalized::Values& /*values*/,
                                                   double /*now_ms*/) {
  return std::nullopt;
}

std::optional<MaxAnswer> on_max_heard(MaxState& /*max*/, std::string_view /*text*/,
                                      bool /*comments*/, const normalized::Values& /*values*/,
                                      std::span<const model::CarStanding> /*standings*/,
                                      double /*now_ms*/) {
  return std::nullopt;
}

std::optional<MaxAnswer> max_box_reminder(MaxState& /*max*/, const normalized::Values& /*values*/) {
  return std::nullopt;
}

events::EngineerCall max_call(MaxAnswer answer) {
  return {"max", events::CallTier::Critical, std::move(answer.clips), std::move(answer.note)};
}

}  // namespace varnell_core::engine::engineer

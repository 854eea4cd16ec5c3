#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "json/json_fwd.h"
#include "training/training_goal.h"

// The parameters of the goal requests that carry a record. Each reads an object, or an array
// of exactly its three values in field order; an unknown key, a key given twice, a missing
// required field or a wrong type is refused with the JSON reader's message (no position).
namespace varnell_core::training {

// training_goal_create: all three required.
struct CreateGoal {
  std::string sessionId;
  std::uint32_t zone = 0;  // 0 is read, and then matches no finding
  std::string exercise;

  bool operator==(const CreateGoal&) const = default;
};

// training_goal_update: a field left out (or null) is not changed.
struct GoalPatch {
  std::string id;
  std::optional<GoalState> state;
  std::optional<std::string> notes;

  bool operator==(const GoalPatch&) const = default;
};

Result<CreateGoal> parse_create_goal(const json::Value& params);
Result<GoalPatch> parse_goal_patch(const json::Value& params);

}  // namespace varnell_core::training

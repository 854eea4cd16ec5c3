#pragma once
// Training goal requests: the driver's goals in "training.json" (training/), each request
// under the process's training lock. The record-carrying requests read their parameters
// before the store is touched.
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// No parameters (anything given is ignored): the stored goals in stored order.
Result<json::Value> training_goals_request(const Request& request);
// A CreateGoal (`sessionId`, `zone`, `exercise`): the new goal, or the stored one that
// already holds this session, zone and exercise.
Result<json::Value> training_goal_create_request(const Request& request);
// A GoalPatch (`id`, optional `state` and `notes`): the changed goal.
Result<json::Value> training_goal_update_request(const Request& request);
// `id` (text_param; missing or no text matches no goal): null.
Result<json::Value> training_goal_delete_request(const Request& request);
// `id` (text_param): the goal's source, or null when its lap gives no trace any more.
Result<json::Value> training_goal_source_request(const Request& request);

inline constexpr Method kTrainingMethods[] = {
    {"training_goals", training_goals_request},
    {"training_goal_create", training_goal_create_request},
    {"training_goal_update", training_goal_update_request},
    {"training_goal_delete", training_goal_delete_request},
    {"training_goal_source", training_goal_source_request},
};

}  // namespace varnell_core::bridge

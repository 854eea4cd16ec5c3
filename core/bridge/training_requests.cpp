#include "bridge/training_requests.h"

#include <utility>

#include "bridge/params.h"
#include "bridge/request.h"
#include "training/goal_create.h"
#include "training/goal_edits.h"
#include "training/goal_params.h"

namespace varnell_core::bridge {

namespace {

Result<json::Value> goal_answer(Result<training::TrainingGoal> goal) {
  VARNELL_TRY(goal);
  return training::training_goal_value(*goal);
}

// No parameters (anything given is ignored): the stored goals in stored order.
Result<json::Value> training_goals_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto goals, training::list_training_goals(request.data_dir));
  json::Value out = json::Value::array();
  for (const auto& goal : goals) out.push_back(training::training_goal_value(goal));
  return out;
}

// A CreateGoal (`sessionId`, `zone`, `exercise`): the new goal, or the stored one that
// already holds this session, zone and exercise.
Result<json::Value> training_goal_create_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto create, training::parse_create_goal(request.params));
  return goal_answer(training::create_training_goal(request.data_dir, create));
}

// A GoalPatch (`id`, optional `state` and `notes`): the changed goal.
Result<json::Value> training_goal_update_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto patch, training::parse_goal_patch(request.params));
  return goal_answer(training::update_training_goal(request.data_dir, patch));
}

// `id` (text_param; missing or no text matches no goal): null.
Result<json::Value> training_goal_delete_request(const Request& request) {
  VARNELL_TRY(
      training::delete_training_goal(request.data_dir, text_param_view(request.params, "id")));
  return json::Value(nullptr);
}

// `id` (text_param): the goal's source, or null when its lap gives no trace any more.
Result<json::Value> training_goal_source_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(
      auto source,
      training::find_goal_source_lap(request.data_dir, text_param_view(request.params, "id")));
  if (!source) return json::Value(nullptr);
  return training::goal_source_value(*source);
}

constexpr Method kTrainingMethods[] = {
    {"training_goals", training_goals_request, kEngineer},
    {"training_goal_create", training_goal_create_request, kLocalWrite},
    {"training_goal_update", training_goal_update_request, kLocalWrite},
    {"training_goal_delete", training_goal_delete_request, kLocalWrite},
    {"training_goal_source", training_goal_source_request, kEngineer},
};

}  // namespace

std::span<const Method> training_methods() { return kTrainingMethods; }

}  // namespace varnell_core::bridge

/*
 * Turns request parameters into typed records. A shape lists the accepted keys, and the readers
 * address its fields by position in that list. Both parsers go through read_params, which turns a
 * reader's error into the text of the Result.
 */
#include "training/goal_params.h"

#include <array>
#include <string_view>
#include <utility>

#include "json/record.h"

namespace varnell_core::training {

namespace {

// The positions are the indexes used in read_create_goal: 0 is sessionId, 1 zone, 2 exercise.
// Moving a key here without its index there would read the wrong field.
constexpr std::array<std::string_view, 3> kCreateKeys = {"sessionId", "zone", "exercise"};
constexpr json::RecordShape kCreateShape{"struct CreateGoal", kCreateKeys, json::ArrayLength::Exact,
                                         json::UnknownKeys::Refuse};
constexpr std::array<std::string_view, 3> kPatchKeys = {"id", "state", "notes"};
constexpr json::RecordShape kPatchShape{"struct GoalPatch", kPatchKeys, json::ArrayLength::Exact,
                                        json::UnknownKeys::Refuse};

CreateGoal read_create_goal(const json::Node& node) {
  const json::Record record(node, kCreateShape);
  CreateGoal goal;
  record.read(0, goal.sessionId, json::as_string);
  record.read(1, goal.zone, json::as_u32);
  record.read(2, goal.exercise, json::as_string);
  // After the values, as a streaming reader meets a bad value before it misses a field.
  record.require({0, 1, 2});
  return goal;
}

GoalPatch read_goal_patch(const json::Node& node) {
  const json::Record record(node, kPatchShape);
  GoalPatch patch;
  record.read(0, patch.id, json::as_string);
  // The stored file's state reader is used here too, so a patch accepts the same three texts.
  record.read_optional(1, patch.state, read_goal_state);
  record.read_optional(2, patch.notes, json::as_string);
  record.require({0});
  return patch;
}

// The result type follows the reader's return type: read_create_goal gives Result<CreateGoal>.
template <class F>
auto read_params(const json::Value& params, F&& read)
    -> Result<decltype(read(std::declval<const json::Node&>()))> {
  auto record = json::read_value(params, std::forward<F>(read));
  if (!record) return fail(json::json_error_text(record.error()));
  return std::move(record).value();
}

}  // namespace

Result<CreateGoal> parse_create_goal(const json::Value& params) {
  return read_params(params, read_create_goal);
}

Result<GoalPatch> parse_goal_patch(const json::Value& params) {
  return read_params(params, read_goal_patch);
}

}  // namespace varnell_core::training

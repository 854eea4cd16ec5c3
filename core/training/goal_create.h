#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "training/goal_params.h"
#include "training/training_goal.h"

// The goal requests that read "gt7.db": making a goal from one zone finding of a session's
// coaching report, and finding the stored lap a goal came from. Each opens its own
// connection (open_database_in) and drops it before it answers. Any thread.
namespace varnell_core::training {

inline constexpr std::string_view kSessionNotFound = "session not found";
inline constexpr std::string_view kExerciseUnavailable = "exercise is unavailable for this session";
inline constexpr std::string_view kZoneNotFound = "zone not found";
inline constexpr std::string_view kReferenceLapNotFound = "reference lap not found";
inline constexpr std::string_view kSectionUnavailable = "section unavailable";
inline constexpr std::string_view kInvalidExerciseSource = "invalid exercise source";
inline constexpr std::string_view kGoalLimitReached = "training goal limit reached (200)";

// Holds training_lock for the whole run, database reads and report included. Rebuilds the
// session's report from its stored analyses and takes the first zone finding of that zone
// and kind (an own session only, with at least two valid laps and enough for sections); the
// goal's source is the zone's best lap where its braking began. A goal that already holds
// this session, zone and exercise is answered as it is stored (before the limit is
// tested); otherwise the new goal is appended and saved. The first failing check, in order:
// kPoisonedLock; the database's text; kSessionNotFound; kExerciseUnavailable;
// kZoneNotFound; kReferenceLapNotFound; kSectionUnavailable; kInvalidExerciseSource; the
// load's text; kGoalLimitReached; the save's text.
Result<TrainingGoal> create_training_goal(const std::filesystem::path& data_dir,
                                          const CreateGoal& request);

// The source of the goal with that id when its lap still gives a trace, else none (the lap
// or its session deleted, or neither trace nor samples left). Holds training_lock only
// while it loads the goals. Errors: those of list_training_goals, kGoalNotFound, the
// database's text.
Result<std::optional<GoalSource>> find_goal_source_lap(const std::filesystem::path& data_dir,
                                                       std::string_view id);

}  // namespace varnell_core::training

/*
 * Turns one finding of a session's report into a stored goal, and traces a stored goal back to its
 * lap. Creation builds a candidate from the database first; only then does it take the directory
 * lock, load the goal list, look for a goal with the same exercise and save. The lookup goes the
 * other way, from the goal list to the database, and writes nothing.
 */
#include "training/goal_create.h"

#include <algorithm>
#include <string>
#include <utility>

#include "analysis/report/session_report.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/laps/stored_lap_reads.h"
#include "training/goal_change.h"
#include "training/goal_edits.h"
#include "training/training_file.h"
#include "training/training_lock.h"
#include "util/clock.h"
#include "util/uuid.h"

namespace varnell_core::training {

namespace {

namespace db = storage::db;
namespace report = analysis::report;

// The goal the report offers for the request, not yet stored.
Result<TrainingGoal> goal_from_report(const std::filesystem::path& data_dir,
                                      const CreateGoal& request) {
  VARNELL_ASSIGN_OR_RETURN(auto database, db::open_database_in(data_dir));
  VARNELL_ASSIGN_OR_RETURN(auto session, db::load_session(database, request.sessionId));
  if (!session) return fail(std::string(kSessionNotFound));
  VARNELL_ASSIGN_OR_RETURN(auto analyses,
                           storage::laps::load_lap_analyses(database, request.sessionId));
  const report::SessionReport built = report::build_session_report(analyses);

  // Findings of another driver's laps, or of too few laps, make no exercise.
  const db::StoredSession& stored = *session;
  if (stored.driver || built.notEnoughLaps || built.validLaps < 2 ||
      !is_exercise_name(request.exercise))
    return fail(std::string(kExerciseUnavailable));
  const auto finding =
      std::find_if(built.findings.begin(), built.findings.end(), [&](const report::Finding& f) {
        // The zone is optional on a finding: testing it first keeps the dereference valid and
        // passes over findings that belong to no zone.
        return f.zone && *f.zone == request.zone && f.kind == request.exercise;
      });
  if (finding == built.findings.end()) return fail(std::string(kExerciseUnavailable));
  const auto zone =
      std::find_if(built.zones.begin(), built.zones.end(),
                   [&](const report::ReportZone& z) { return z.zone == request.zone; });
  if (zone == built.zones.end()) return fail(std::string(kZoneNotFound));
  const auto lap = std::find_if(
      built.laps.begin(), built.laps.end(),
      [&](const report::ReportLap& l) { return l.lapId == zone->bestLapId && l.valid; });
  if (lap == built.laps.end()) return fail(std::string(kReferenceLapNotFound));

  // One reading of the clock serves both stamps, so a goal that was never updated has equal
  // createdMs and updatedMs.
  const auto now = static_cast<std::uint64_t>(util::now_unix_ms());
  TrainingGoal goal;
  goal.id = util::new_uuid_v4();
  // Must come before the next line, which dereferences the fraction.
  if (!zone->bestStartFraction) return fail(std::string(kSectionUnavailable));
  goal.source = {stored.id, lap->lapId, lap->lap, lap->timeMs, *zone->bestStartFraction};
  goal.context = stored.context;
  goal.carName = stored.carName;
  goal.trackName = stored.trackName;
  goal.zone = request.zone;
  goal.exercise = request.exercise;
  goal.createdMs = now;
  goal.updatedMs = now;
  // The save does not check goals, but the load does: one invalid goal in the file would make
  // every later load refuse the whole document, so it has to be stopped here.
  if (!goal_is_valid(goal)) return fail(std::string(kInvalidExerciseSource));
  return goal;
}

}  // namespace

Result<TrainingGoal> create_training_goal(const std::filesystem::path& data_dir,
                                          const CreateGoal& request) {
  VARNELL_ASSIGN_OR_RETURN(const auto held, training_lock().take());
  VARNELL_ASSIGN_OR_RETURN(auto goal, goal_from_report(data_dir, request));

  // Taken after the report is built, so another process waits for the directory only during the
  // load and the save.
  VARNELL_ASSIGN_OR_RETURN(auto change, begin_goal_change(data_dir));
  auto& goals = change.goals;
  const auto stored = std::find_if(goals.begin(), goals.end(), [&](const TrainingGoal& g) {
    return same_exercise(g, request.sessionId, request.zone, request.exercise);
  });
  // A repeated request writes nothing and gets the stored goal with its own state and notes, not
  // the fresh candidate.
  if (stored != goals.end()) return *stored;
  // With 199 goals one more fits and makes 200; a list of 201 would be refused by the next load.
  if (goals.size() >= kMaxTrainingGoals) return fail(std::string(kGoalLimitReached));
  // Appends a copy, because `goal` is still returned after the list has been moved into the save.
  goals.push_back(goal);
  if (auto saved = save_training_goals(data_dir, std::move(goals)); !saved)
    return fail(saved.error());
  return goal;
}

Result<std::optional<GoalSource>> find_goal_source_lap(const std::filesystem::path& data_dir,
                                                       std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto goals, list_training_goals(data_dir));
  const auto goal =
      std::find_if(goals.begin(), goals.end(), [&](const TrainingGoal& g) { return g.id == id; });
  if (goal == goals.end()) return fail(std::string(kGoalNotFound));

  VARNELL_ASSIGN_OR_RETURN(auto database, db::open_database_in(data_dir));
  const GoalSource& source = goal->source;
  VARNELL_ASSIGN_OR_RETURN(
      auto trace, storage::laps::load_lap_trace(database, source.sessionId,
                                                {source.lap, source.timeMs, source.lapId}));
  // No trace is a successful answer without a source; only an unknown goal id is an error of its
  // own.
  if (!trace) return std::optional<GoalSource>();
  return std::optional<GoalSource>(source);
}

}  // namespace varnell_core::training

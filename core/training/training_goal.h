#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/session_context.h"
#include "json/json_fwd.h"

// Training goals: an exercise the driver takes from one zone of one lap of a session's
// coaching report and follows over time. The records, the rule every stored goal passes,
// and their JSON forms (the stored text in field order, answer values in key order). Pure;
// any thread.
namespace varnell_core::training {

// The stored lap and the place on it that a goal came from. Members keep their JSON keys.
struct GoalSource {
  std::string sessionId;
  std::string lapId;
  std::int32_t lap = 0;  // the lap's number; any value
  double timeMs = 0;     // the lap's time (ms)
  double fraction = 0;   // where the zone lies on the lap, 0-1

  bool operator==(const GoalSource&) const = default;
};

// In stored order; a new goal is planned.
enum class GoalState : std::uint8_t { Planned, Practicing, Completed };

struct TrainingGoal {
  std::string id;  // unique within the document
  GoalSource source;
  context::SessionContext context;  // of the source session
  std::string carName;              // for display; may be empty
  std::string trackName;            // for display; may be empty
  std::uint32_t zone = 0;           // the report's zone number, 1 or more
  std::string exercise;             // one of kExerciseNames
  GoalState state = GoalState::Planned;
  std::string notes;            // at most kMaxNotesChars characters
  std::uint64_t createdMs = 0;  // Unix ms
  std::uint64_t updatedMs = 0;  // Unix ms of the last change

  bool operator==(const TrainingGoal&) const = default;
};

// The whole "training.json" document.
struct FileData {
  std::uint32_t version = 1;
  std::vector<TrainingGoal> goals;  // stored order: new goals go at the end, nothing sorts
};

inline constexpr std::uint32_t kTrainingDataVersion = 1;
inline constexpr std::size_t kMaxTrainingGoals = 200;
inline constexpr std::size_t kMaxNotesChars = 2'000;  // Unicode code points, not bytes

// The ten zone finding kinds of the coaching report, matched exactly (case included).
inline constexpr std::array<std::string_view, 10> kExerciseNames = {
    "brakeLater",       "brakeEarlier",       "carryMoreSpeed",
    "fasterBrakeBuild", "harderInitialBrake", "earlierThrottle",
    "sectionLoss",      "lessCoasting",       "inconsistentBrakePoint",
    "lockups"};

// "planned", "practicing", "completed".
std::string_view goal_state_text(GoalState state);
// One of the three texts inside a typed-record reader; another value throws the kit's
// ReadError ("unknown variant ...").
GoalState read_goal_state(const json::Node& node);

bool is_exercise_name(std::string_view text);
// At most kMaxNotesChars code points (an ill-formed UTF-8 sequence counts as one).
bool notes_fit(std::string_view notes);

// A non-empty id, session and lap id; a finite time above 0; a finite fraction from 0 to 1
// (negative zero counts as 0); a zone above 0; a known exercise; notes that fit. Nothing
// else is looked at.
bool goal_is_valid(const TrainingGoal& goal);

// The goal is the exercise `exercise` on zone `zone` of session `session_id`: at most one
// goal of a store answers one finding.
bool same_exercise(const TrainingGoal& goal, std::string_view session_id, std::uint32_t zone,
                   std::string_view exercise);

// The stored form: one compact object, keys in field order, the context's eight keys.
void write_training_goal(const TrainingGoal& goal, json::Writer& out);
// The stored document: {"version":1,"goals":[...]}.
std::string serialize_training_data(const std::vector<TrainingGoal>& goals);

// Strict readers of the stored form: every key exactly once, none other (the context skips
// keys it does not name, as every stored context does). Throw the kit's ReadError.
GoalSource read_goal_source(const json::Node& node);
TrainingGoal read_training_goal(const json::Node& node);
FileData read_file_data(const json::Node& node);

// Answer values: the same keys and value forms, objects in key order.
json::Value goal_source_value(const GoalSource& source);
json::Value training_goal_value(const TrainingGoal& goal);

}  // namespace varnell_core::training

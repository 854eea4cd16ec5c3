/*
 * Checks goals and converts them to and from JSON. One goal writer serves both the stored document
 * and the answer values. Reading mirrors it with nested readers, from document to goal to source.
 * The readers test keys, types and state names only; the value rules are in goal_is_valid, which
 * the reading side has to call itself.
 */
#include "training/training_goal.h"

#include <algorithm>
#include <cmath>

#include "json/json.h"
#include "json/record_form.h"
#include "util/unicode.h"

namespace varnell_core::training {

namespace {

// The position is the GoalState value, used in both directions: Planned is 0 and "planned" stands
// first. Changing the order of only one of them would give stored texts another state.
constexpr std::array<std::string_view, 3> kStates = {"planned", "practicing", "completed"};

constexpr std::array<std::string_view, 5> kSourceKeys = {"sessionId", "lapId", "lap", "timeMs",
                                                         "fraction"};
// The reader refuses a key that is not listed here. A field added to write_training_goal therefore
// has to be added here and in read_training_goal as well, or the next load refuses the saved
// document.
constexpr std::array<std::string_view, 11> kGoalKeys = {
    "id",       "source", "context", "carName",   "trackName", "zone",
    "exercise", "state",  "notes",   "createdMs", "updatedMs"};
constexpr std::array<std::string_view, 2> kFileKeys = {"version", "goals"};

constexpr json::WriteForm kGoalSourceForm{
    json::put("sessionId", &GoalSource::sessionId), json::put("lapId", &GoalSource::lapId),
    json::put("lap", &GoalSource::lap), json::put("timeMs", &GoalSource::timeMs),
    json::put("fraction", &GoalSource::fraction)};

}  // namespace

std::string_view goal_state_text(GoalState state) {
  return kStates[static_cast<std::size_t>(state)];
}

GoalState read_goal_state(const json::Node& node) {
  return static_cast<GoalState>(json::as_enum(node, kStates));
}

bool is_exercise_name(std::string_view text) {
  return std::find(kExerciseNames.begin(), kExerciseNames.end(), text) != kExerciseNames.end();
}

bool notes_fit(std::string_view notes) {
  // A code point (or an ill-formed sequence read as one) takes one to four bytes: only texts
  // between the two bounds are decoded, so a huge text costs no copy.
  if (notes.size() <= kMaxNotesChars) return true;
  // With the limit of 2,000, a text of 8,001 bytes holds at least 2,001 code points and is refused
  // undecoded. One of 1,500 three-byte characters has 4,500 bytes, so it is decoded, and fits.
  if (notes.size() > 4 * kMaxNotesChars) return false;
  return util::decode_utf8(notes).size() <= kMaxNotesChars;
}

bool goal_is_valid(const TrainingGoal& goal) {
  const GoalSource& source = goal.source;
  // Infinity would pass the test for a time above 0, so the time needs the finite test too.
  return !goal.id.empty() && !source.sessionId.empty() && !source.lapId.empty() &&
         std::isfinite(source.timeMs) && source.timeMs > 0 && std::isfinite(source.fraction) &&
         source.fraction >= 0 && source.fraction <= 1 && goal.zone != 0 &&
         is_exercise_name(goal.exercise) && notes_fit(goal.notes);
}

bool same_exercise(const TrainingGoal& goal, std::string_view session_id, std::uint32_t zone,
                   std::string_view exercise) {
  // The lap, state and notes take no part: a completed goal still answers for its zone, and a new
  // best lap in the session makes no second goal.
  return goal.source.sessionId == session_id && goal.zone == zone && goal.exercise == exercise;
}

void write_training_goal(const TrainingGoal& goal, json::Writer& out) {
  out.begin_object();
  out.key("id").string(goal.id);
  out.key("source");
  // The form writes the whole source object, braces included, as the value of the key just
  // written.
  kGoalSourceForm.write(out, goal.source);
  out.key("context").begin_object();
  // Writes only the members, so the braces of the context come from the calls around it.
  context::session_context_fields(goal.context, out);
  out.end_object();
  out.key("carName").string(goal.carName);
  out.key("trackName").string(goal.trackName);
  out.key("zone").uinteger(goal.zone);
  out.key("exercise").string(goal.exercise);
  out.key("state").string(goal_state_text(goal.state));
  out.key("notes").string(goal.notes);
  out.key("createdMs").uinteger(goal.createdMs);
  out.key("updatedMs").uinteger(goal.updatedMs);
  out.end_object();
}

// An empty list still gives a full document, {"version":1,"goals":[]}, which loads as no goals.
std::string serialize_training_data(const std::vector<TrainingGoal>& goals) {
  json::Writer out;
  out.begin_object();
  out.key("version").uinteger(kTrainingDataVersion);
  out.key("goals").begin_array();
  for (const auto& goal : goals) write_training_goal(goal, out);
  out.end_array();
  out.end_object();
  return out.take();
}

GoalSource read_goal_source(const json::Node& node) {
  const json::Fields fields(node, kSourceKeys, "struct GoalSource", json::UnknownKeys::Refuse);
  GoalSource source;
  source.sessionId = fields.require("sessionId", json::as_string);
  source.lapId = fields.require("lapId", json::as_string);
  source.lap = fields.require("lap", json::as_i32);
  source.timeMs = fields.require("timeMs", json::as_f64);
  source.fraction = fields.require("fraction", json::as_f64);
  return source;
}

// An error in a nested reader, such as a missing key of the source, leaves this function as an
// exception, so a partly filled goal is never returned.
TrainingGoal read_training_goal(const json::Node& node) {
  const json::Fields fields(node, kGoalKeys, "struct TrainingGoal", json::UnknownKeys::Refuse);
  TrainingGoal goal;
  goal.id = fields.require("id", json::as_string);
  goal.source = fields.require("source", read_goal_source);
  goal.context = fields.require("context", context::read_session_context);
  goal.carName = fields.require("carName", json::as_string);
  goal.trackName = fields.require("trackName", json::as_string);
  goal.zone = fields.require("zone", json::as_u32);
  goal.exercise = fields.require("exercise", json::as_string);
  goal.state = fields.require("state", read_goal_state);
  goal.notes = fields.require("notes", json::as_string);
  goal.createdMs = fields.require("createdMs", json::as_u64);
  goal.updatedMs = fields.require("updatedMs", json::as_u64);
  return goal;
}

FileData read_file_data(const json::Node& node) {
  const json::Fields fields(node, kFileKeys, "struct FileData", json::UnknownKeys::Refuse);
  FileData data;
  // Takes any u32; valid_goals compares it afterwards. The goals are read in either case, so a
  // document with version 2 and an extra key in a goal fails with the reader's message, not with
  // kInvalidTrainingData.
  data.version = fields.require("version", json::as_u32);
  data.goals = fields.require(
      "goals", [](const json::Node& goals) { return json::as_array(goals, read_training_goal); });
  return data;
}

// The value forms are the files' own text parsed, so that each record has one writer.
json::Value goal_source_value(const GoalSource& source) {
  json::Writer out;
  kGoalSourceForm.write(out, source);
  return json::parse_written(out.text());
}

// Uses the file's writer, so a key added there appears in the answers too.
json::Value training_goal_value(const TrainingGoal& goal) {
  json::Writer out;
  write_training_goal(goal, out);
  return json::parse_written(out.text());
}

}  // namespace varnell_core::training

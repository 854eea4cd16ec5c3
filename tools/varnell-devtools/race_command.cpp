// varnell-devtools race track|store --session ID [--data-dir DIR]
//
// Stands in for the engine's race tracking, which makes no tracker for demo or replay
// sources: `track` runs one race tracker over the steps on stdin,
//   {"startedAtMs":N,"steps":[
//     {"op":"observe","observed_at_ms":N,"clock_ms":N[,"speed":N][,"lap":N][,"position":N]
//      [,"pit_signal":"in"|"out"][,"standings":[CarStanding...]]},
//     {"op":"lap","at_ms":N,"summary":{LapSummary}},
//     {"op":"timing_break","at_ms":N}, {"op":"end","at_ms":N}]}
// (no speed: none; no pit signal: unknown), prints every non-empty update as one line of
// its stored text and stores it as the session writer does (the session's row made when
// missing, then the update). `store` stores one RaceUpdate text from stdin and prints null.
// A bad input or a failed store is "error: TEXT" (exit 1); bad arguments exit 2.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "data_dir_option.h"
#include "input_text.h"
#include "json/json.h"
#include "model/standings_json.h"
#include "output.h"
#include "platform/data_dir.h"
#include "session/race/race_tracker.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/race/race_events.h"
#include "util/words.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;
namespace race = session::race;
namespace records = session::records;

constexpr std::string_view kRaceUsage =
    "usage: varnell-devtools race track|store --session ID [--data-dir DIR] < INPUT\n";
// Bounds what standard input may hand the tool before anything is parsed.
constexpr std::size_t kMaxInputBytes = 64u << 20;

int race_usage_error(std::string_view text) {
  return varnell_devtools::usage_error(kRaceUsage, text);
}

// One step of the tracker's input.
struct RaceStep {
  enum class Op { Observe, Lap, TimingBreak, End } op = Op::Observe;
  race::RaceObservationInput observation;  // Observe
  std::int64_t at_ms = 0;                  // Lap, TimingBreak, End
  records::LapSummary summary;             // Lap
};

struct RaceSteps {
  std::int64_t started_at_ms = 0;
  std::vector<RaceStep> steps;
};

constexpr std::string_view kOps[] = {"observe", "lap", "timing_break", "end"};
constexpr std::string_view kSignals[] = {"out", "in"};
constexpr std::string_view kStepKeys[] = {"op",    "observed_at_ms", "clock_ms",   "speed",
                                          "lap",   "position",       "pit_signal", "standings",
                                          "at_ms", "summary"};
constexpr std::string_view kStepsKeys[] = {"startedAtMs", "steps"};

RaceStep read_step(const json::Node& node) {
  const json::Fields f(node, kStepKeys, "a step object");
  RaceStep step;
  step.op = static_cast<RaceStep::Op>(json::as_enum(f.required("op"), kOps));
  if (step.op != RaceStep::Op::Observe) {
    step.at_ms = f.require("at_ms", json::as_i64);
    if (step.op == RaceStep::Op::Lap)
      step.summary = f.require("summary", records::read_lap_summary);
    return step;
  }
  race::RaceObservationInput& in = step.observation;
  in.observed_at_ms = f.require("observed_at_ms", json::as_i64);
  in.clock_ms = f.require("clock_ms", json::as_f64);
  if (auto speed = f.optional("speed", json::as_f64)) {
    in.speed_present = true;
    in.speed = *speed;
  }
  in.lap = f.optional("lap", json::as_i32);
  in.position = f.optional("position", json::as_u32);
  if (auto signal =
          f.optional("pit_signal", [](const json::Node& n) { return json::as_enum(n, kSignals); }))
    in.pit_signal = *signal == 0 ? race::PitSignal::Out : race::PitSignal::In;
  in.standings =
      f.optional("standings", [](const json::Node& n) { return model::read_car_standings(n); });
  return step;
}

RaceSteps read_steps(const json::Node& node) {
  const json::Fields f(node, kStepsKeys, "a steps document");
  return RaceSteps{
      f.require("startedAtMs", json::as_i64),
      f.require("steps", [](const json::Node& n) { return json::as_array(n, read_step); })};
}

// The session writer's handling of one update: the session's row made when missing, then
// the update stored.
Status<> store_update(storage::db::Connection& db, std::string_view session_id,
                      const records::RaceUpdate& update) {
  VARNELL_TRY(storage::db::ensure_live_session(db, session_id));
  VARNELL_TRY(storage::race::record_race_events(db, session_id, update));
  return ok_status();
}

records::RaceUpdate run_step(race::RaceTracker& tracker, const RaceStep& step) {
  switch (step.op) {
    case RaceStep::Op::Observe: return race::fold_race_observation(tracker, step.observation);
    case RaceStep::Op::Lap: return race::race_lap_completed(tracker, step.at_ms, step.summary);
    case RaceStep::Op::TimingBreak: return race::race_timing_break(tracker, step.at_ms);
    case RaceStep::Op::End: return race::race_session_ended(tracker, step.at_ms);
  }
  return {};
}

int track_command(std::string_view session_id, const std::filesystem::path& data_dir,
                  std::string_view text) {
  auto steps = json::read_text(text, read_steps);
  if (!steps) return print_error(json::json_error_text(steps.error()));
  auto db = storage::db::open_database_in(data_dir);
  if (!db) return print_error(db.error().message);
  race::RaceTracker tracker(steps->started_at_ms);
  for (const RaceStep& step : steps->steps) {
    const records::RaceUpdate update = run_step(tracker, step);
    if (update.empty()) continue;  // the engine sends no empty update
    const std::string line = records::race_update_json(update) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (auto stored = store_update(*db, session_id, update); !stored)
      return print_error(stored.error());
  }
  return 0;
}

int store_command(std::string_view session_id, const std::filesystem::path& data_dir,
                  std::string_view text) {
  auto update = records::parse_race_update(text);
  if (!update) return print_error(json::json_error_text(update.error()));
  auto db = storage::db::open_database_in(data_dir);
  if (!db) return print_error(db.error().message);
  if (auto stored = store_update(*db, session_id, *update); !stored)
    return print_error(stored.error());
  std::printf("null\n");
  return 0;
}

}  // namespace

int run_race(Args args) {
  if (args.empty()) return race_usage_error("");
  const std::string_view action = args[0];
  if (action != "track" && action != "store") return race_usage_error("");
  std::optional<std::string> session_id;
  std::optional<std::filesystem::path> data_dir;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--session" && i + 1 < args.size())
      session_id = args[++i];
    else if (arg == "--data-dir" && i + 1 < args.size())
      data_dir = args[++i];
    else
      return race_usage_error("unexpected argument: " + std::string(arg) + "\n");
  }
  if (!session_id || util::trim_white_space(*session_id).empty())
    return race_usage_error("--session needs a session id\n");
  auto text = read_stream_text(stdin, kMaxInputBytes);
  if (!text) return print_error(text.error());
  const auto dir = data_dir_option(data_dir);
  if (!dir) return print_error(platform::kDataDirNotAbsolute);
  return action == "track" ? track_command(*session_id, *dir, *text)
                           : store_command(*session_id, *dir, *text);
}

}  // namespace varnell_devtools

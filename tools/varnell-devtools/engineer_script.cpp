/*
 * Reads an engineer script into typed steps and plays them through one VoiceStep, writing calls
 * and completed laps as JSON lines. Parsing goes from a line's JSON value through read_action to
 * one alternative of the step's variant. The run keeps three things between steps: the channel
 * values, the standings and the time of the last frame. Laps and heard sentences have no time or
 * values of their own and use what earlier lines left, so the order of the lines matters.
 */
#include "engineer_script.h"

#include <cmath>
#include <string>

#include "engine/events/engine_event_json.h"
#include "engineer/voice/voice_step.h"
#include "json/json.h"
#include "model/standings_json.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "script_lines.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;
using Step = EngineerScriptStep;
using Action = decltype(Step::action);

constexpr std::string_view kEngineerStepKeys[] = {"t",        "v",          "lap",   "standings",
                                                  "settings", "newSession", "heard", "comments"};

// Channel names become catalogue positions here, so the run can index the values directly. The
// code counts on the json::fail functions not returning: *index is read right after the check with
// no other guard.
std::vector<std::pair<std::size_t, double>> read_values(const json::Node& node) {
  if (!node.is_object()) json::fail_type(node, "a map of channel values");
  std::vector<std::pair<std::size_t, double>> out;
  out.reserve(node.members.size());
  for (const auto& member : node.members) {
    const auto index = normalized::find_channel(member.key.view());
    if (!index) json::fail_at(member.value, "unknown channel `" + member.key.str() + "`");
    out.emplace_back(*index,
                     member.value.is_null() ? normalized::kAbsent : json::as_f64(member.value));
  }
  return out;
}

// "v" may be left out: {"t":100} is a frame at 100 ms with the values unchanged.
Step::Frame read_frame(const json::Fields& f) {
  Step::Frame frame;
  frame.t = f.require("t", json::as_f64);
  if (!std::isfinite(frame.t)) json::fail_type(f.required("t"), "a finite time");
  if (const auto* v = f.get("v")) frame.values = read_values(*v);
  return frame;
}

Action read_action(const json::Node& node) {
  const json::Fields f(node, kEngineerStepKeys, "a script object", json::UnknownKeys::Refuse);
  int given = 0;
  // "v" and "comments" are not counted because they only accompany "t" and "heard". A line with
  // both "t" and "lap" gives 2 and is refused, as is a lone "v", which gives 0.
  for (const auto key : {"t", "lap", "standings", "settings", "newSession", "heard"})
    given += f.get(key) != nullptr;
  if (given != 1 || (f.get("v") && !f.get("t")) || (f.get("comments") && !f.get("heard")))
    json::fail_at(node,
                  "a line holds one of `t` (with `v`), `lap`, `standings`, `settings`, "
                  "`newSession`, `heard` (with `comments`)");
  if (f.get("t")) return read_frame(f);
  if (const auto* heard = f.get("heard")) {
    Step::Heard out{json::as_string(*heard), false};
    if (const auto* comments = f.get("comments")) out.comments = json::as_bool(*comments);
    return out;
  }
  if (const auto* lap = f.get("lap")) return Step::Lap{session::records::read_lap_summary(*lap)};
  if (const auto* cars = f.get("standings"))
    return Step::Standings{model::read_car_standings(*cars)};
  if (const auto* s = f.get("settings"))
    return Step::Settings{model::deserialize_engine_settings(*s)};
  // One counted key is known to be present and the other five have been ruled out, so "newSession"
  // must be there.
  if (!json::as_bool(f.required("newSession")))
    json::fail_at(f.required("newSession"), "`newSession` must be true");
  return Step::NewSession{};
}

// A time as JSON: a whole number without a fraction.
std::string time_text(double t) {
  // The bound lies just under 2^53, so the cast is in range and exact. 1500.0 prints as 1500,
  // while a tail time such as 16.67 goes to format_f64.
  if (std::abs(t) < 9.0e15 && std::floor(t) == t)
    return std::to_string(static_cast<std::int64_t>(t));
  return json::format_f64(t);
}

// The call as its engineer event's "d".
std::string call_text(const model::EngineerCall& call) {
  // The payload is cut out by position: the 20 characters of kHead go from the front and the
  // closing brace from the end. This depends on the event text putting "t" before "d", without
  // spaces, and nothing after "d".
  const std::string line = engine::events::engine_event_json(engine::events::engineer_event(call));
  constexpr std::string_view kHead = R"({"t":"engineer","d":)";
  // Without this check a shorter line would make the unsigned length below wrap around or the
  // start lie past the end.
  if (line.size() < kHead.size() + 1) return "null";
  return line.substr(kHead.size(), line.size() - kHead.size() - 1);
}

}  // namespace

Result<std::vector<Step>> parse_engineer_script(std::string_view text) {
  return parse_script_steps<Step>(text,
                                  [](const json::Value& value, std::size_t line) -> Result<Step> {
                                    auto action = json::read_value(value, read_action);
                                    if (!action) return fail(json::json_error_text(action.error()));
                                    return Step{line, std::move(action).value()};
                                  });
}

EngineerScriptTotals run_engineer_script(const std::vector<Step>& steps, double tail_ms,
                                         const std::function<void(std::string_view)>& out) {
  engineer::voice::VoiceStep voice;
  model::EngineSettings on;
  on.engineerEnabled = true;
  voice.on_settings(on);
  // Until the first frame line, channels are absent and the time is 0, so a lap or sentence placed
  // earlier sees just that.
  normalized::Values values = normalized::absent_values();
  std::vector<model::CarStanding> standings;
  double t = 0;
  EngineerScriptTotals totals;

  const auto say = [&](const std::optional<model::EngineerCall>& call) {
    if (!call) return;
    ++totals.calls;
    out("{\"t\":" + time_text(t) + ",\"engineer\":" + call_text(*call) + "}");
  };
  const auto frame = [&] {
    ++totals.frames;
    auto calls = voice.on_frame(values, t);
    say(calls.rule);
    say(calls.max);
  };

  for (const Step& step : steps) {
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, Step::Frame>) {
            // Only the channels named in the line change. The time must be set before frame() is
            // called, since frame() and say() read t by reference.
            for (const auto& [index, value] : a.values) values[index] = value;
            t = a.t;
            frame();
          } else if constexpr (std::is_same_v<A, Step::Lap>) {
            ++totals.laps;
            out("{\"t\":" + time_text(t) + ",\"lapCompleted\":" + std::to_string(a.lap.number) +
                "}");
            // The lap is judged with the standings read so far, so a standings line belongs before
            // its lap.
            voice.on_lap(a.lap, values, standings);
          } else if constexpr (std::is_same_v<A, Step::Standings>) {
            standings = a.cars;
          } else if constexpr (std::is_same_v<A, Step::Settings>) {
            voice.on_settings(a.settings);
          } else if constexpr (std::is_same_v<A, Step::Heard>) {
            if (auto heard = voice.on_heard(a.text, a.comments, values, standings, t))
              say(std::move(heard->call));
          } else {
            // NewSession is the one alternative left; a new kind of step added to the variant
            // would also land here unless it gets its own branch. The values, standings and time
            // kept by this function are not reset.
            voice.on_new_session();
          }
        },
        step.action);
  }
  // Frame k of the tail at k × 1000/60 ms, counted in whole milliseconds × 60 so that a tail
  // of a whole second ends on its 60th frame.
  const double last = t;
  // Times are computed from k, not by adding up, so rounding does not build up. A tail of 20 ms
  // gives one frame (1000 <= 1200, but 2000 is not), and a tail of 0 gives none.
  for (std::uint64_t k = 1; static_cast<double>(k) * 1000.0 <= tail_ms * 60.0; ++k) {
    t = last + static_cast<double>(k) * 1000.0 / 60.0;
    frame();
  }
  return totals;
}

}  // namespace varnell_devtools

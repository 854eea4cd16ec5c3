/*
 * Turns the text of an engine script into a list of checked steps. parse_engine_script passes the
 * text to the shared line reader together with parse_engine_step, which looks at one line's JSON
 * value: first its member names, then the trigger, then the action, stopping at the first problem.
 * Nothing is run here and no state is carried from one line to the next. Internal command names
 * are looked up while parsing, so a wrong name is refused before the script starts.
 */
#include "engine_script.h"

#include <array>

#include "script_lines.h"

namespace varnell_devtools {
namespace {

namespace json = varnell_core::json;
using varnell_core::fail;

constexpr std::array<std::string_view, 7> kInternalNames = {
    "enterMaintenance", "enterMaintenanceFlushRecorder", "leaveMaintenance",
    "queryBusy",        "enterMaintenanceIfIdle",        "reconnect",
    "shutdown"};
constexpr std::array<std::string_view, 9> kEngineStepKeys = {
    "at_ms", "after", "count", "cmd", "request", "params", "internal", "feed", "hold_ms"};

varnell_core::Result<EngineScriptStep> parse_engine_step(const json::Value& v, std::size_t line) {
  if (!v.is_object()) return fail(std::string("not a JSON object"));
  // A misspelt member has to be refused: with "atms" in place of "at_ms" the step would have no
  // trigger and would run at once.
  for (const auto& member : v.members()) {
    bool known = member.key == "quit";
    for (std::string_view k : kEngineStepKeys) known = known || member.key == k;
    if (!known) return fail("unknown member \"" + std::string(member.key) + "\"");
  }
  EngineScriptStep step;
  step.line = line;
  if (v.contains("at_ms")) {
    step.at_ms = whole_number(v.at("at_ms"));
    if (!step.at_ms) return fail(std::string("\"at_ms\" must be a whole number of ms"));
  }
  if (v.contains("after")) {
    if (!v.at("after").is_string()) return fail(std::string("\"after\" must be a notice kind"));
    step.after = v.at("after").get<std::string>();
  }
  if (v.contains("count")) {
    const auto count = whole_number(v.at("count"));
    if (!count || *count == 0) return fail(std::string("\"count\" must be a whole number from 1"));
    if (!step.after) return fail(std::string("\"count\" needs \"after\""));
    step.count = *count;
  }
  if (step.at_ms && step.after) return fail(std::string("give \"at_ms\" or \"after\", not both"));

  // Each block below overwrites step.action, so of two actions in one line the last would win
  // silently; the count refuses that. It also catches a line with none, such as {"at_ms":500},
  // which would otherwise pass as a Command, the variant's first alternative.
  int actions = 0;
  if (v.contains("cmd")) {
    ++actions;
    step.action = EngineScriptStep::Command{v.at("cmd")};
  }
  if (v.contains("request")) {
    ++actions;
    if (!v.at("request").is_string()) return fail(std::string("\"request\" must be a method name"));
    // A request without "params" gets an empty object, so the step carries a JSON object either
    // way.
    step.action =
        EngineScriptStep::Request{v.at("request").get<std::string>(),
                                  v.contains("params") ? v.at("params") : json::Value::object()};
  } else if (v.contains("params")) {
    return fail(std::string("\"params\" needs \"request\""));
  }
  if (v.contains("internal")) {
    ++actions;
    const json::Value& name = v.at("internal");
    if (!name.is_string() || !is_internal_command_name(name.get<std::string>()))
      return fail(std::string("unknown internal command"));
    step.action = EngineScriptStep::Internal{name.get<std::string>()};
  }
  if (v.contains("feed")) {
    ++actions;
    const json::Value& feed = v.at("feed");
    if (feed != "pause" && feed != "resume")
      return fail(std::string("\"feed\" must be \"pause\" or \"resume\""));
    // The test above leaves two possible texts, so false here means "resume".
    step.action = EngineScriptStep::Feed{feed == "pause"};
  }
  if (v.contains("hold_ms")) {
    ++actions;
    const auto ms = whole_number(v.at("hold_ms"));
    if (!ms) return fail(std::string("\"hold_ms\" must be a whole number of ms"));
    step.action = EngineScriptStep::Hold{*ms};
  }
  if (v.contains("quit")) {
    ++actions;
    if (v.at("quit") != true) return fail(std::string("\"quit\" must be true"));
    step.action = EngineScriptStep::Quit{};
  }
  if (actions != 1) return fail(std::string("a step needs exactly one action"));
  return step;
}

}  // namespace

bool is_internal_command_name(std::string_view name) {
  for (std::string_view n : kInternalNames)
    if (n == name) return true;
  return false;
}

varnell_core::Result<std::vector<EngineScriptStep>> parse_engine_script(std::string_view text) {
  return parse_script_steps<EngineScriptStep>(text, parse_engine_step);
}

}  // namespace varnell_devtools

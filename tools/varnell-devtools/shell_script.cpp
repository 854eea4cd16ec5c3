/*
 * Turns the text of a shell script into ShellStep values, or into a message about what it could
 * not accept. parse_shell_script passes the text on together with parse_shell_step, which gets one
 * JSON value and its line number. That function refuses unknown member names, reads the start
 * time, then picks the action by testing for members in a fixed order, while the read_ functions
 * build the larger payloads. A failure in one of those ends the step. Nothing is kept between
 * steps, so each is judged by its own members alone.
 */
#include "shell_script.h"

#include <array>
#include <cmath>
#include <limits>

#include "json/json.h"
#include "script_lines.h"

namespace varnell_devtools {
namespace {

namespace json = varnell_core::json;
namespace events = varnell_core::engine::events;
using varnell_core::fail;
using varnell_core::Result;

// The member names of every kind of step in one list. A name is checked against the whole list and
// not against the chosen action, so {"quit":true,"lang":"en"} passes and "lang" is simply not
// read. A new member has to be added here as well as in parse_shell_step, and the array size must
// grow with it: a size above the number of names would leave empty entries, which would let a
// member named "" through.
constexpr std::array<std::string_view, 25> kShellStepKeys = {
    "at_ms",   "window",  "subscribe", "ack",       "gone",     "overlay",      "following",
    "discord", "lang",    "host",      "d",         "forward",  "update_query", "engine",
    "quit",    "request", "params",    "flush",     "after_ms", "dataop",       "report",
    "close",   "exit",    "dialog",    "advance_ms"};

// For members a step can't do without. The callers have already found the key with contains, so
// what is left to refuse here is a value of another type.
Result<std::string> text_member(const json::Value& v, std::string_view key) {
  if (!v.at(key).is_string()) return fail("\"" + std::string(key) + "\" must be a text");
  return v.at(key).get<std::string>();
}

// The lenient counterpart of text_member: a missing member and one of another type both give an
// empty text, never an error. {"kind":"error","key":5} therefore becomes an Error notice with an
// empty key.
std::string member_text(const json::Value& d, std::string_view key) {
  return d.contains(key) && d.at(key).is_string() ? d.at(key).get<std::string>() : std::string();
}

// Each and None leave ms at 0, which lets ToolWindow::send add ms to the current time without
// asking which of the acknowledging modes it has. "ack":40 gives After with 40.
Result<ShellStep::Ack> read_ack(const json::Value& v) {
  if (!v.contains("ack") || v.at("ack") == "each") return ShellStep::Ack{};
  if (v.at("ack") == "none") return ShellStep::Ack{ShellStep::Ack::Mode::None, 0};
  if (auto ms = whole_number(v.at("ack"))) return ShellStep::Ack{ShellStep::Ack::Mode::After, *ms};
  return fail(std::string("\"ack\" must be \"each\", \"none\" or a whole number of ms"));
}

// {"seq","t","cap","source"}, every channel absent but for "v" (a list of up to 258 numbers
// or nulls).
Result<varnell_core::normalized::Frame> read_frame(const json::Value& d) {
  varnell_core::normalized::Frame frame;
  // A sequence number that is not a whole number is read as 0 and does not fail the step; of the
  // members here, "v" is the one that can.
  if (d.contains("seq")) frame.seq = whole_number(d.at("seq")).value_or(0);
  if (d.contains("t") && d.at("t").is_number()) frame.t = d.at("t").get<double>();
  // Only the low eight bits are kept, so 258 (0x102) becomes 2. The same holds for "source" below.
  if (d.contains("cap"))
    frame.cap = static_cast<std::uint8_t>(whole_number(d.at("cap")).value_or(0) & 0xff);
  if (d.contains("source"))
    frame.source = static_cast<std::uint8_t>(whole_number(d.at("source")).value_or(0) & 0xff);
  if (d.contains("v")) {
    const json::Value& values = d.at("v");
    // The size has to be checked before the loop, which writes to frame.v by index and has no
    // bound of its own. A shorter list is fine: the channels after its end keep the value a new
    // Frame gives them.
    if (!values.is_array() || values.size() > frame.v.size())
      return fail(std::string("\"v\" must be a list of at most 258 values"));
    // NaN marks an absent channel. [1.5,null] sets channel 0 to 1.5 and channel 1 to NaN; a text
    // or a boolean in the list also ends up as NaN.
    for (std::size_t i = 0; i < values.size(); ++i)
      frame.v[i] = values[i].is_number() ? values[i].get<double>()
                                         : std::numeric_limits<double>::quiet_NaN();
  }
  return frame;
}

// Only the kind is checked strictly. Missing details come out as empty texts through member_text,
// and a maintenance notice without "active" counts as not active. A missing kind reads as "" and
// so reaches the failure at the end.
Result<events::Notice> read_notice(const json::Value& d) {
  const std::string kind = member_text(d, "kind");
  using N = events::Notice;
  if (kind == "maintenance")
    return N{N::Maintenance{d.contains("active") && d.at("active") == true}};
  if (kind == "connected") return N{N::Connected{}};
  if (kind == "connectionLost") return N{N::ConnectionLost{}};
  if (kind == "playStationNotFound") return N{N::PlayStationNotFound{}};
  if (kind == "playStationFound") return N{N::PlayStationFound{member_text(d, "ip")}};
  if (kind == "recordingStarted") return N{N::RecordingStarted{member_text(d, "path")}};
  if (kind == "recordingStopped") return N{N::RecordingStopped{member_text(d, "path")}};
  if (kind == "error") return N{N::Error{member_text(d, "key"), member_text(d, "detail")}};
  return fail("notice kind \"" + kind +
              "\" is not one of maintenance, connected, connectionLost, playStationNotFound, "
              "playStationFound, recordingStarted, recordingStopped, error");
}

Result<model::EngineerCall> read_engineer(const json::Value& d) {
  model::EngineerCall call;
  call.id = member_text(d, "id");
  const std::string tier = member_text(d, "tier");
  // A tier that is missing or spelled otherwise, "Critical" for instance, falls through to Info
  // without an error.
  call.tier = tier == "critical"    ? model::CallTier::Critical
              : tier == "important" ? model::CallTier::Important
                                    : model::CallTier::Info;
  if (d.contains("clips")) {
    // One entry that is not a text refuses the whole call, unlike "note" below, which is skipped
    // when it is not a text.
    if (!d.at("clips").is_array()) return fail(std::string("\"clips\" must be a list of texts"));
    for (const json::Value& clip : d.at("clips")) {
      if (!clip.is_string()) return fail(std::string("\"clips\" must be a list of texts"));
      call.clips.push_back(clip.get<std::string>());
    }
  }
  if (d.contains("note") && d.at("note").is_string()) call.note = d.at("note").get<std::string>();
  return call;
}

// The payload of one operation. The records without a reader here (session, status, tracks,
// standings) are sent as their empty or initial values, and "d" must be left out.
Result<ShellStep::Host> read_host(const json::Value& v) {
  VARNELL_ASSIGN_OR_RETURN(const std::string op, text_member(v, "host"));
  // A named object, so that d can refer to it until the function returns. With it a missing "d"
  // reads like {}: {"host":"frame"} sends a frame with no member set from the script.
  const json::Value empty = json::Value::object();
  const json::Value& d = v.contains("d") ? v.at("d") : empty;
  // Asks v and not d, because d refers to an object even when the script gave none. Even "d":{} is
  // refused for these operations.
  auto no_payload = [&](auto record) -> Result<ShellStep::Host> {
    if (v.contains("d")) return fail("host " + op + " takes no \"d\" here");
    return ShellStep::Host{std::move(record)};
  };
  if (op == "session") return no_payload(varnell_core::session::records::SessionSnapshot{});
  if (op == "status") return no_payload(varnell_core::model::EngineStatus{});
  if (op == "tracks") return no_payload(std::vector<events::TrackListEntry>{});
  if (op == "standings") return no_payload(std::vector<varnell_core::model::CarStanding>{});
  // Comes after the operations without a payload, which have their own message for a "d", and
  // before the readers, which look members up by name and rely on an object.
  if (!d.is_object()) return fail(std::string("\"d\" must be an object"));
  if (op == "frame") {
    VARNELL_ASSIGN_OR_RETURN(auto frame, read_frame(d));
    return ShellStep::Host{std::move(frame)};
  }
  if (op == "notice") {
    VARNELL_ASSIGN_OR_RETURN(auto notice, read_notice(d));
    return ShellStep::Host{std::move(notice)};
  }
  if (op == "engineer") {
    VARNELL_ASSIGN_OR_RETURN(auto call, read_engineer(d));
    return ShellStep::Host{std::move(call)};
  }
  if (op == "meta") {
    events::MetaChannels meta;
    for (const auto& [key, value] : d.items()) {
      if (!value.is_string()) return fail(std::string("meta values must be texts"));
      meta.emplace(std::string(key), value.get<std::string>());
    }
    return ShellStep::Host{std::move(meta)};
  }
  return fail("unknown host operation \"" + op +
              "\" (frame, session, meta, status, notice, tracks, standings, engineer)");
}

// A restore report's counts by their keys (missing ones 0) and its warnings.
Result<varnell_core::model::RestoreReport> read_report(const json::Value& r) {
  if (!r.is_object()) return fail(std::string("\"report\" must be an object"));
  varnell_core::model::RestoreReport report;
  // Pairs each key with the address of its counter in the local report, so one loop fills them.
  // The pointers are used only while report is still in place, before it is returned.
  const std::pair<std::string_view, std::uint64_t*> counts[] = {
      {"setupsAdded", &report.setupsAdded}, {"sessionsAdded", &report.sessionsAdded},
      {"lapsAdded", &report.lapsAdded},     {"referencesAdded", &report.referencesAdded},
      {"eventsAdded", &report.eventsAdded}, {"filesAdded", &report.filesAdded},
      {"skipped", &report.skipped}};
  for (const auto& [key, field] : counts)
    if (r.contains(key)) *field = whole_number(r.at(key)).value_or(0);
  // Anything but a list is passed over, and so are entries that are not texts; neither fails the
  // step.
  if (r.contains("warnings") && r.at("warnings").is_array())
    for (const json::Value& w : r.at("warnings"))
      if (w.is_string()) report.warnings.push_back(w.get<std::string>());
  return report;
}

// The order of the tests decides what a step means when it has several action members: the first
// one found wins and the others are not looked at. {"overlay":"a","quit":true} becomes an Overlay
// step.
Result<ShellStep> parse_shell_step(const json::Value& v, std::size_t line) {
  if (!v.is_object()) return fail(std::string("not a JSON object"));
  // Done before anything is read, so a misspelt optional member such as "afterms" stops the script
  // and does not quietly leave the default in force.
  for (const auto& [key, value] : v.items()) {
    bool known = false;
    for (std::string_view k : kShellStepKeys) known = known || key == k;
    if (!known) return fail("unknown member \"" + std::string(key) + "\"");
  }
  ShellStep step;
  step.line = line;
  // Without the member at_ms stays empty, which is different from 0: the step then has no time to
  // wait for.
  if (v.contains("at_ms")) {
    step.at_ms = whole_number(v.at("at_ms"));
    if (!step.at_ms) return fail(std::string("\"at_ms\" must be a whole number of ms"));
  }
  // Tested first, so a step with "window" must also have one of the window actions.
  // {"window":"main","quit":true} fails here and never gets to the "quit" branch.
  if (v.contains("window")) {
    VARNELL_ASSIGN_OR_RETURN(std::string window, text_member(v, "window"));
    if (v.contains("subscribe")) {
      if (v.at("subscribe") != true) return fail(std::string("\"subscribe\" must be true"));
      VARNELL_ASSIGN_OR_RETURN(auto ack, read_ack(v));
      step.action = ShellStep::Subscribe{std::move(window), ack};
    } else if (v.contains("request")) {
      // "params" is handed on as it stands, whatever its JSON type; only a missing one is
      // replaced, by {}.
      VARNELL_ASSIGN_OR_RETURN(std::string method, text_member(v, "request"));
      step.action =
          ShellStep::Request{std::move(window), std::move(method),
                             v.contains("params") ? v.at("params") : json::Value::object()};
    } else if (v.contains("flush")) {
      using Answer = ShellStep::Flush::Answer;
      const json::Value& answer = v.at("flush");
      if (answer != "ok" && answer != "fail" && answer != "never")
        return fail(std::string("\"flush\" must be \"ok\", \"fail\" or \"never\""));
      // With no "after_ms" the answer is due at once. The delay is also stored for "never", where
      // ToolWindow::send makes no use of it.
      std::uint64_t after = 0;
      if (v.contains("after_ms")) {
        const auto ms = whole_number(v.at("after_ms"));
        if (!ms) return fail(std::string("\"after_ms\" must be a whole number of ms"));
        after = *ms;
      }
      // The answer is known to be one of three texts by now, so the last branch can only mean
      // "never".
      step.action = ShellStep::Flush{std::move(window),
                                     answer == "ok"     ? Answer::Ok
                                     : answer == "fail" ? Answer::Fail
                                                        : Answer::Never,
                                     after};
    } else if (v.contains("gone")) {
      if (v.at("gone") != true) return fail(std::string("\"gone\" must be true"));
      step.action = ShellStep::Gone{std::move(window)};
    } else if (v.contains("close")) {
      if (v.at("close") != true) return fail(std::string("\"close\" must be true"));
      step.action = ShellStep::Close{std::move(window)};
    } else {
      return fail(std::string(
          "a window step needs \"subscribe\", \"gone\", \"close\", \"request\" or \"flush\""));
    }
  } else if (v.contains("overlay")) {
    VARNELL_ASSIGN_OR_RETURN(std::string name, text_member(v, "overlay"));
    step.action = ShellStep::Overlay{std::move(name)};
  } else if (v.contains("following")) {
    if (!v.at("following").is_boolean())
      return fail(std::string("\"following\" must be true or false"));
    step.action = ShellStep::Following{v.at("following") == true};
  } else if (v.contains("discord")) {
    // "start" is the one value accepted. The language is "pt-BR" unless "lang" names one of the
    // two allowed.
    if (v.at("discord") != "start") return fail(std::string("\"discord\" must be \"start\""));
    std::string lang = "pt-BR";
    if (v.contains("lang")) {
      if (v.at("lang") != "en" && v.at("lang") != "pt-BR")
        return fail(std::string("\"lang\" must be \"en\" or \"pt-BR\""));
      lang = v.at("lang").get<std::string>();
    }
    step.action = ShellStep::DiscordStart{std::move(lang)};
  } else if (v.contains("host")) {
    VARNELL_ASSIGN_OR_RETURN(auto host, read_host(v));
    step.action = std::move(host);
  } else if (v.contains("forward")) {
    VARNELL_ASSIGN_OR_RETURN(std::string text, text_member(v, "forward"));
    step.action = ShellStep::Forward{std::move(text)};
  } else if (v.contains("engine")) {
    if (v.at("engine") != "end") return fail(std::string("\"engine\" must be \"end\""));
    step.action = ShellStep::EngineEnd{};
  } else if (v.contains("update_query")) {
    if (!v.at("update_query").is_boolean())
      return fail(std::string("\"update_query\" must be true or false"));
    step.action = ShellStep::UpdateQuery{v.at("update_query") == true};
  } else if (v.contains("dataop")) {
    if (v.at("dataop") == "begin") {
      step.action = ShellStep::DataOpBegin{};
    } else if (v.at("dataop") == "end") {
      ShellStep::DataOpEnd end;
      // A missing report and a null one both leave end.report empty. {"report":{}} is something
      // else: it gives a report that is present, with no counts read and no warnings.
      if (v.contains("report") && !v.at("report").is_null()) {
        VARNELL_ASSIGN_OR_RETURN(auto report, read_report(v.at("report")));
        end.report = std::move(report);
      }
      step.action = std::move(end);
    } else {
      return fail(std::string("\"dataop\" must be \"begin\" or \"end\""));
    }
  } else if (v.contains("dialog")) {
    // Null is an answer in its own right, a cancelled dialog, which is why the branch is chosen by
    // the presence of the member and not by its value.
    const json::Value& answer = v.at("dialog");
    if (!answer.is_null() && !answer.is_string())
      return fail(std::string("\"dialog\" must be a path or null"));
    step.action = ShellStep::Dialog{answer.is_null() ? std::nullopt
                                                     : std::optional(answer.get<std::string>())};
  } else if (v.contains("advance_ms")) {
    const auto ms = whole_number(v.at("advance_ms"));
    if (!ms) return fail(std::string("\"advance_ms\" must be a whole number of ms"));
    step.action = ShellStep::Advance{*ms};
  } else if (v.contains("quit")) {
    if (v.at("quit") != true) return fail(std::string("\"quit\" must be true"));
    step.action = ShellStep::Quit{};
  } else if (v.contains("exit")) {
    if (v.at("exit") != true) return fail(std::string("\"exit\" must be true"));
    step.action = ShellStep::Exit{};
  } else {
    // Also reached by a step with only modifiers: {"at_ms":100} has a time but nothing to do.
    return fail(std::string("a step needs one action"));
  }
  return step;
}

}  // namespace

// The messages of parse_shell_step carry no line number; the "script line L" in front of them is
// left to parse_script_steps.
varnell_core::Result<std::vector<ShellStep>> parse_shell_script(std::string_view text) {
  return parse_script_steps<ShellStep>(text, parse_shell_step);
}

}  // namespace varnell_devtools

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "engine/events/engine_event.h"
#include "json/json.h"
#include "model/restore_report.h"

// The script of `varnell-devtools shell`: one JSON object a line, each one step, started in
// file order (a step with "at_ms" waits until that many ms after the start). Requests and
// data operations run in the background: the next step starts at once (after a begin, once
// it holds the operation or was refused), their lines come when they finish.
namespace varnell_devtools {

// The actions, one per kind of step.
namespace shell_steps {

// How a window answers the frames it gets.
struct Ack {
  enum class Mode : std::uint8_t { Each, None, After } mode = Mode::Each;
  std::uint64_t ms = 0;  // Mode::After
};
struct Subscribe {
  std::string window;
  Ack ack;
};
struct Gone {
  std::string window;
};
struct Overlay {
  std::string name;
};
struct Following {
  bool on = false;
};
struct DiscordStart {
  std::string lang;
};
// One host operation with its payload, read from "d".
struct Host {
  std::variant<varnell_core::normalized::Frame, varnell_core::session::records::SessionSnapshot,
               varnell_core::engine::events::MetaChannels, varnell_core::model::EngineStatus,
               varnell_core::engine::events::Notice,
               std::vector<varnell_core::engine::events::TrackListEntry>,
               std::vector<varnell_core::model::CarStanding>, varnell_core::model::EngineerCall>
      call;
};
struct Forward {
  std::string text;
};
struct EngineEnd {};
struct UpdateQuery {
  bool enter = false;
};
struct Quit {};
// A page's request through the router, from that window.
struct Request {
  std::string window;
  std::string method;
  varnell_core::json::Value params;
};
// How a window answers flush requests from now: saved, not saved, or never, `after_ms` late.
struct Flush {
  std::string window;
  enum class Answer : std::uint8_t { Ok, Fail, Never } answer = Answer::Ok;
  std::uint64_t after_ms = 0;
};
struct DataOpBegin {};
// The window's close button: a close request through the run-event callback.
struct Close {
  std::string window;
};
// The event loop ends (the last window gone, or the toolkit's exit).
struct Exit {};
struct DataOpEnd {
  std::optional<varnell_core::model::RestoreReport> report;
};
// The next file dialog's answer: a path, or none (cancelled).
struct Dialog {
  std::optional<std::string> path;
};
// The preview store's clock moves on.
struct Advance {
  std::uint64_t ms = 0;
};

}  // namespace shell_steps

struct ShellStep {
  std::size_t line = 0;
  std::optional<std::uint64_t> at_ms;

  using Ack = shell_steps::Ack;
  using Subscribe = shell_steps::Subscribe;
  using Gone = shell_steps::Gone;
  using Overlay = shell_steps::Overlay;
  using Following = shell_steps::Following;
  using DiscordStart = shell_steps::DiscordStart;
  using Host = shell_steps::Host;
  using Forward = shell_steps::Forward;
  using EngineEnd = shell_steps::EngineEnd;
  using UpdateQuery = shell_steps::UpdateQuery;
  using Quit = shell_steps::Quit;
  using Request = shell_steps::Request;
  using Flush = shell_steps::Flush;
  using DataOpBegin = shell_steps::DataOpBegin;
  using DataOpEnd = shell_steps::DataOpEnd;
  using Close = shell_steps::Close;
  using Exit = shell_steps::Exit;
  using Dialog = shell_steps::Dialog;
  using Advance = shell_steps::Advance;
  std::variant<Subscribe, Gone, Overlay, Following, DiscordStart, Host, Forward, EngineEnd,
               UpdateQuery, Quit, Request, Flush, DataOpBegin, DataOpEnd, Close, Exit, Dialog,
               Advance>
      action;
};

// The steps in file order; "script line L: ..." for the first bad line.
varnell_core::Result<std::vector<ShellStep>> parse_shell_script(std::string_view text);

}  // namespace varnell_devtools

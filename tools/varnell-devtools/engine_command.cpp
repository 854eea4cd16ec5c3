// varnell-devtools engine [--data-dir DIR] [--script FILE] [--laps N] [--max-ms MS]
//                         [--clock virtual|real] [--frame-every N]
//                         [--start-demo GAME [--layout L] | --replay FILE | --demo GAME [--layout
//                         L] | --pcap CAPTURE [--port N]]
//
// At most one source, its command sent at engine time 0 before the script: --start-demo runs
// the engine's own demo; --replay loads the recording (the run ends with "source-end" once a
// status shows it paused at its end); --demo puts the game itself on the tool's network (a
// GT7 console at 192.168.1.30 answering heartbeats, or a game PC at 192.168.1.31 sending to
// the game's port) and connects to it; --pcap puts a capture's console on it (its datagrams
// to port 33740, or N, replayed at their capture times after the link's first heartbeat; the
// run ends with "source-end" 3,000 ms after the last) and connects to its first sender.
//
// A headless engine off the network: the default start block (`data_dir` DIR; without
// --data-dir none, and nothing is written), the tool's in-memory network and, by default, a
// virtual clock. Every event is printed as its JSON line (frames only every N-th), the
// script's steps as {"devtools":KIND,"line":L,...} lines before their effect, and last
// {"devtools":"end","reason":...,"engineMs":T,"events":E,"frames":F,"laps":N}. Ends after the
// N-th lap, at --max-ms (600000), on a "quit" step or at the source's end; exit 0. An error
// is "error: TEXT", exit 1; usage, exit 2.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "bridge/bridge.h"
#include "capture_peer.h"
#include "commands.h"
#include "engine/events/engine_event_json.h"
#include "engine/loop/engine_thread.h"
#include "engine_run.h"
#include "input_text.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "platform/data_dir.h"
#include "temp_folder.h"
#include "tool_demo_peer.h"
#include "tool_network.h"
#include "util/clock.h"
#include "util/uuid.h"

namespace varnell_devtools {
namespace {

namespace json = varnell_core::json;
namespace engine = varnell_core::engine;
namespace events = varnell_core::engine::events;

constexpr std::string_view kEngineUsage =
    "usage: varnell-devtools engine [--data-dir DIR] [--script FILE] [--laps N] [--max-ms MS] "
    "[--clock virtual|real] [--frame-every N] [--start-demo GAME [--layout L] | --replay FILE | "
    "--demo GAME [--layout L] | --pcap CAPTURE [--port N]]\n";
constexpr std::size_t kMaxEngineScriptBytes = 16u << 20;
constexpr std::uint16_t kCapturePort = 33740;  // the console's telemetry, as gt7-capture reads
constexpr auto kReplyLimit = std::chrono::seconds(12);  // real time

int engine_usage_error(std::string_view text) {
  return varnell_devtools::usage_error(kEngineUsage, text);
}

std::optional<std::uint64_t> number_arg(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// Whole lines on stdout, each flushed; the engine's and the script's never interleave.
class Lines {
 public:
  void print(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// Prints every event (frames every N-th), counts them, and tells the run about notices.
class PrintingHost final : public engine::host::EngineHost {
 public:
  PrintingHost(Lines& lines, EngineRun& run, std::uint64_t frame_every,
               std::optional<std::uint64_t> laps)
      : lines_(lines), run_(run), frame_every_(frame_every), laps_(laps) {}

  void frame(const varnell_core::normalized::Frame& frame) override {
    std::uint64_t n;
    {
      std::lock_guard lock(mutex_);
      ++events_;
      n = ++frames_;
    }
    if (frame_every_ != 0 && (n - 1) % frame_every_ == 0) print(events::frame_event(frame), false);
  }
  void session(const varnell_core::session::records::SessionSnapshot& s) override {
    print(events::session_event(s));
  }
  void meta(const events::MetaChannels& m) override { print(events::meta_event(m)); }
  void status(const model::EngineStatus& s) override {
    print(events::status_event(s));
    if (end_at_replay_end_ && s.replay && !s.replay->playing &&
        s.replay->positionMs >= s.replay->durationMs)
      run_.end("source-end");
  }
  // A replay run ends once its recording has played to the end.
  void end_at_replay_end() { end_at_replay_end_ = true; }
  void notice(const events::Notice& notice) override {
    print(events::notice_event(notice));
    const auto* session = std::get_if<events::Notice::Session>(&notice.body);
    const std::string kind(session ? events::session_notice_kind(session->notice)
                                   : events::notice_kind(notice));
    run_.count_notice(kind);
    if (kind != "lapCompleted") return;
    std::uint64_t laps;
    {
      std::lock_guard lock(mutex_);
      laps = ++laps_seen_;
    }
    if (laps_ && laps >= *laps_) run_.end("laps");
  }
  void tracks(const std::vector<events::TrackListEntry>& t) override {
    print(events::tracks_event(t));
  }
  void standings(const std::vector<varnell_core::model::CarStanding>& c) override {
    print(events::standings_event(c));
  }
  void engineer(const model::EngineerCall& call) override { print(events::engineer_event(call)); }

  std::uint64_t events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::uint64_t frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  std::uint64_t laps() const {
    std::lock_guard lock(mutex_);
    return laps_seen_;
  }

 private:
  void print(const events::EngineEvent& event, bool count = true) {
    if (count) {
      std::lock_guard lock(mutex_);
      ++events_;
    }
    const std::string line = events::engine_event_json(event);
    if (!line.empty()) lines_.print(line);
  }

  Lines& lines_;
  EngineRun& run_;
  const std::uint64_t frame_every_;
  const std::optional<std::uint64_t> laps_;
  mutable std::mutex mutex_;
  std::uint64_t events_ = 0, frames_ = 0, laps_seen_ = 0;
  bool end_at_replay_end_ = false;  // set before the engine starts
};

// The run's one source, from the command line.
struct SourceOption {
  enum class Kind : std::uint8_t { StartDemo, Replay, Demo, Pcap } kind = Kind::StartDemo;
  std::string value;  // the game, the file, or for a capture its first sender's address
};

constexpr std::string_view kDemoGames[] = {"gt7", "f1", "forza", "fh", "ams2"};

// The command that starts the source, as an engine_command's `cmd`.
json::Value source_command(const SourceOption& source,
                           std::optional<varnell_core::gt7::protocol::raw::PacketType> layout) {
  using varnell_core::gt7::protocol::raw::packet_type_text;
  json::Value cmd = json::Value::object();
  switch (source.kind) {
    case SourceOption::Kind::StartDemo:
      cmd["type"] = "startDemo";
      cmd["game"] = source.value;
      if (layout) cmd["packet"] = std::string(packet_type_text(*layout));
      break;
    case SourceOption::Kind::Replay: {
      std::error_code ignored;
      cmd["type"] = "loadReplay";
      cmd["path"] = std::filesystem::absolute(source.value, ignored).string();
      break;
    }
    case SourceOption::Kind::Demo:
      if (source.value == "gt7") {
        cmd["type"] = "connectLive";
        cmd["ip"] = "192.168.1.30";
        cmd["mode"] = layout ? std::string(packet_type_text(*layout)) : std::string("AUTO");
      } else {
        cmd["type"] = "connectGame";
        cmd["game"] = source.value;
      }
      break;
    case SourceOption::Kind::Pcap:
      cmd["type"] = "connectLive";
      cmd["ip"] = source.value;
      cmd["mode"] = "AUTO";
      break;
  }
  return cmd;
}

engine::Command internal_command(std::string_view name,
                                 std::optional<engine::command::CommandReplyReceiver>& reply) {
  namespace cmd = engine::command;
  auto with_reply = [&](auto make) {
    auto [sender, receiver] = cmd::command_reply();
    reply.emplace(std::move(receiver));
    return engine::Command{make(std::move(sender))};
  };
  if (name == "enterMaintenance")
    return with_reply([](auto r) { return cmd::EnterMaintenance{std::move(r)}; });
  if (name == "enterMaintenanceFlushRecorder")
    return with_reply([](auto r) { return cmd::EnterMaintenanceFlushRecorder{std::move(r)}; });
  if (name == "queryBusy") return with_reply([](auto r) { return cmd::QueryBusy{std::move(r)}; });
  if (name == "enterMaintenanceIfIdle")
    return with_reply([](auto r) { return cmd::EnterMaintenanceIfIdle{std::move(r)}; });
  if (name == "leaveMaintenance") return engine::Command{cmd::LeaveMaintenance{}};
  if (name == "reconnect") return engine::Command{cmd::Reconnect{}};
  return engine::Command{cmd::Shutdown{}};
}

// {"devtools":KIND,"line":L, then the caller's members.
json::Writer step_line(std::string_view kind, std::size_t line) {
  json::Writer out;
  out.begin_object().key("devtools").string(kind).key("line").uinteger(line);
  return out;
}

struct ScriptContext {
  Lines& lines;
  EngineRun& run;
  ToolClock& clock;
  ToolNetwork& network;
  engine::loop::EngineHandle& engine;
  const std::filesystem::path& request_dir;
};

// Runs one step that the engine has handed over; false after "quit".
bool run_engine_step(const EngineScriptStep& step, ScriptContext& c) {
  const varnell_core::bridge::CommandSink sink = [&c](engine::Command command) {
    c.engine.commands.send(std::move(command));
  };
  std::optional<engine::command::CommandReplyReceiver> reply;
  bool go_on = true;
  bool shut_down = false;
  std::visit(
      [&](const auto& action) {
        using T = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<T, EngineScriptStep::Command>) {
          json::Value params = json::Value::object();
          params["cmd"] = action.cmd;
          const auto outcome =
              varnell_core::bridge::bridge_call("engine_command", params, c.request_dir, sink);
          auto out = step_line("command", step.line);
          if (outcome.kind == varnell_core::bridge::BridgeOutcome::Kind::Error)
            out.key("error").string(outcome.error);
          else
            out.key("answer").null();
          c.lines.print(out.end_object().take());
        } else if constexpr (std::is_same_v<T, EngineScriptStep::Request>) {
          const auto outcome =
              varnell_core::bridge::bridge_call(action.method, action.params, c.request_dir, sink);
          auto out = step_line("request", step.line);
          out.key("method").string(action.method);
          using Kind = varnell_core::bridge::BridgeOutcome::Kind;
          if (outcome.kind == Kind::Value)
            out.key("answer").value(outcome.value);
          else if (outcome.kind == Kind::Error)
            out.key("error").string(outcome.error);
          else
            out.key("unknown").boolean(true);
          c.lines.print(out.end_object().take());
        } else if constexpr (std::is_same_v<T, EngineScriptStep::Internal>) {
          auto out = step_line("internal", step.line);
          c.lines.print(out.key("name").string(action.name).end_object().take());
          c.engine.commands.send(internal_command(action.name, reply));
          shut_down = action.name == "shutdown";
        } else if constexpr (std::is_same_v<T, EngineScriptStep::Feed>) {
          auto out = step_line("feed", step.line);
          c.lines.print(
              out.key("feed").string(action.pause ? "pause" : "resume").end_object().take());
          c.network.set_feed_paused(action.pause);
        } else if constexpr (std::is_same_v<T, EngineScriptStep::Hold>) {
          auto out = step_line("hold", step.line);
          c.lines.print(out.key("ms").uinteger(action.ms).end_object().take());
          c.clock.sleep_for(std::chrono::milliseconds(action.ms));  // the engine waits meanwhile
        } else {
          c.lines.print(step_line("quit", step.line).end_object().take());
          c.run.end("quit");
          go_on = false;
        }
      },
      step.action);
  c.run.step_done();
  if (shut_down) {
    // Shutdown has no answer to wait for and the engine meets no later step: its reply is
    // the thread's end, and the run ends with it.
    engine::loop::shutdown_engine(c.engine);
    c.lines.print(step_line("reply", step.line).key("reply").null().end_object().take());
    c.run.end("shutdown");
    return false;
  }
  if (reply) {  // waited for after the engine goes on: it has to answer
    auto answer = reply->wait_for(kReplyLimit);
    auto out = step_line("reply", step.line);
    if (answer)
      answer->has_value() ? out.key("reply").string(**answer) : out.key("reply").null();
    else if (answer.error() == varnell_core::util::NoReply::TimedOut)
      out.key("reply").null().key("timeout").boolean(true);
    else
      out.key("reply").string("no answer: the engine dropped the request");
    c.lines.print(out.end_object().take());
  }
  return go_on;
}

}  // namespace

int run_engine(Args args) {
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> script_path;
  std::optional<std::uint64_t> laps;
  std::uint64_t max_ms = 600'000, frame_every = 1;
  bool virtual_clock = true;
  std::optional<SourceOption> source;
  std::optional<varnell_core::gt7::protocol::raw::PacketType> layout;
  std::optional<std::uint16_t> capture_port;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--data-dir" && has_value) {
      data_dir = args[++i];
    } else if (arg == "--script" && has_value) {
      script_path = args[++i];
    } else if (arg == "--laps" && has_value) {
      laps = number_arg(args[++i]);
      if (!laps || *laps == 0) return engine_usage_error("--laps needs a whole number from 1\n");
    } else if (arg == "--max-ms" && has_value) {
      const auto ms = number_arg(args[++i]);
      if (!ms) return engine_usage_error("--max-ms needs a whole number\n");
      max_ms = *ms;
    } else if (arg == "--frame-every" && has_value) {
      const auto n = number_arg(args[++i]);
      if (!n) return engine_usage_error("--frame-every needs a whole number\n");
      frame_every = *n;
    } else if (arg == "--port" && has_value) {
      std::uint16_t port = 0;
      if (!read_number_option(args[++i], port, std::uint16_t{1}))
        return engine_usage_error("--port needs a port from 1 to 65535\n");
      capture_port = port;
    } else if ((arg == "--start-demo" || arg == "--replay" || arg == "--demo" || arg == "--pcap") &&
               has_value) {
      if (source)
        return engine_usage_error("at most one of --start-demo, --replay, --demo and --pcap\n");
      using Kind = SourceOption::Kind;
      const Kind kind = arg == "--start-demo" ? Kind::StartDemo
                        : arg == "--replay"   ? Kind::Replay
                        : arg == "--demo"     ? Kind::Demo
                                              : Kind::Pcap;
      source = SourceOption{kind, std::string(args[++i])};
      if (kind == Kind::StartDemo && !varnell_core::model::game_id_from_text(source->value))
        return engine_usage_error("unknown game: " + source->value + "\n");
      if (kind == Kind::Demo && std::find(std::begin(kDemoGames), std::end(kDemoGames),
                                          source->value) == std::end(kDemoGames))
        return engine_usage_error("--demo takes gt7, f1, forza, fh or ams2\n");
    } else if (arg == "--layout" && has_value) {
      auto parsed = varnell_core::gt7::protocol::raw::packet_type_from_str(args[++i]);
      if (!parsed) return engine_usage_error("--layout is A, B, TILDE or C\n");
      layout = *parsed;
    } else if (arg == "--clock" && has_value) {
      const std::string_view mode = args[++i];
      if (mode != "virtual" && mode != "real")
        return engine_usage_error("--clock is virtual or real\n");
      virtual_clock = mode == "virtual";
    } else {
      return engine_usage_error("unknown argument: " + std::string(arg) + "\n");
    }
  }
  if (layout && (!source || source->kind == SourceOption::Kind::Replay))
    return engine_usage_error("--layout goes with --start-demo or --demo\n");
  if (layout && (source->kind == SourceOption::Kind::Pcap || source->value != "gt7"))
    return engine_usage_error("--layout is for gt7\n");
  if (capture_port && (!source || source->kind != SourceOption::Kind::Pcap))
    return engine_usage_error("--port goes with --pcap\n");
  std::vector<CapturedDatagram> captured;
  if (source && source->kind == SourceOption::Kind::Pcap) {
    auto read = read_capture_datagrams(source->value, capture_port.value_or(kCapturePort));
    if (!read) return print_error(read.error());
    captured = std::move(read).value();
    source->value = captured.empty() ? std::string()
                                     : varnell_core::platform::ip_text(captured.front().from.ip);
  }
  if (data_dir && !varnell_core::platform::usable_data_dir(*data_dir))
    return print_error(varnell_core::platform::kDataDirNotAbsolute);
  std::vector<EngineScriptStep> steps;
  if (script_path) {
    const auto text = read_file_text(*script_path, kMaxEngineScriptBytes);
    if (!text) return print_error(text.error());
    auto parsed = parse_engine_script(*text);
    if (!parsed) return print_error(parsed.error());
    steps = std::move(parsed).value();
  }
  if (source && !(source->kind == SourceOption::Kind::Pcap && captured.empty())) {
    // at engine time 0, before the script
    EngineScriptStep first;
    first.at_ms = 0;
    first.action = EngineScriptStep::Command{source_command(*source, layout)};
    steps.insert(steps.begin(), std::move(first));
  }
  // Script requests without a data directory get a private empty folder, gone at the end.
  TempFolder temp;
  auto folder = working_folder(data_dir, "varnell-engine-", temp);
  if (!folder) return print_error(folder.error());
  const std::filesystem::path request_dir = *folder;

  const auto real_start = std::chrono::steady_clock::now();
  EngineRun run(real_start, max_ms);
  ToolClock clock(virtual_clock, run, real_start, varnell_core::util::now_unix_ms());
  ToolNetwork network(clock);
  Lines lines;
  auto host = std::make_shared<PrintingHost>(lines, run, frame_every, laps);
  if (source && source->kind == SourceOption::Kind::Replay) host->end_at_replay_end();
  if (source && source->kind == SourceOption::Kind::Pcap) {
    if (captured.empty()) run.end("source-end");  // nothing to replay
    network.set_peer(std::make_unique<CaptureConsole>(std::move(captured), run));
  }
  if (source && source->kind == SourceOption::Kind::Demo) {
    if (source->value == "gt7")
      network.set_peer(std::make_unique<DemoConsole>(
          layout.value_or(varnell_core::gt7::protocol::raw::PacketType::C)));
    else
      network.set_peer(std::make_unique<DemoGamePc>(
          varnell_core::model::game_id_from_text(source->value).value(), clock));
  }

  engine::loop::EngineStart start;
  if (data_dir) start.data_dir = request_dir;  // its links resolved
  engine::loop::EngineEnvironment env;
  env.clock = &clock;
  env.sockets = &network;
  env.adapters = &network;
  env.open_map = [](std::string_view) { return nullptr; };  // no shared memory is mapped
  auto handle = engine::loop::spawn_engine(std::move(start), host, std::move(env));
  if (!handle) return print_error(handle.error());

  ScriptContext context{lines, run, clock, network, *handle, request_dir};
  for (const EngineScriptStep& step : steps) {
    run.post_step(step);
    if (!run.wait_for_turn()) break;  // the run ended first
    if (!run_engine_step(step, context)) break;
  }
  run.script_done();
  run.wait_for_end();
  // Read at the end, before the engine is shut down (the real clock goes on meanwhile).
  const auto engine_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - real_start).count();
  engine::loop::shutdown_engine(*handle);

  json::Writer out;
  out.begin_object()
      .key("devtools")
      .string("end")
      .key("reason")
      .string(run.end_reason())
      .key("engineMs")
      .integer(engine_ms)
      .key("events")
      .uinteger(host->events())
      .key("frames")
      .uinteger(host->frames())
      .key("laps")
      .uinteger(host->laps())
      .end_object();
  lines.print(out.take());
  return 0;
}

}  // namespace varnell_devtools

#include "engine/loop/engine_loop.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include "cars/car_catalog.h"
#include "engine/loop/engine_operations.h"
#include "engine/writer/writer_thread.h"
#include "log/log.h"

namespace varnell_core::engine::loop {
namespace {

using std::chrono::nanoseconds;

template <class Demo>
std::optional<nanoseconds> demo_wait(const Demo& demo, Instant now) {
  if (demo.next_step <= now) return std::nullopt;  // due: no wait
  return std::min<nanoseconds>(demo.next_step - now, kDemoMaxWait);
}

}  // namespace

Result<EngineState> start_engine(EngineStart start, host::SharedHost host, EngineEnvironment env) {
  if (start.data_dir) {
    cars::load_car_catalog(*start.data_dir);
    std::error_code ignored;  // whatever needs the folder fails later in its own way
    std::filesystem::create_directories(*start.data_dir, ignored);
  }
  auto library = load_game_track_library(start, model::GameId::Gt7);
  // The session writer only with a data directory: without one nothing is stored.
  std::unique_ptr<SessionWriterLink> writer;
  if (start.data_dir) {
    VARNELL_ASSIGN_OR_RETURN(auto spawned, writer::spawn_session_writer(
                                               writer::database_path_in(*start.data_dir), host));
    writer = std::move(spawned);
  }
  VARNELL_ASSIGN_OR_RETURN(auto recorder, recorder::spawn_recorder_thread());

  EngineState state;
  state.start = std::move(start);
  state.env = std::move(env);
  state.host = std::move(host);
  state.session = session::live::new_live_session(std::move(library), state.start.settings);
  state.frame = normalized::Frame{};
  state.recording.recorder.emplace(std::move(recorder));
  state.stored.writer = std::move(writer);
  state.auto_record = state.start.auto_record;
  state.voice.on_settings(state.start.settings);
  const Instant now = state.env.clock->now();
  state.published.last_status_at = now;
  state.published.last_session_event_at = now;
  state.published.last_standings_at = now;
  state.memory.clock_origin = now;
  emit_snapshot(state);
  return state;
}

std::optional<nanoseconds> command_wait(EngineState& state) {
  const Instant now = state.env.clock->now();
  return std::visit(
      [now](auto& s) -> std::optional<nanoseconds> {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Gt7Live>) {
          // An open link waits in its receive; one waiting to open again would only spin.
          if (s.link.is_open()) return std::nullopt;
          return kIdleWait;
        } else if constexpr (std::is_same_v<T, Gt7Demo> || std::is_same_v<T, GameDemo>) {
          return demo_wait(s, now);
        } else if constexpr (std::is_same_v<T, Replay>) {
          return kReplayWait;
        } else if constexpr (std::is_same_v<T, GameLive>) {
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, Detecting>) {
          if (s.detector.sockets.empty()) return kIdleWait;  // every port failed
          return std::nullopt;
        } else {  // Idle, Gt7ReopenAt
          return kIdleWait;
        }
      },
      state.slot.source);
}

bool run_engine_pass(EngineState& state, CommandReceiver& commands) {
  EngineClock& clock = *state.env.clock;
  const auto wait = command_wait(state);
  const Instant now = clock.now();
  std::optional<Command> command = clock.receive_until(commands, wait ? now + *wait : now);
  if (command) {
    if (!handle_command(state, std::move(*command))) return false;
    // Everything queued meanwhile, in arrival order, without waiting.
    while (auto next = commands.receive_until({}))
      if (!handle_command(state, std::move(*next))) return false;
  } else if (commands.senders_gone()) {
    return false;
  }
  step_source(state);
  if (clock.now() - state.published.last_status_at > kStatusTick) emit_status(state);
  return true;
}

void end_engine(EngineState state) {
  finish_engine(state);
  // Dropping the state closes the recorder's channel and joins its thread.
}

void engine_main(CommandReceiver commands, EngineStart start, host::SharedHost host,
                 EngineEnvironment env) {
  std::optional<EngineState> state;
  try {
    auto started = start_engine(std::move(start), std::move(host), std::move(env));
    if (!started) {
      // The engine cannot run without its recorder or its writer: as when its own thread
      // cannot be made.
      log::error(kEngineLog, started.error());
      std::fprintf(stderr, "%s\n", started.error().c_str());
      std::abort();
    }
    state.emplace(std::move(started).value());
    while (run_engine_pass(*state, commands)) {
    }
  } catch (const std::exception& e) {
    log::error(kEngineLog, std::string("engine stopped: ") + e.what());
  } catch (...) {
    log::error(kEngineLog, "engine stopped: unknown exception");
  }
  if (state) end_engine(std::move(*state));
  // The command receiver goes with this frame: later sends fail.
}

}  // namespace varnell_core::engine::loop

#pragma once

// The engine thread's body: the start (car catalogue, track library, live session,
// recorder, first snapshot), the loop of passes (wait for a command on the source's time,
// apply every queued command, step the source, tick the status) and the end.

#include <chrono>
#include <optional>

#include "engine/host/engine_host.h"
#include "engine/loop/engine_environment.h"
#include "engine/loop/engine_start.h"
#include "engine/loop/engine_state.h"
#include "model/game_id.h"
#include "track/library/track_library.h"

namespace varnell_core::engine::loop {

// More than this since the last status event sends the next one.
inline constexpr std::chrono::milliseconds kStatusTick{250};
inline constexpr std::chrono::milliseconds kIdleWait{50};
inline constexpr std::chrono::milliseconds kDemoMaxWait{10};
inline constexpr std::chrono::milliseconds kReplayWait{4};
inline constexpr std::chrono::nanoseconds kDemoStep{16'666'667};  // 60 Hz
inline constexpr int kDemoMaxSteps = 30;  // per pass: a longer backlog is dropped
inline constexpr std::chrono::seconds kGt7ReopenDelay{1};

// The start of the engine: the car catalogue with the user's overrides (with a data
// directory, which is created), the GT7 track library and a live session over it, the 258
// absent values, the session writer's thread "varnell-storage" (with a data directory), the
// recorder thread, the clocks' instants; then the snapshot. Fails only when one of the two
// threads cannot be made.
Result<EngineState> start_engine(EngineStart start, host::SharedHost host, EngineEnvironment env);

// How long the pass waits for its first command: none for a live source, which paces
// itself.
std::optional<std::chrono::nanoseconds> command_wait(EngineState& state);

// One pass of the loop: false when the engine ends (Shutdown, or every sender gone); the
// commands queued after a Shutdown are not applied.
bool run_engine_pass(EngineState& state, CommandReceiver& commands);

// One step of the current source.
void step_source(EngineState& state);

// The end: the source stopped, then the state dropped, which closes the recorder's channel
// and joins its thread.
void end_engine(EngineState state);

// The thread body: start, passes until the end, end. Catches at its edge: what escapes a
// pass is logged and ends the engine cleanly.
void engine_main(CommandReceiver commands, EngineStart start, host::SharedHost host,
                 EngineEnvironment env);

// The game's learned tracks ("tracks" for gt7, "tracks-<game>" in the data directory,
// created when missing; none without a data directory) linked to the game's track pack.
track::library::TrackLibrary load_game_track_library(const EngineStart& start, model::GameId game);

}  // namespace varnell_core::engine::loop

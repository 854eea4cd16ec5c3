#pragma once

// The engine thread's record (`EngineState`) and the source it runs (`SourceState`).
// Created by `engine_main` (or `start_engine` in tests) and owned by the engine thread
// alone for its whole life; nothing else holds a reference and nothing locks.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "engine/host/engine_host.h"
#include "engine/loop/engine_environment.h"
#include "engine/loop/engine_start.h"
#include "engine/status/engine_status.h"
#include "games/demo/game_demo.h"
#include "games/game_frame.h"
#include "games/source/game_detector.h"
#include "games/source/game_source.h"
#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/raw/packet_type.h"
#include "gt7/udp/gt7_link.h"
#include "model/car_standing.h"
#include "model/game_id.h"
#include "normalized/frame.h"
#include "platform/ip_address.h"
#include "recorder/recorder_thread.h"
#include "recorder/replay/replay_source.h"
#include "session/live/live_session.h"

namespace varnell_core::engine::loop {

using Instant = platform::MonotonicClock::time_point;

// The sources, exactly one at a time.
struct Idle {};
struct Gt7Live {
  gt7::udp::Gt7Link link;
};
// A failing GT7 socket waits here for its reopen at the same console.
struct Gt7ReopenAt {
  Instant due;
  platform::IpAddress address;
};
struct Gt7Demo {
  gt7::demo::DemoState demo;
  Instant next_step;
};
struct Replay {
  recorder::replay::ReplaySource player;
};
struct GameLive {
  games::source::GameSource source;
};
struct Detecting {
  games::source::GameDetector detector;
};
struct GameDemo {
  games::demo::GameDemoState demo;
  Instant next_step;
};
using SourceState =
    std::variant<Idle, Gt7Live, Gt7ReopenAt, Gt7Demo, Replay, GameLive, Detecting, GameDemo>;

struct EngineState {
  EngineStart start;
  EngineEnvironment env;
  host::SharedHost host;

  session::live::LiveSession session;
  // Deciphering, decoding and the derived channels' memory of GT7 packets.
  gt7::pipeline::Gt7Pipeline gt7;
  // The one frame buffer, reused for every frame: the 258 values (read again by the next
  // frame), the capability level, the session time in ms (`t`) and the last published
  // sequence number.
  normalized::Frame frame;

  status::EngineStatus status;                      // the current status record
  std::optional<status::EngineStatus> held_status;  // shown while no source runs
  std::optional<recorder::RecorderHandle> recorder;

  std::vector<games::TextChannel> text_channels;  // the last non-empty list a frame carried
  std::vector<model::CarStanding> standings;
  std::optional<std::vector<model::CarStanding>> published_standings;

  SourceState source;
  Instant last_status_at{};
  Instant last_session_event_at{};
  Instant last_standings_at{};
  Instant clock_origin{};  // game frames are stamped in ms since this instant; never reset

  model::GameId game = model::GameId::Gt7;
  bool live = false;  // the source is a live game connection (not demo, not replay)
  bool maintenance = false;
  bool paused = false;
  gt7::protocol::raw::PacketMode packet_mode = gt7::protocol::raw::PacketMode::Auto;
  std::optional<gt7::protocol::raw::PacketType> last_layout;
};

}  // namespace varnell_core::engine::loop

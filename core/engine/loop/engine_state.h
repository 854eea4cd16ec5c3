#pragma once

// The engine thread's record (`EngineState`) and the source it runs (`SourceState`). Beside
// the live session, the GT7 pipeline and the frame it holds its parts: the source slot, the
// recording link, the stored-session link, publishing and the game-frame memory; an
// operation that needs one part alone takes that part. Created by `engine_main` (or
// `start_engine` in tests) and owned by the engine thread alone for its whole life; nothing
// else holds a reference and nothing locks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "context/session_context.h"
#include "derived/derived_channels.h"
#include "engine/events/engine_event.h"
#include "engine/host/engine_host.h"
#include "engine/loop/engine_environment.h"
#include "engine/loop/engine_start.h"
#include "engine/loop/session_writer_link.h"
#include "engineer/voice/voice_step.h"
#include "games/demo/game_demo.h"
#include "games/game_frame.h"
#include "games/pipeline/source_identity.h"
#include "games/source/game_detector.h"
#include "games/source/game_source.h"
#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "gt7/protocol/raw/gt7_packet.h"
#include "gt7/protocol/raw/packet_type.h"
#include "gt7/udp/gt7_link.h"
#include "model/car_standing.h"
#include "model/engine_status.h"
#include "model/game_id.h"
#include "normalized/frame.h"
#include "platform/ip_address.h"
#include "recorder/recorder_thread.h"
#include "recorder/replay/replay_source.h"
#include "session/live/live_session.h"
#include "session/race/race_tracker.h"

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
  std::uint64_t steps = 0;  // demo datagrams made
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

// What the last "meta" map was built from: while none of it changes the map is not built.
struct MetaKey {
  model::GameId game = model::GameId::Gt7;
  std::int32_t car_code = 0;
  std::uint32_t gt7_category = 0;  // the raw category field of a layout-C packet
  std::string track_name;          // as `session_track_name` gives it
  std::optional<std::string> ps_ip;
  std::string vehicle_class;
  std::vector<games::TextChannel> text_channels;
  friend bool operator==(const MetaKey&, const MetaKey&) = default;
};

// The recording link: the recorder thread and the recording it writes.
struct RecordingLink {
  std::optional<recorder::RecorderHandle> recorder;
  std::optional<Instant> recording_started_at;
  // Set when a recording starts: its first game-frame sample carries the current text
  // channels and standings.
  bool resend_recording_items = false;
};

// The stored-session link: the session writer and what it knows of the live session.
struct StoredSessionLink {
  // None: the writer is closed (no data directory, or the engine has ended).
  std::unique_ptr<SessionWriterLink> writer;
  std::optional<std::string> stored_session_id;  // the live session as the writer knows it
  // Race tracking of the stored session: none until one is opened.
  std::optional<session::race::RaceTracker> race;
  // The car, its category or the text channels changed since the stored session was last
  // described to the writer.
  bool context_dirty = false;
  // The context last delivered to the writer for the stored session.
  std::optional<context::SessionContext> last_context;
};

// Publishing: the status record and what was last sent of each event, with its instant.
struct Publishing {
  model::EngineStatus status;                      // the current status record
  std::optional<model::EngineStatus> held_status;  // shown while no source runs
  model::ConnectionState last_reported_state = model::ConnectionState::DISCONNECTED;
  Instant last_status_at{};
  Instant last_session_event_at{};
  std::uint64_t session_counter_sent = 0;  // the session's change counter last sent
  Instant last_standings_at{};
  std::optional<MetaKey> meta_key;
  std::optional<events::MetaChannels> last_meta;  // the last "meta" map sent
  std::optional<std::vector<model::CarStanding>> published_standings;
};

// The game-frame memory: what the frame path keeps from one frame to the next.
struct GameFrameMemory {
  std::vector<games::TextChannel> text_channels;  // the last non-empty list a frame carried
  games::pipeline::SourceIdentity identity;       // the game source's track and car
  derived::DerivedState game_derived;             // the other games' derived-channel memory
  std::optional<gt7::protocol::raw::Gt7Packet> previous_packet;  // the last GT7 packet
  std::optional<std::int32_t> last_car_code;                     // of the last game frame
  std::optional<std::string> last_session_key;                   // as the game sent it
  std::vector<model::CarStanding> standings;
  std::optional<Instant> last_frame_at;  // the last frame of this session
  Instant clock_origin{};                // game frames are stamped in ms since this instant
  // The previous game frame's clocks; none before the first frame of a session.
  struct GameFrameTime {
    std::optional<double> game_ms;  // the game's own clock, when the frame carried it
    double frame_ms = 0;            // the frame's time
  };
  std::optional<GameFrameTime> previous_game_time;
};

// The source slot: the one source that runs and its kind.
struct SourceSlot {
  SourceState source;
  model::StatusSource kind = model::StatusSource::None;  // the source kind
};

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

  SourceSlot slot;
  RecordingLink recording;
  StoredSessionLink stored;
  Publishing published;
  GameFrameMemory memory;

  varnell_core::engineer::voice::VoiceStep voice;  // the race engineer and Max

  model::GameId game = model::GameId::Gt7;
  bool maintenance = false;
  bool auto_record = false;
  bool running = false;  // the car is on track, neither paused nor loading
  bool paused = false;   // the game reports itself paused
  gt7::protocol::raw::PacketMode packet_mode = gt7::protocol::raw::PacketMode::Auto;
  std::optional<gt7::protocol::raw::PacketType> last_layout;
};

inline bool is_gt7(const EngineState& state) { return state.game == model::GameId::Gt7; }

// The car being driven: GT7's from its last packet, another game's from its last frame.
inline std::int32_t car_code(const GameFrameMemory& memory, model::GameId game) {
  if (game == model::GameId::Gt7)
    return memory.previous_packet ? memory.previous_packet->car_code : 0;
  return memory.last_car_code.value_or(0);
}
inline std::int32_t car_code(const EngineState& state) {
  return car_code(state.memory, state.game);
}

}  // namespace varnell_core::engine::loop

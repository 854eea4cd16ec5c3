#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gt7/protocol/raw/packet_type.h"
#include "json/json_fwd.h"
#include "model/connection_state.h"
#include "model/game_id.h"
#include "model/replay_status.h"

namespace varnell_core::model {

// Where the engine's data comes from, also the engine's source kind; the index is the code
// of channel `session.source`.
enum class StatusSource : std::uint8_t { None = 0, Live = 1, Replay = 2, Demo = 3 };

// "none", "live", "replay", "demo".
std::string_view status_source_text(StatusSource source);

// The engine's status snapshot as the web interface receives it. Field names are the JSON
// keys. The GT7 link fills the connection members; the engine adds its own.
struct EngineStatus {
  StatusSource source = StatusSource::None;
  ConnectionState state = ConnectionState::DISCONNECTED;
  std::optional<std::string> psIp;  // console address text
  std::uint16_t localPort = 0;
  gt7::protocol::raw::PacketMode mode = gt7::protocol::raw::PacketMode::Auto;
  std::optional<gt7::protocol::raw::PacketType> requested;   // layout the heartbeats ask for
  std::optional<gt7::protocol::raw::PacketType> packetType;  // layout of the last packet
  std::optional<std::int32_t> packetId;                      // as the packet carries it
  std::uint64_t packetsReceived = 0;
  double packetRate = 0;  // packets noted during the last second with packets
  std::optional<std::uint64_t> lastPacketAgeMs;
  std::uint64_t droppedEstimate = 0;
  double packetLossPct = 0;  // 0-100, over the last 600 packets
  std::uint64_t heartbeatsSent = 0;
  std::optional<std::uint64_t> heartbeatAgeMs;
  std::uint64_t decryptErrors = 0;
  std::uint64_t unknownSizes = 0;
  std::uint64_t ignoredPackets = 0;
  bool discovering = false;
  std::string messageKey = "conn.msg.idle";  // a "conn.msg." key
  std::optional<std::string> lastError;
  bool recording = false;              // a recording file is being written
  std::optional<ReplayStatus> replay;  // only while a recording is loaded
  model::GameId game = model::GameId::Gt7;
};

// Writes the snapshot as the next value: an object with the 24 members in declaration order,
// absent optionals (`replay` too) as null.
void write_engine_status(json::Writer& out, const EngineStatus& status);

}  // namespace varnell_core::model

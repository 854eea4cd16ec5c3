#pragma once

// The registry of the ten games: what the interface shows about each and how its
// telemetry arrives. Constant data, readable from any thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "json/json_fwd.h"
#include "model/game_id.h"

namespace varnell_core::games {

// How a game's telemetry arrives.
enum class TransportKind : std::uint8_t {
  Gt7Heartbeat,  // console streams UDP while it receives heartbeats; port = local receive port
  UdpListen,     // the game sends UDP to this computer; port = listen port
  UdpRequest,    // the program asks the game for a stream; port = the game's port
  SharedMemory,  // named shared memory on the same Windows PC; no port
};

struct Transport {
  TransportKind kind;
  bool configurable;   // UdpListen only: the user may choose another port
  std::uint16_t port;  // 0 for SharedMemory
};

struct GameDescriptor {
  std::string_view name;
  std::string_view short_;  // short name (`short` is a C++ keyword), e.g. "GT7"
  std::string_view publisher;
  std::span<const std::string_view> platforms;
  std::string_view setupEn;  // how to enable telemetry, English
  std::string_view setupPt;  // the same, Brazilian Portuguese
  Transport transport;
  model::GameId id;
};

// The ten descriptors in GameId order.
std::span<const GameDescriptor, model::kGameCount> game_registry();
const GameDescriptor& game_descriptor(model::GameId id);

// "gt7Heartbeat", "udpListen", "udpRequest", "sharedMemory".
std::string_view transport_kind_text(TransportKind kind);

// The registry as a JSON array of ten objects in GameId order: `id`, `name`, `short`,
// `publisher`, `platforms`, `setupEn`, `setupPt`, `transport` ({`kind`} plus `port`
// for the UDP kinds and `configurable` for udpListen).
json::Value game_catalog_json();

// The answer of the request `games`: {"games": game_catalog_json(), "sharedMemory": true}.
json::Value games_request_answer();

}  // namespace varnell_core::games

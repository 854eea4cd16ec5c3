#pragma once

// Recognising the running game by its data: listening on the UDP ports of the listening
// games and probing the shared-memory games once a second, until the first game that
// really sends something; that game's source is handed over ready to run. Engine thread
// only.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "games/source/game_source.h"
#include "model/engine_status.h"
#include "model/game_id.h"
#include "platform/udp_socket.h"

namespace varnell_core::games::source {

inline constexpr std::size_t kDetectionReadsPerSocket = 64;
inline constexpr std::uint16_t kAms2DetectionPort = 5606;

struct DetectionSocket {
  std::uint16_t port = 0;  // as bound
  model::GameId game = model::GameId::F1;
  std::unique_ptr<platform::UdpSocket> socket;
};

struct GameDetector {
  std::vector<DetectionSocket> sockets;
  std::vector<std::pair<model::GameId, std::uint16_t>> failed;
  std::vector<std::uint8_t> buffer;
  Instant next_probe{};
  std::uint64_t ignored = 0;
  SourceEnvironment env;
};

// Never fails: ports that cannot be bound are logged and listed in `failed`. The AMS2
// port is fixed; tests pass another (0: any free port).
GameDetector open_detection_sockets(std::uint16_t f1_port, std::uint16_t forza_port,
                                    const SourceEnvironment& env = {},
                                    std::uint16_t ams2_port = kAms2DetectionPort);

// The source of the first game recognised in this pass, if any.
std::optional<GameSource> poll_game_detection(GameDetector& detector);

model::EngineStatus detection_status(const GameDetector& detector);

}  // namespace varnell_core::games::source

/*
 * Finds out which game is running from the datagrams on a few UDP ports and from what the
 * shared-memory readers yield. `open_detection_sockets` binds the ports, and each
 * `poll_game_detection` drains those sockets first; when no datagram is recognised and the probe
 * time has come, it tries the shared-memory games. A hit moves the socket or the maps into the
 * returned source, so the detector no longer owns them. `detection_status` reports what the
 * detector holds between polls.
 */
#include "games/source/game_detector.h"

#include <array>
#include <string>

#include "log/log.h"

namespace varnell_core::games::source {
namespace {

constexpr std::string_view kDetectorLog = "varnell_core::games::source";

// The enumerator names the log and status texts use.
constexpr std::array<std::string_view, model::kGameCount> kEnumeratorNames = {
    "Gt7", "F1", "Forza", "Fh", "Ac", "Acc", "Acevo", "Ams2", "Lmu", "Iracing"};

// Indexes by the enumerator's value, so the table must keep the order of `GameId`.
std::string_view enumerator_name(model::GameId game) {
  return kEnumeratorNames[static_cast<std::size_t>(game)];
}

// The entry's own game first (for the Forza port Horizon, then Motorsport), then the rest.
std::optional<model::GameId> recognise(model::GameId own, std::span<const std::uint8_t> datagram) {
  // The Forza port tries Fh, Forza, F1, Ams2; the F1 port tries F1, Fh, Forza, Ams2. Fh stays
  // ahead of Forza because a 324-byte datagram with a good header is accepted for both, and the
  // first match wins.
  std::vector<model::GameId> order;
  if (own == model::GameId::Forza)
    order = {model::GameId::Fh, model::GameId::Forza};
  else
    order = {own};
  for (model::GameId g :
       {model::GameId::F1, model::GameId::Fh, model::GameId::Forza, model::GameId::Ams2}) {
    bool tried = false;
    for (model::GameId t : order) tried = tried || t == g;
    if (!tried) order.push_back(g);
  }
  for (model::GameId g : order)
    if (game_packet_accepted(g, datagram)) return g;
  return std::nullopt;
}

// The first game here that yields a frame wins, so the order matters when several have their
// memory open.
constexpr model::GameId kProbeOrder[] = {model::GameId::AcEvo, model::GameId::Acc,
                                         model::GameId::Ac, model::GameId::IRacing,
                                         model::GameId::Lmu};

}  // namespace

GameDetector open_detection_sockets(std::uint16_t f1_port, std::uint16_t forza_port,
                                    const SourceEnvironment& env, std::uint16_t ams2_port) {
  GameDetector detector;
  detector.env = env;
  const std::pair<model::GameId, std::uint16_t> candidates[] = {{model::GameId::F1, f1_port},
                                                                {model::GameId::Forza, forza_port},
                                                                {model::GameId::Ams2, ams2_port}};
  for (const auto& [game, port] : candidates) {
    auto socket = bind_udp_listener(*env.sockets, port);
    // A busy port only takes its own game out of the UDP detection; the other ports are still
    // tried.
    if (!socket) {
      log::warn(kDetectorLog, "game detection: cannot listen on UDP " + std::to_string(port) +
                                  " (" + socket.error().message + ")");
      detector.failed.emplace_back(game, port);
      continue;
    }
    // Port 0 lets the system choose, so the real number is read back from the socket.
    std::uint16_t bound = port;
    if (auto local = (*socket)->local_address()) bound = local->port;
    detector.sockets.push_back({bound, game, std::move(*socket)});
  }
  detector.buffer.resize(kUdpReceiveBuffer);
  // Due at once, so the first poll already probes the shared memory.
  detector.next_probe = env.clock->now();
  return detector;
}

std::optional<GameSource> poll_game_detection(GameDetector& detector) {
  for (std::size_t e = 0; e < detector.sockets.size(); ++e) {
    for (std::size_t n = 0; n < kDetectionReadsPerSocket; ++n) {
      // Any failed receive, a time-out included, ends this socket's turn. The cap on reads keeps a
      // busy sender from holding up the other sockets and the probes.
      auto received = detector.sockets[e].socket->receive_from(detector.buffer);
      if (!received) break;
      const std::span<const std::uint8_t> datagram(detector.buffer.data(), received->size);
      if (!sender_allowed(received->sender.ip)) {
        ++detector.ignored;
        continue;
      }
      const auto game = recognise(detector.sockets[e].game, datagram);
      if (!game) {
        ++detector.ignored;
        continue;
      }
      // The entry is taken out before its slot is filled with the last one; the test avoids moving
      // an element onto itself. Both ways on from here return, so the changed indices are not used
      // again.
      DetectionSocket entry = std::move(detector.sockets[e]);
      if (e + 1 != detector.sockets.size())
        detector.sockets[e] = std::move(detector.sockets.back());
      detector.sockets.pop_back();
      log::info(kDetectorLog, "game detected: " + std::string(enumerator_name(*game)) + " on UDP " +
                                  std::to_string(entry.port));
      auto parser = new_game_parser_state(*game);
      if (!parser) return std::nullopt;  // the socket closes with the entry
      // The datagram that gave the game away is not parsed; the new source starts with the next
      // one.
      return GameSource(listening_source(*game, entry.port, std::move(entry.socket),
                                         std::move(*parser), detector.env));
    }
  }
  const Instant now = detector.env.clock->now();
  if (now < detector.next_probe) return std::nullopt;
  // Set before the probes, so a pass that finds nothing also waits the full interval.
  detector.next_probe = now + kReopenInterval;
  for (model::GameId game : kProbeOrder) {
    auto maps = open_shared_memory_maps(game, detector.env);
    if (!maps) continue;
    SharedMemoryGameSource source = shared_memory_source(game, std::move(maps), detector.env);
    // Maps that open are not enough: the game must deliver a frame. That frame is used only as
    // proof and then dropped.
    if (poll_shared_memory_source(source).empty()) continue;  // its maps close here
    log::info(kDetectorLog,
              "game detected: " + std::string(enumerator_name(game)) + " (shared memory)");
    return GameSource(std::move(source));
  }
  return std::nullopt;
}

model::EngineStatus detection_status(const GameDetector& detector) {
  model::EngineStatus status;
  status.state = model::ConnectionState::CONNECTING;
  status.messageKey = "conn.msg.detecting";
  status.discovering = true;
  // The first socket still held stands for all of them; 0 when no port could be bound.
  status.localPort = detector.sockets.empty() ? 0 : detector.sockets.front().port;
  status.ignoredPackets = detector.ignored;
  if (!detector.failed.empty()) {
    std::string text;
    for (const auto& [game, port] : detector.failed) {
      // One entry per failed port, for example "Ams2: UDP 5606 busy", joined by commas.
      if (!text.empty()) text += ", ";
      text += std::string(enumerator_name(game)) + ": UDP " + std::to_string(port) + " busy";
    }
    status.lastError = text;
  }
  status.source = model::StatusSource::Live;
  status.game = model::GameId::Gt7;
  return status;
}

}  // namespace varnell_core::games::source

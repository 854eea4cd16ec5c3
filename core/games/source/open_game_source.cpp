// Opening a game's source by its transport in the registry.
#include <utility>

#include "games/game_registry.h"
#include "games/source/game_source.h"
#include "gt7/udp/lan_addresses.h"

namespace varnell_core::games::source {

// Goes by the registry's transport kind: the heartbeat kind is refused, shared memory returns
// early, and the listening and request kinds share the socket code below.
Result<GameSource> open_game_source(model::GameId game, std::optional<std::uint16_t> port,
                                    std::optional<platform::IpAddress> ip,
                                    const SourceEnvironment& env) {
  const Transport transport = game_descriptor(game).transport;
  if (transport.kind == TransportKind::Gt7Heartbeat)
    return fail(std::string("conn.msg.socketError"));
  // A game that is not running is no failure here: the source is then returned without maps.
  if (transport.kind == TransportKind::SharedMemory)
    return GameSource(shared_memory_source(game, open_shared_memory_maps(game, env), env));

  auto parser = new_game_parser_state(game);
  if (!parser) return fail(std::string("conn.msg.socketError"));
  std::optional<platform::SocketAddress> peer;
  // Request mode keeps 0, so the system picks a free local port and `port` goes unused; a
  // listening game takes `port` or else its registered one.
  std::uint16_t local_port = 0;
  if (transport.kind == TransportKind::UdpRequest) {
    // The address is tested for presence first, then for IPv4, and only then for being a private
    // one.
    if (!ip || !ip->is_v4() || !::varnell_core::gt7::udp::is_link_private_ipv4(*ip, true))
      return fail(std::string("conn.msg.pcIpRequired"));
    peer = platform::SocketAddress{*ip, env.ac_game_port.value_or(transport.port)};
  } else {
    local_port = port.value_or(transport.port);
  }
  auto socket = bind_udp_listener(*env.sockets, local_port);
  if (!socket)
    return fail(std::string(socket.error().kind == platform::SocketErrorKind::AddressInUse
                                ? "conn.msg.portBusy"
                                : "conn.msg.socketError"));
  // Replaces the requested port with the bound one, which differs when 0 was asked for.
  if (auto bound = (*socket)->local_address()) local_port = bound->port;
  UdpGameSource source =
      listening_source(game, local_port, std::move(*socket), std::move(*parser), env);
  // Empty for listening games; a set peer is what marks the source as request mode.
  source.peer = peer;
  return GameSource(std::move(source));
}

std::vector<GameFrame> poll_game_source(GameSource& source) {
  if (auto* udp = std::get_if<UdpGameSource>(&source)) return poll_udp_source(*udp);
  // Holds only while the variant has two alternatives; a third needs its own branch here and in
  // the status function.
  return poll_shared_memory_source(std::get<SharedMemoryGameSource>(source));
}

model::EngineStatus game_source_status(const GameSource& source) {
  if (const auto* udp = std::get_if<UdpGameSource>(&source)) return udp_source_status(*udp);
  return shm_source_status(std::get<SharedMemoryGameSource>(source));
}

model::GameId game_source_game(const GameSource& source) {
  // Works because both alternatives have a field named `game`; a new one needs it too.
  return std::visit([](const auto& s) { return s.game; }, source);
}

}  // namespace varnell_core::games::source

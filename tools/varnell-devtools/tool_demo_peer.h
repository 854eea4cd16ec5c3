#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "games/demo/game_demo.h"
#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_type.h"
#include "model/game_id.h"
#include "platform/ip_address.h"
#include "tool_network.h"

// The demo devices of `varnell-devtools engine --demo GAME` on the tool's in-memory network:
// a GT7 console at 192.168.1.30 that answers heartbeats with a stream of enciphered demo
// datagrams, or a game PC at 192.168.1.31 that sends one game's demo datagrams to this PC.
// Each sends one demo step per 1/60 s of the tool's clock while the feed is not paused.
namespace varnell_devtools {

inline constexpr varnell_core::platform::IpAddress kDemoConsole =
    varnell_core::platform::IpAddress::v4(192, 168, 1, 30);
inline constexpr varnell_core::platform::IpAddress kDemoGamePc =
    varnell_core::platform::IpAddress::v4(192, 168, 1, 31);
inline constexpr std::uint16_t kDemoConsolePort = 33739;

// Silent until a heartbeat reaches 192.168.1.30:33739 or 192.168.1.255:33739; then streams
// to the heartbeat's sender.
class DemoConsole final : public ToolNetwork::Peer {
 public:
  explicit DemoConsole(varnell_core::gt7::protocol::raw::PacketType layout);
  void heard(const varnell_core::platform::SocketAddress& to,
             const varnell_core::platform::SocketAddress& from) override;
  void pump(ToolNetwork& network) override;

 private:
  varnell_core::gt7::demo::DemoState demo_;
  std::optional<varnell_core::platform::SocketAddress> target_;
  std::optional<ToolNetwork::Instant> next_;
};

// Streams the game's demo datagrams from the start to this PC's port of the game.
class DemoGamePc final : public ToolNetwork::Peer {
 public:
  DemoGamePc(varnell_core::model::GameId game, varnell_core::platform::MonotonicClock& clock);
  void pump(ToolNetwork& network) override;

 private:
  varnell_core::games::demo::GameDemoState demo_;
  std::uint16_t port_;
  std::optional<ToolNetwork::Instant> next_;
};

}  // namespace varnell_devtools

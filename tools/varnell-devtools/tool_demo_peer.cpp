/*
 * Feeds the tool's in-memory network with demo datagrams from a console or a game PC. Neither peer
 * has a timer: a socket's read calls pump, run_due_steps turns the clock time since the last pump
 * into a number of steps, and each step goes through ToolNetwork::deliver into a socket's inbox.
 * The console sends nothing until heard has set its target.
 */
#include "tool_demo_peer.h"

#include <utility>

#include "games/game_registry.h"

namespace varnell_devtools {
namespace {

using varnell_core::platform::IpAddress;
using varnell_core::platform::SocketAddress;

constexpr std::chrono::nanoseconds kStep{16'666'667};  // 60 Hz
constexpr int kMaxPumpSteps = 30;                      // per pump: a longer backlog is dropped
constexpr IpAddress kSubnetBroadcast = IpAddress::v4(192, 168, 1, 255);

// Calls `send` once per step due by now, unless the feed is paused (then nothing is owed).
template <class Send>
void run_due_steps(ToolNetwork& network, std::optional<ToolNetwork::Instant>& next, Send send) {
  const ToolNetwork::Instant now = network.clock().now();
  // The first step is due at once: a pump at 0 ms sends one, and a pump at 40 ms sends those of
  // 16.7 and 33.3 ms, leaving `next` at 50 ms.
  if (!next) next = now;
  if (network.feed_paused()) {
    next = now;
    return;
  }
  int steps = 0;
  while (*next <= now && steps < kMaxPumpSteps) {
    send();
    *next += kStep;
    ++steps;
  }
  // Forgets the rest of the backlog: after a 2 s gap 30 steps go out, about 0.5 s of feed, instead
  // of some 120.
  if (steps == kMaxPumpSteps) next = now;
}

}  // namespace

DemoConsole::DemoConsole(varnell_core::gt7::protocol::raw::PacketType layout)
    : demo_(varnell_core::gt7::demo::build_demo_track(layout)) {}

void DemoConsole::heard(const SocketAddress& to, const SocketAddress& from) {
  if (to.port != kDemoConsolePort) return;
  if (to.ip != kDemoConsole && to.ip != kSubnetBroadcast) return;
  // The latest sender wins, so a heartbeat from another port moves the stream there.
  target_ = from;
}

void DemoConsole::pump(ToolNetwork& network) {
  if (!target_) return;
  run_due_steps(network, next_, [&] {
    network.deliver(*target_, {varnell_core::gt7::demo::next_demo_packet(demo_),
                               SocketAddress{kDemoConsole, kDemoConsolePort}});
  });
}

DemoGamePc::DemoGamePc(varnell_core::model::GameId game,
                       varnell_core::platform::MonotonicClock& clock)
    : demo_(varnell_core::games::demo::start_game_demo(game, clock)),
      port_(varnell_core::games::game_descriptor(game).transport.port) {}

void DemoGamePc::pump(ToolNetwork& network) {
  run_due_steps(network, next_, [&] {
    varnell_core::games::demo::DemoWrites writes;
    varnell_core::games::demo::demo_game_tick(demo_, &writes);
    for (auto& datagram : writes.datagrams)
      network.deliver({ToolNetwork::kThisPc, port_},
                      {std::move(datagram), SocketAddress{kDemoGamePc, port_}});
  });
}

}  // namespace varnell_devtools

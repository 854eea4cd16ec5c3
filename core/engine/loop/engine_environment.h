#pragma once

// What the engine uses of the system: its clocks and its one wait, UDP sockets, network
// adapters and the shared-memory opener. `spawn_engine` takes the system's by default; tests
// and `varnell-devtools engine` hand in their own (a manual or virtual clock, in-memory
// sockets), which the GT7 link, the game sources and the detector then use too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/command/command.h"
#include "platform/monotonic_clock.h"
#include "platform/network_adapters.h"
#include "platform/shared_memory.h"
#include "platform/udp_socket.h"
#include "util/channel.h"

namespace varnell_core::engine::loop {

using CommandReceiver = util::ChannelReceiver<Command>;
using CommandSender = util::ChannelSender<Command>;

// The engine's monotonic clock with the wall clock beside it and the wait for a command on
// that clock. Called by the engine thread only.
class EngineClock : public platform::MonotonicClock {
 public:
  // Unix milliseconds.
  virtual std::int64_t unix_ms() = 0;
  // The next command, waiting no later than `deadline` on this clock (a deadline already
  // passed only takes what is queued); none when it passes first or every sender is gone
  // (then `commands.senders_gone()`).
  virtual std::optional<Command> receive_until(CommandReceiver& commands, time_point deadline) = 0;
};

// std::chrono::steady_clock, the system's wall clock and a blocking wait. Stateless: one
// instance per process.
EngineClock& system_engine_clock();

// Every pointer outlives the engine.
struct EngineEnvironment {
  EngineClock* clock = &system_engine_clock();
  platform::UdpSocketFactory* sockets = &platform::system_udp_sockets();
  platform::AdapterSource* adapters = &platform::system_adapters();
  // A game's named memory (as games::source::MapOpener); none when it does not exist.
  std::function<std::unique_ptr<platform::SharedMemoryView>(std::string_view)> open_map =
      [](std::string_view name) { return platform::map_shared_memory(name); };
};

}  // namespace varnell_core::engine::loop

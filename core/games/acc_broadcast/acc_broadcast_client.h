#pragma once

// The client of Assetto Corsa Competizione's broadcasting interface: registers with the
// game, asks for the entry list and track data, and keeps what the game reports (every
// car's position, laps, lap progress, lap times and pit state, the entry list, the
// session's kind and weather) in its `AccBroadcastState`, which `apply_acc_broadcast`
// merges into each ACC frame. Owned by the thread that polls the game (the engine thread:
// the ACC shared-memory source, or the ACC demo, which feeds it messages without a
// socket); no lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "games/acc_broadcast/acc_broadcast.h"
#include "games/acc_broadcast/acc_broadcast_state.h"
#include "games/acc_broadcast/acc_requests.h"
#include "games/game_frame.h"
#include "platform/ip_address.h"
#include "platform/monotonic_clock.h"
#include "platform/udp_socket.h"

namespace varnell_core::games::acc_broadcast {

// The game's largest message; a datagram longer than this is not handled.
inline constexpr std::size_t kAccReceiveBuffer = 4'096;
// Datagrams one poll receives at most, so that a flood cannot hold the engine thread.
inline constexpr std::size_t kAccMaxDatagramsPerPoll = 1'024;

struct AccBroadcastOptions {
  platform::SocketAddress game = {platform::IpAddress::v4(127, 0, 0, 1), kAccBroadcastPort};
  std::string connection_password = std::string(kAccDefaultConnectionPassword);
  platform::UdpSocketFactory* sockets = &platform::system_udp_sockets();
  platform::MonotonicClock* clock = &platform::steady_clock();  // every 5 s rule reads it
};

struct AccBroadcastClient {
  explicit AccBroadcastClient(AccBroadcastOptions options = {}) : options(std::move(options)) {}

  AccBroadcastOptions options;
  AccBroadcastState state;  // registered, last message, session values, cars, entries
  // Bound to 127.0.0.1 and connected to the game, which keeps other senders out; none
  // until a poll binds it.
  std::unique_ptr<platform::UdpSocket> socket;
  std::int32_t connection_id = 0;
  std::optional<SteadyTime> last_registration;
  std::vector<std::vector<std::uint8_t>> outbox;  // sent at the end of the poll
  std::optional<double> ambient_temp_c;
  std::optional<double> track_temp_c;
};

// One poll: binds the socket when there is none (retried at the next poll on failure),
// registers again when the game has been silent for more than 5 s (at most once every
// 5 s), handles every waiting datagram in arrival order and sends the queued requests.
// Socket errors never leave it.
void acc_broadcast_client(AccBroadcastClient& client);

// Applies one message from the game (any length, any bytes): fields the datagram does not
// hold are skipped, an empty datagram is ignored.
void handle_acc_broadcast_message(AccBroadcastClient& client,
                                  std::span<const std::uint8_t> datagram);

// `apply_acc_broadcast` at the client's clock.
void apply_acc_broadcast(const AccBroadcastClient& client, GameFrame& frame);

}  // namespace varnell_core::games::acc_broadcast

/*
 * Runs the client's side of the broadcasting connection, one non-waiting poll at a time. A poll
 * opens the socket if needed, registers after a silence, hands received datagrams to the message
 * handler and finally sends the outbox. Timing rests on the options' clock, and failures are left
 * to later polls.
 */
#include "games/acc_broadcast/acc_broadcast_client.h"

#include <array>
#include <chrono>

namespace varnell_core::games::acc_broadcast {
namespace {

using namespace std::chrono_literals;

constexpr auto kRegisterAfter = 5s;

// Never, or longer than 5 s ago.
bool silent(const std::optional<SteadyTime>& at, SteadyTime now) {
  return !at || now - *at > kRegisterAfter;
}

bool open_socket(AccBroadcastClient& c) {
  // Port 0 lets the system choose a free local port.
  auto opened = c.options.sockets->open_udp({platform::IpAddress::v4(127, 0, 0, 1), 0});
  if (!opened) return false;
  c.socket = std::move(opened).value();
  (void)c.socket->set_nonblocking(true);
  (void)c.socket->connect(c.options.game);
  return true;
}

}  // namespace

void acc_broadcast_client(AccBroadcastClient& c) {
  if (!c.socket && !open_socket(c)) return;
  const SteadyTime now = c.options.clock->now();
  // Both are unset at the first poll, so it registers at once. Afterwards the second test spaces
  // out the attempts while the game stays silent.
  if (silent(c.state.last_message_at, now) && silent(c.last_registration, now)) {
    c.state.registered = false;
    // Noted before sending and whatever the result, so a failed send also waits before the next
    // try.
    c.last_registration = now;
    (void)c.socket->send_to(acc_register_request(kAccDisplayName, c.options.connection_password),
                            c.options.game);
  }
  // One byte more than the largest message: a datagram that fills it is longer.
  std::array<std::uint8_t, kAccReceiveBuffer + 1> buffer;
  for (std::size_t n = 0; n < kAccMaxDatagramsPerPoll; ++n) {
    const auto got = c.socket->receive_from(buffer);
    if (!got || got->size > kAccReceiveBuffer) break;
    if (got->sender != c.options.game) continue;  // only when the connect failed
    handle_acc_broadcast_message(c, std::span<const std::uint8_t>(buffer).first(got->size));
  }
  // Sent after receiving, so requests queued by the handler leave in the same poll. They are
  // dropped even if sending fails.
  for (const auto& datagram : c.outbox) (void)c.socket->send_to(datagram, c.options.game);
  c.outbox.clear();
}

void apply_acc_broadcast(const AccBroadcastClient& client, GameFrame& frame) {
  apply_acc_broadcast(client.state, frame, client.options.clock->now());
}

}  // namespace varnell_core::games::acc_broadcast

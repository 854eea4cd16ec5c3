#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/monotonic_clock.h"
#include "platform/network_adapters.h"
#include "platform/udp_socket.h"

// The network of `varnell-devtools engine`, in memory: this PC is 192.168.1.10/24 with a
// loopback adapter; its sockets carry datagrams between each other and drop every other
// one. No system socket opens and nothing leaves the process. A socket's blocking receive
// waits on the tool's clock (so a virtual clock jumps). Sockets are used by the engine
// thread only; the feed switch by the script's thread.
namespace varnell_devtools {

class ToolNetwork final : public varnell_core::platform::UdpSocketFactory,
                          public varnell_core::platform::AdapterSource {
 public:
  static constexpr varnell_core::platform::IpAddress kThisPc =
      varnell_core::platform::IpAddress::v4(192, 168, 1, 10);

  using Instant = varnell_core::platform::MonotonicClock::time_point;

  // A device of the network other than this PC: it hears datagrams sent to it (or to the
  // broadcast) and sends what is due whenever a socket of this PC reads.
  class Peer {
   public:
    virtual ~Peer() = default;
    virtual void heard(const varnell_core::platform::SocketAddress& /*to*/,
                       const varnell_core::platform::SocketAddress& /*from*/) {}
    virtual void pump(ToolNetwork& network) = 0;
  };

  explicit ToolNetwork(varnell_core::platform::MonotonicClock& clock) : clock_(clock) {}

  // The one other device, before the engine starts.
  void set_peer(std::unique_ptr<Peer> peer) { peer_ = std::move(peer); }
  // The peer sends what is due (engine thread, from a socket's read).
  void pump() {
    if (peer_) peer_->pump(*this);
  }

  varnell_core::Result<std::unique_ptr<varnell_core::platform::UdpSocket>,
                       varnell_core::platform::SocketError>
  open_udp(const varnell_core::platform::SocketAddress& bind) override;
  std::vector<varnell_core::platform::AdapterAddress> ipv4_addresses() override;

  // "feed": pause stops a sending source of the tool's network, resume goes on.
  void set_feed_paused(bool paused) { feed_paused_ = paused; }
  bool feed_paused() const { return feed_paused_; }

  struct Datagram {
    std::vector<std::uint8_t> bytes;
    varnell_core::platform::SocketAddress from;
  };
  struct Endpoint {
    varnell_core::platform::SocketAddress bound;
    std::deque<Datagram> inbox;
    bool open = true;
  };

  // Hands a datagram to the open sockets it is addressed to (by port, on this PC's address,
  // loopback, the broadcast or a socket bound to every address) and lets the peer hear it;
  // false when no socket took it.
  bool deliver(const varnell_core::platform::SocketAddress& to, Datagram datagram);
  varnell_core::platform::MonotonicClock& clock() { return clock_; }

 private:
  varnell_core::platform::MonotonicClock& clock_;
  std::vector<std::shared_ptr<Endpoint>> endpoints_;
  std::unique_ptr<Peer> peer_;
  std::uint16_t next_port_ = 49152;
  std::atomic<bool> feed_paused_{false};
};

}  // namespace varnell_devtools

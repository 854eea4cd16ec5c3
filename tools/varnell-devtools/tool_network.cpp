/*
 * Carries datagrams between in-process sockets by way of inboxes. open_udp makes an Endpoint that
 * the network's list and the returned ToolSocket share; send_to goes through deliver, which tells
 * the peer and then queues the datagram at the matching endpoint, and receive_from pumps the peer
 * before it takes the oldest entry. Sockets hold a plain reference to the network, so it must
 * outlive their sends and receives.
 */
#include "tool_network.h"

#include <algorithm>
#include <cstring>

namespace varnell_devtools {
namespace {

using varnell_core::fail;
using varnell_core::platform::IpAddress;
using varnell_core::platform::SocketAddress;
using varnell_core::platform::SocketError;
using varnell_core::platform::SocketErrorKind;

constexpr IpAddress kLoopback = IpAddress::v4(127, 0, 0, 1);
constexpr IpAddress kBroadcast = IpAddress::v4(192, 168, 1, 255);
constexpr IpAddress kLimitedBroadcast = IpAddress::v4(255, 255, 255, 255);

bool is_any(const IpAddress& ip) { return ip == IpAddress::v4(0u); }

class ToolSocket final : public varnell_core::platform::UdpSocket {
 public:
  ToolSocket(ToolNetwork& network, std::shared_ptr<ToolNetwork::Endpoint> endpoint)
      : network_(network), endpoint_(std::move(endpoint)) {}
  // Only marks the endpoint closed: deliver skips it from now on, and the next open_udp drops it
  // from the list, which frees its port.
  ~ToolSocket() override { endpoint_->open = false; }

  varnell_core::Status<SocketError> set_receive_timeout(std::chrono::milliseconds t) override {
    timeout_ = t;
    return varnell_core::Unit{};
  }
  varnell_core::Status<SocketError> set_broadcast(bool) override { return varnell_core::Unit{}; }
  varnell_core::Status<SocketError> set_nonblocking(bool on) override {
    nonblocking_ = on;
    return varnell_core::Unit{};
  }
  varnell_core::Result<std::size_t, SocketError> send_to(std::span<const std::uint8_t> bytes,
                                                         const SocketAddress& to) override {
    SocketAddress from = endpoint_->bound;
    if (is_any(from.ip)) from.ip = to.ip == kLoopback ? kLoopback : ToolNetwork::kThisPc;
    network_.deliver(to, {{bytes.begin(), bytes.end()}, from});  // undelivered: dropped
    return bytes.size();
  }
  varnell_core::Result<varnell_core::platform::ReceivedDatagram, SocketError> receive_from(
      std::span<std::uint8_t> buffer) override {
    network_.pump();
    // Waits at most once, for the whole timeout or for 10 ms when none is set, so a blocking
    // receive can also end in WouldBlock. The second pump sends what came due while the clock
    // advanced.
    if (endpoint_->inbox.empty() && !nonblocking_) {
      network_.clock().sleep_for(timeout_.count() > 0 ? timeout_ : std::chrono::milliseconds(10));
      network_.pump();
    }
    if (endpoint_->inbox.empty())
      return fail(SocketError{SocketErrorKind::WouldBlock, "no datagram"});
    ToolNetwork::Datagram d = std::move(endpoint_->inbox.front());
    endpoint_->inbox.pop_front();
    // A datagram longer than the buffer is cut, and its rest is lost with `d`.
    const std::size_t n = std::min(buffer.size(), d.bytes.size());
    if (n) std::memcpy(buffer.data(), d.bytes.data(), n);
    return varnell_core::platform::ReceivedDatagram{n, d.from};
  }
  varnell_core::Status<SocketError> connect(const SocketAddress&) override {
    return varnell_core::Unit{};
  }
  varnell_core::Result<SocketAddress, SocketError> local_address() override {
    return endpoint_->bound;
  }

 private:
  ToolNetwork& network_;
  std::shared_ptr<ToolNetwork::Endpoint> endpoint_;
  std::chrono::milliseconds timeout_{0};
  bool nonblocking_ = false;
};

}  // namespace

varnell_core::Result<std::unique_ptr<varnell_core::platform::UdpSocket>, SocketError>
ToolNetwork::open_udp(const SocketAddress& bind) {
  std::erase_if(endpoints_, [](const auto& e) { return !e->open; });
  SocketAddress bound = bind;
  if (bound.port == 0) bound.port = next_port_++;
  for (const auto& e : endpoints_)
    if (e->bound.port == bound.port)
      return fail(SocketError{SocketErrorKind::AddressInUse, "Address already in use"});
  auto endpoint = std::make_shared<Endpoint>(Endpoint{bound, {}, true});
  endpoints_.push_back(endpoint);
  return std::unique_ptr<varnell_core::platform::UdpSocket>(
      std::make_unique<ToolSocket>(*this, std::move(endpoint)));
}

std::vector<varnell_core::platform::AdapterAddress> ToolNetwork::ipv4_addresses() {
  return {{"eth0", kThisPc, 24, false}, {"lo", kLoopback, 8, false}};
}

bool ToolNetwork::deliver(const SocketAddress& to, Datagram datagram) {
  if (peer_) peer_->heard(to, datagram.from);
  const bool to_this_pc =
      to.ip == kThisPc || to.ip == kLoopback || to.ip == kBroadcast || to.ip == kLimitedBroadcast;
  bool delivered = false;
  for (const auto& e : endpoints_) {
    if (!e->open || e->bound.port != to.port) continue;
    if (e->bound.ip == to.ip || (is_any(e->bound.ip) && to_this_pc)) {
      e->inbox.push_back(datagram);
      delivered = true;
    }
  }
  return delivered;
}

}  // namespace varnell_devtools

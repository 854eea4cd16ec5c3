#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/network_adapters.h"
#include "platform/udp_socket.h"
#include "support/manual_clock.h"

// Scripted sockets and adapters for the GT7 link's tests: every send is recorded, every
// receive comes from a script, nothing reaches the system's network.
namespace varnell_test {

using varnell_core::platform::IpAddress;
using varnell_core::platform::SocketAddress;
using varnell_core::platform::SocketError;
using varnell_core::platform::SocketErrorKind;

struct SentDatagram {
  std::vector<std::uint8_t> bytes;
  SocketAddress to;
  ManualClock::duration at;  // clock time of the send
};

// One scripted receive: a datagram or an error.
struct Incoming {
  std::vector<std::uint8_t> bytes;
  SocketAddress sender;
  std::optional<SocketError> error;
};

inline Incoming datagram_from(const IpAddress& ip, std::vector<std::uint8_t> bytes = {1, 2, 3},
                              std::uint16_t port = 33739) {
  return {std::move(bytes), {ip, port}, std::nullopt};
}
inline Incoming receive_error(SocketErrorKind kind, std::string message = "scripted error") {
  return {{}, {}, SocketError{kind, std::move(message)}};
}

// State shared by every socket the factory hands out.
struct FakeNetwork {
  explicit FakeNetwork(ManualClock& c) : clock(c) {}

  ManualClock& clock;
  std::vector<SentDatagram> sent;
  std::deque<Incoming> inbox;
  std::vector<SocketAddress> binds;
  int open_sockets = 0;

  // Failure scripts.
  std::optional<SocketError> open_error;     // every open_udp fails with it
  std::optional<SocketError> timeout_error;  // set_receive_timeout fails with it
  bool broadcast_fails = false;
  std::function<bool(const SocketAddress&)> send_fails;  // true: that send fails

  // What connect() + local_address() give, per probe in order (none: connect fails).
  std::deque<std::optional<IpAddress>> probe_answers;

  // Socket options as last set.
  std::optional<std::chrono::milliseconds> receive_timeout;
  bool broadcast = false;
  bool nonblocking = false;
  int blocking_reads = 0;  // reads made while the socket was blocking

  // Called after every recorded send (a console model answers heartbeats here).
  std::function<void(const SentDatagram&)> on_send;

  // Heartbeats (1-byte datagrams) sent to `ip`, as their bytes.
  std::string heartbeats_to(const IpAddress& ip) const {
    std::string out;
    for (const auto& s : sent)
      if (s.to.ip == ip && s.bytes.size() == 1) out += static_cast<char>(s.bytes[0]);
    return out;
  }
};

class FakeSocket final : public varnell_core::platform::UdpSocket {
 public:
  FakeSocket(FakeNetwork& net, SocketAddress bound) : net_(net), bound_(bound) {
    ++net_.open_sockets;
  }
  ~FakeSocket() override { --net_.open_sockets; }

  varnell_core::Status<SocketError> set_receive_timeout(std::chrono::milliseconds t) override {
    if (net_.timeout_error) return varnell_core::fail(*net_.timeout_error);
    net_.receive_timeout = t;
    return varnell_core::Unit{};
  }
  varnell_core::Status<SocketError> set_broadcast(bool allowed) override {
    if (net_.broadcast_fails) return varnell_core::fail(SocketError{SocketErrorKind::Other, "no"});
    net_.broadcast = allowed;
    return varnell_core::Unit{};
  }
  varnell_core::Status<SocketError> set_nonblocking(bool on) override {
    net_.nonblocking = on;
    return varnell_core::Unit{};
  }
  varnell_core::Result<std::size_t, SocketError> send_to(std::span<const std::uint8_t> bytes,
                                                         const SocketAddress& to) override {
    if (net_.send_fails && net_.send_fails(to))
      return varnell_core::fail(
          SocketError{SocketErrorKind::Other, "Network is unreachable (os error 101)"});
    net_.sent.push_back({{bytes.begin(), bytes.end()}, to, net_.clock.elapsed()});
    if (net_.on_send) net_.on_send(net_.sent.back());
    return bytes.size();
  }
  varnell_core::Result<varnell_core::platform::ReceivedDatagram, SocketError> receive_from(
      std::span<std::uint8_t> buffer) override {
    if (!net_.nonblocking) ++net_.blocking_reads;
    if (net_.inbox.empty())
      return varnell_core::fail(SocketError{SocketErrorKind::WouldBlock, "timed out"});
    Incoming next = std::move(net_.inbox.front());
    net_.inbox.pop_front();
    if (next.error) return varnell_core::fail(*next.error);
    const std::size_t size = std::min(buffer.size(), next.bytes.size());
    std::copy_n(next.bytes.begin(), size, buffer.begin());
    return varnell_core::platform::ReceivedDatagram{size, next.sender};
  }
  varnell_core::Status<SocketError> connect(const SocketAddress&) override {
    std::optional<IpAddress> answer;
    if (!net_.probe_answers.empty()) {
      answer = net_.probe_answers.front();
      net_.probe_answers.pop_front();
    }
    if (!answer) return varnell_core::fail(SocketError{SocketErrorKind::Other, "unreachable"});
    bound_.ip = *answer;
    return varnell_core::Unit{};
  }
  varnell_core::Result<SocketAddress, SocketError> local_address() override {
    SocketAddress out = bound_;
    if (out.port == 0) out.port = 40000;
    return out;
  }

 private:
  FakeNetwork& net_;
  SocketAddress bound_;
};

class FakeSockets final : public varnell_core::platform::UdpSocketFactory {
 public:
  explicit FakeSockets(FakeNetwork& net) : net_(net) {}
  varnell_core::Result<std::unique_ptr<varnell_core::platform::UdpSocket>, SocketError> open_udp(
      const SocketAddress& bind) override {
    net_.binds.push_back(bind);
    if (net_.open_error) return varnell_core::fail(*net_.open_error);
    return std::unique_ptr<varnell_core::platform::UdpSocket>(
        std::make_unique<FakeSocket>(net_, bind));
  }

 private:
  FakeNetwork& net_;
};

// One adapter's IPv4 address as the system lists it; `ip` must parse.
inline varnell_core::platform::AdapterAddress adapter(std::string name, const char* ip,
                                                      std::uint8_t prefix, bool tunnel = false) {
  return {std::move(name), *varnell_core::platform::parse_ip(ip), prefix, tunnel};
}

class FakeAdapters final : public varnell_core::platform::AdapterSource {
 public:
  std::vector<varnell_core::platform::AdapterAddress> list;
  std::vector<varnell_core::platform::AdapterAddress> ipv4_addresses() override { return list; }
};

}  // namespace varnell_test

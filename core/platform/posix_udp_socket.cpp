/*
 * Implements the UDP socket interface on the POSIX socket calls. The factory opens and binds a
 * descriptor and hands it over inside an object that owns it and closes it when destroyed.
 * Addresses pass through two converters between the plain SocketAddress and the system's sockaddr
 * forms, and a failed system call comes back as a SocketError built from errno.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/udp_socket.h"

namespace varnell_core::platform {
namespace {

SocketError os_error(int code) {
  SocketErrorKind kind = SocketErrorKind::Other;
  switch (code) {
    // Also what a blocking receive reports when its SO_RCVTIMEO runs out, so a timeout arrives as
    // WouldBlock.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, a second case label for it would not compile.
    case EWOULDBLOCK:
#endif
      kind = SocketErrorKind::WouldBlock;
      break;
    case EINTR: kind = SocketErrorKind::Interrupted; break;
    case ECONNREFUSED: kind = SocketErrorKind::ConnectionRefused; break;
    case ECONNRESET: kind = SocketErrorKind::ConnectionReset; break;
    case EADDRINUSE: kind = SocketErrorKind::AddressInUse; break;
    default: break;
  }
  return {kind, std::system_category().message(code) + " (os error " + std::to_string(code) + ")"};
}

// Must run straight after the failed call, since any later library call may change errno.
Failure<SocketError> last_error() { return fail(os_error(errno)); }

// Returns the length that goes with the chosen family, which the system calls need beside the
// pointer. Address bytes are already in network order and are copied as they are; only the port is
// swapped.
socklen_t to_sockaddr(const SocketAddress& address, sockaddr_storage& out) {
  std::memset(&out, 0, sizeof out);
  if (address.ip.is_v4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&out);
    in->sin_family = AF_INET;
    in->sin_port = htons(address.port);
    std::memcpy(&in->sin_addr, address.ip.bytes.data(), 4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&out);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(address.port);
  std::memcpy(&in6->sin6_addr, address.ip.bytes.data(), 16);
  return sizeof(sockaddr_in6);
}

SocketAddress from_sockaddr(const sockaddr_storage& in) {
  SocketAddress address;
  if (in.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&in);
    std::memcpy(address.ip.bytes.data(), &v4->sin_addr, 4);
    address.port = ntohs(v4->sin_port);
  } else if (in.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&in);
    address.ip.family = IpAddress::Family::V6;
    std::memcpy(address.ip.bytes.data(), &v6->sin6_addr, 16);
    address.port = ntohs(v6->sin6_port);
  }
  return address;
}

class PosixUdpSocket final : public UdpSocket {
 public:
  explicit PosixUdpSocket(int fd) : fd_(fd) {}
  ~PosixUdpSocket() override { ::close(fd_); }
  PosixUdpSocket(const PosixUdpSocket&) = delete;
  PosixUdpSocket& operator=(const PosixUdpSocket&) = delete;

  // Splits the time into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us. Zero
  // means no timeout to the system, so a blocking receive then waits without limit.
  Status<SocketError> set_receive_timeout(std::chrono::milliseconds timeout) override {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return last_error();
    return Unit{};
  }

  Status<SocketError> set_broadcast(bool allowed) override {
    const int on = allowed ? 1 : 0;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return last_error();
    return Unit{};
  }

  Status<SocketError> set_nonblocking(bool nonblocking) override {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0) return last_error();
    // Changes only O_NONBLOCK and keeps the descriptor's other status flags; the second fcntl is
    // skipped when nothing changes.
    const int wanted = nonblocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && fcntl(fd_, F_SETFL, wanted) != 0) return last_error();
    return Unit{};
  }

  Result<std::size_t, SocketError> send_to(std::span<const std::uint8_t> bytes,
                                           const SocketAddress& to) override {
    sockaddr_storage address;
    const socklen_t length = to_sockaddr(to, address);
    const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    if (sent < 0) return last_error();
    return static_cast<std::size_t>(sent);
  }

  // Takes one datagram per call. One longer than `buffer` is cut to fit and its rest is lost, and
  // a count of 0 is a valid empty datagram, so only negative results are errors.
  Result<ReceivedDatagram, SocketError> receive_from(std::span<std::uint8_t> buffer) override {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return last_error();
    return ReceivedDatagram{static_cast<std::size_t>(got), from_sockaddr(from)};
  }

  // Sends nothing for UDP: it fixes the peer, so the system drops datagrams from other senders and
  // can report a refused port as ConnectionRefused.
  Status<SocketError> connect(const SocketAddress& to) override {
    sockaddr_storage address;
    const socklen_t length = to_sockaddr(to, address);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0)
      return last_error();
    return Unit{};
  }

  // After binding to port 0 this gives the port the system picked.
  Result<SocketAddress, SocketError> local_address() override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return last_error();
    return from_sockaddr(address);
  }

 private:
  int fd_;
};

class PosixUdpSockets final : public UdpSocketFactory {
 public:
  Result<std::unique_ptr<UdpSocket>, SocketError> open_udp(const SocketAddress& bind) override {
    const int fd = ::socket(bind.ip.is_v4() ? AF_INET : AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return last_error();
    auto socket = std::make_unique<PosixUdpSocket>(fd);  // closes fd on every path below
    sockaddr_storage address;
    const socklen_t length = to_sockaddr(bind, address);
    // The error is built from errno before `socket` goes out of scope, so the close cannot
    // overwrite the code from bind.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) return last_error();
    return std::unique_ptr<UdpSocket>(std::move(socket));
  }
};

}  // namespace

UdpSocketFactory& system_udp_sockets() {
  static PosixUdpSockets sockets;
  return sockets;
}

}  // namespace varnell_core::platform

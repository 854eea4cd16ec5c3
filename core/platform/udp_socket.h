#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/ip_address.h"

// UDP sockets behind an interface: the system's (POSIX) in the program, scripted fakes in
// tests. A socket belongs to the thread that uses it; nothing here locks.
namespace varnell_core::platform {

enum class SocketErrorKind : std::uint8_t {
  WouldBlock,         // no datagram within the receive time-out, or none while non-blocking
  Interrupted,        // a signal interrupted the call
  ConnectionRefused,  // an earlier send reached a closed port (reported on a later call)
  ConnectionReset,    // the same on systems that report it as a reset (Windows)
  AddressInUse,       // bind: another socket holds the port
  Other,
};

struct SocketError {
  SocketErrorKind kind = SocketErrorKind::Other;
  std::string message;  // the system's text, such as "Network is unreachable (os error 101)"
};

struct ReceivedDatagram {
  std::size_t size = 0;  // bytes written to the buffer (a longer datagram is cut)
  SocketAddress sender;
};

class UdpSocket {
 public:
  virtual ~UdpSocket() = default;

  // Longest wait of a blocking receive; zero waits for ever.
  virtual Status<SocketError> set_receive_timeout(std::chrono::milliseconds timeout) = 0;
  virtual Status<SocketError> set_broadcast(bool allowed) = 0;
  virtual Status<SocketError> set_nonblocking(bool nonblocking) = 0;
  // One datagram; the count of bytes sent.
  virtual Result<std::size_t, SocketError> send_to(std::span<const std::uint8_t> bytes,
                                                   const SocketAddress& to) = 0;
  virtual Result<ReceivedDatagram, SocketError> receive_from(std::span<std::uint8_t> buffer) = 0;
  // Fixes the peer; for UDP this sends nothing, it only makes the system choose a route.
  virtual Status<SocketError> connect(const SocketAddress& to) = 0;
  virtual Result<SocketAddress, SocketError> local_address() = 0;
};

class UdpSocketFactory {
 public:
  virtual ~UdpSocketFactory() = default;
  // A UDP socket of the address's family bound to it (port 0: any free port).
  virtual Result<std::unique_ptr<UdpSocket>, SocketError> open_udp(const SocketAddress& bind) = 0;
};

// The system's sockets. Stateless: any thread.
UdpSocketFactory& system_udp_sockets();

}  // namespace varnell_core::platform

#pragma once

// A plain TCP connection to 127.0.0.1 for the overlay's tests, whose reads give up after
// `receive_timeout_s` seconds.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace varnell_core::overlay::test_sockets {

// The connected descriptor, or -1.
inline int connect_loopback(std::uint16_t port, int receive_timeout_s) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{.tv_sec = receive_timeout_s, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace varnell_core::overlay::test_sockets

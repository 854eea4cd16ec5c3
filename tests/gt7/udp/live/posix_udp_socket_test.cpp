// The system's UDP sockets on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/udp_socket.h"

namespace varnell_core::platform {
namespace {

using namespace std::chrono_literals;

constexpr IpAddress kLoopback = IpAddress::v4(127, 0, 0, 1);

// Port 0 lets the system choose a free port, so tests can run side by side. EXPECT is used because
// ASSERT cannot return from a function with a result; callers must check for null themselves.
std::unique_ptr<UdpSocket> bound_socket() {
  auto socket = system_udp_sockets().open_udp({kLoopback, 0});
  EXPECT_TRUE(socket);
  return socket ? std::move(socket).value() : nullptr;
}

TEST(PosixUdpSocket, SendsReceivesAndReportsTheSender) {
  auto a = bound_socket();
  auto b = bound_socket();
  ASSERT_TRUE(a && b);
  const auto a_address = a->local_address();
  const auto b_address = b->local_address();
  ASSERT_TRUE(a_address && b_address);
  EXPECT_EQ(a_address->ip, kLoopback);
  EXPECT_NE(a_address->port, 0);

  const std::vector<std::uint8_t> bytes = {'C', 1, 2, 3, 4};
  ASSERT_TRUE(a->send_to(bytes, *b_address));
  // Bounds the wait, so a datagram that does not arrive fails the test instead of hanging it.
  ASSERT_TRUE(b->set_receive_timeout(1000ms));
  std::vector<std::uint8_t> buffer(3);  // shorter than the datagram: the rest is cut
  const auto got = b->receive_from(buffer);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->size, 3u);
  // Address and port must both match, since both sockets share the loopback address.
  EXPECT_EQ(got->sender, *a_address);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{'C', 1, 2}));
}

TEST(PosixUdpSocket, TimeOutAndNonBlockingReadsReportWouldBlock) {
  auto socket = bound_socket();
  ASSERT_TRUE(socket);
  std::vector<std::uint8_t> buffer(16);
  ASSERT_TRUE(socket->set_receive_timeout(10ms));
  const auto start = std::chrono::steady_clock::now();
  auto got = socket->receive_from(buffer);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, SocketErrorKind::WouldBlock);
  // Asks for 9 ms against a timeout of 10 ms, leaving room for coarse timers while still proving
  // that the call waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 9ms);
  ASSERT_TRUE(socket->set_nonblocking(true));
  got = socket->receive_from(buffer);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, SocketErrorKind::WouldBlock);
  EXPECT_TRUE(socket->set_nonblocking(false));
  EXPECT_TRUE(socket->set_broadcast(true));
}

TEST(PosixUdpSocket, BindingATakenPortIsAddressInUse) {
  // Must stay open until the second open has been tried; closing it would free the port.
  auto first = bound_socket();
  ASSERT_TRUE(first);
  const auto port = first->local_address()->port;
  auto second = system_udp_sockets().open_udp({kLoopback, port});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, SocketErrorKind::AddressInUse);
  EXPECT_NE(second.error().message.find("os error"), std::string::npos);
}

// Connecting a UDP socket only fixes its peer and local address, so nothing needs to listen on
// port 9. The socket starts on the wildcard address and reports loopback afterwards.
TEST(PosixUdpSocket, ConnectPicksTheLocalAddressWithoutSending) {
  auto socket = system_udp_sockets().open_udp({IpAddress::v4(0), 0});
  ASSERT_TRUE(socket);
  ASSERT_TRUE((*socket)->connect({kLoopback, 9}));
  const auto local = (*socket)->local_address();
  ASSERT_TRUE(local);
  EXPECT_EQ(local->ip, kLoopback);
}

TEST(PosixUdpSocket, Ipv6DestinationOnAnIpv4SocketFailsWithAText) {
  auto socket = bound_socket();
  ASSERT_TRUE(socket);
  const std::uint8_t byte = 'C';
  const auto sent = socket->send_to({&byte, 1}, {*parse_ip("::1"), 9});
  ASSERT_FALSE(sent);
  // Only the presence of a text is checked, not the error's kind or wording.
  EXPECT_FALSE(sent.error().message.empty());
}

}  // namespace
}  // namespace varnell_core::platform

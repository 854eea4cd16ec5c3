/*
 * Checks the 74-byte IP discovery packets by which a client learns the address and port its UDP
 * traffic is seen from. The request is compared byte by byte and read back, replies are written
 * and read again for IPv4 and IPv6, and altered replies must each give the error that fits. The
 * reader is told the SSRC it expects, so a reply meant for another source is refused.
 */
#include "discord/voice/connection/ip_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace connection = varnell_discord::voice::connection;

TEST(IpDiscovery, RequestCarriesTheSsrcInSeventyFourBytes) {
  const auto request = connection::discovery_request(0x01020304);
  const std::vector<std::uint8_t> head(request.begin(), request.begin() + 8);
  // All fields are big-endian: type 1, then length 70, which leaves out the four bytes of type and
  // length themselves (74 - 4), then the SSRC.
  EXPECT_EQ(head, (std::vector<std::uint8_t>{0, 1, 0, 70, 1, 2, 3, 4}));
  EXPECT_TRUE(std::all_of(request.begin() + 8, request.end(), [](auto b) { return b == 0; }));
  std::uint32_t ssrc = 0;
  ASSERT_TRUE(connection::read_discovery_request(request, ssrc));
  EXPECT_EQ(ssrc, 0x01020304u);
}

TEST(IpDiscovery, ReplyGivesTheAddressAndPortSeen) {
  for (const std::string address : {"127.0.0.1", "203.0.113.9", "::1", "2001:db8::7"}) {
    const auto reply = connection::discovery_reply(77, address, 50123);
    const auto read = connection::read_discovery_reply(reply, 77);
    ASSERT_TRUE(read) << address << ": " << read.error();
    EXPECT_EQ(read->address, address);
    EXPECT_EQ(read->port, 50123);
  }
}

TEST(IpDiscovery, RefusesRepliesOfAnotherShape) {
  using Bytes = std::vector<std::uint8_t>;
  const auto good = connection::discovery_reply(77, "127.0.0.1", 50123);
  // Each case below starts from this valid reply, or one built the same way, and spoils one thing,
  // so the error can be put down to that.
  const Bytes reply(good.begin(), good.end());
  struct Case {
    Bytes bytes;
    std::string_view error;
    const char* why;
  };
  Bytes type1 = reply;
  type1[1] = 1;
  Bytes length = reply;
  length[3] = 71;
  Bytes other_ssrc = reply;
  // Changes the lowest byte of the SSRC from 77 to 78, while the reader still asks for 77.
  other_ssrc[7] = 78;
  Bytes no_nul = reply;
  // The address field is the 64 bytes from 8 to 71. Filling them all leaves no NUL to end the
  // text.
  std::fill(no_nul.begin() + 8, no_nul.begin() + 72, std::uint8_t{'1'});
  Bytes empty_address = reply;
  std::fill(empty_address.begin() + 8, empty_address.begin() + 72, std::uint8_t{0});
  Bytes port0 = reply;
  // The port is the last two bytes, 72 and 73.
  port0[72] = port0[73] = 0;
  const auto name = connection::discovery_reply(77, "voice.example", 50123);
  const auto control = connection::discovery_reply(77, "127.0.0.1\n", 50123);
  Bytes longer = reply;
  longer.push_back(0);
  const Case cases[] = {
      {Bytes(reply.begin(), reply.end() - 1), connection::kDiscoveryWrongSize, "73 bytes"},
      {longer, connection::kDiscoveryWrongSize, "75 bytes"},
      {Bytes{}, connection::kDiscoveryWrongSize, "nothing"},
      {type1, connection::kDiscoveryNotReply, "type 1, a request echoed"},
      {length, connection::kDiscoveryNotReply, "a length other than 70"},
      {other_ssrc, connection::kDiscoveryWrongSsrc, "another SSRC"},
      {no_nul, connection::kDiscoveryBadAddress, "an address without its NUL"},
      {empty_address, connection::kDiscoveryBadAddress, "an empty address"},
      {port0, connection::kDiscoveryBadAddress, "port 0"},
      {Bytes(name.begin(), name.end()), connection::kDiscoveryBadAddress, "a host name"},
      {Bytes(control.begin(), control.end()), connection::kDiscoveryBadAddress,
       "a control character after the address"},
  };
  for (const Case& c : cases) {
    const auto read = connection::read_discovery_reply(c.bytes, 77);
    ASSERT_FALSE(read) << c.why;
    EXPECT_EQ(read.error(), c.error) << c.why;
  }
}

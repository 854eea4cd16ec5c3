/*
 * Checks that parse_ip and ip_text undo each other for IPv4 and IPv6, and that malformed text
 * gives no address.
 */
#include "platform/ip_address.h"

#include <gtest/gtest.h>

namespace varnell_core::platform {
namespace {

TEST(IpAddress, TextRoundTrips) {
  for (const char* text : {"192.168.1.30", "0.0.0.0", "255.255.255.255", "fe80::1", "2001:db8::7",
                           "::ffff:192.168.1.30"}) {
    const auto ip = parse_ip(text);
    ASSERT_TRUE(ip) << text;
    EXPECT_EQ(ip_text(*ip), text);
  }
  // The first octet is the highest byte: 192, 168, 1, 30 are C0, A8, 01, 1E.
  EXPECT_EQ(parse_ip("192.168.1.30")->v4_value(), 0xC0A8011Eu);
  EXPECT_EQ(*parse_ip("10.0.0.1"), IpAddress::v4(10, 0, 0, 1));
  EXPECT_FALSE(parse_ip("fe80::1")->is_v4());
  // An IPv4-mapped address stays IPv6.
  EXPECT_NE(*parse_ip("::ffff:192.168.1.30"), IpAddress::v4(192, 168, 1, 30));
  for (const char* bad : {"", "192.168.1", "192.168.1.300", "host", "1.2.3.4 ", "::g"})
    EXPECT_FALSE(parse_ip(bad)) << bad;
}

}  // namespace
}  // namespace varnell_core::platform

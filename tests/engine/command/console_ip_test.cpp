#include "engine/command/console_ip.h"

#include <gtest/gtest.h>

namespace varnell_core::engine::command {
namespace {

TEST(ParseConsoleIp, TrimmedDottedIpv4OfAtMost15Characters) {
  struct Case {
    std::string_view text;
    std::optional<platform::IpAddress> ip;
  };
  // The last row gives its length, 9, so that the view keeps the zero byte and the x after it. A
  // parser that stopped at the zero byte would wrongly read 1.2.3.4.
  const Case cases[] = {
      {" 192.168.1.20 ", platform::IpAddress::v4(192, 168, 1, 20)},
      {"\t10.0.0.1\n", platform::IpAddress::v4(10, 0, 0, 1)},
      {"255.255.255.255", platform::IpAddress::v4(0xFFFFFFFFu)},  // parses; refused later
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"playstation.local", std::nullopt},
      {"192.168.100.1000", std::nullopt},  // 16 characters
      {"192.168.1", std::nullopt},
      {"::1", std::nullopt},
      {"192.168.1.256", std::nullopt},
      {std::string_view("1.2.3.4\0x", 9), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_console_ip(c.text), c.ip) << c.text;
}

TEST(UsableConsoleAddress, RefusesTheAnyBroadcastAndMulticastAddresses) {
  struct Case {
    platform::IpAddress ip;
    bool usable;
  };
  using platform::IpAddress;
  const Case cases[] = {
      {IpAddress::v4(0u), false},
      {IpAddress::v4(0, 0, 0, 1), true},
      {IpAddress::v4(0xFFFFFFFFu), false},
      {IpAddress::v4(255, 255, 255, 254), true},
      {IpAddress::v4(223, 255, 255, 255), true},
      {IpAddress::v4(224, 0, 0, 0), false},
      {IpAddress::v4(239, 255, 255, 250), false},
      {IpAddress::v4(240, 0, 0, 0), true},
      {IpAddress::v4(192, 168, 1, 30), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(usable_console_address(c.ip), c.usable) << platform::ip_text(c.ip);
}

}  // namespace
}  // namespace varnell_core::engine::command

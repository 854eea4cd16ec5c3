/*
 * Sends one local_addresses request through bridge_call and checks that the answer lists the same
 * addresses, in the same order, as list_lan_addresses.
 */
#include "bridge/local_address_requests.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "gt7/udp/lan_addresses.h"
#include "platform/ip_address.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

TEST(LocalAddressesRequest, AnswersTheRankedAddressesAsDottedTexts) {
  varnell_test::TempDir dir;
  const auto outcome =
      bridge_call("local_addresses", json::Value{{"game", "f1"}}, dir.path(), CommandSink{});
  ASSERT_EQ(outcome.kind, BridgeOutcome::Kind::Value) << outcome.error;
  ASSERT_TRUE(outcome.value.is_array());
  json::Value expected = json::Value::array();
  for (const auto& a : gt7::udp::list_lan_addresses())
    expected.push_back(platform::ip_text(a.address));
  EXPECT_EQ(outcome.value, expected);
  // Where no LAN address is found this loop checks nothing, and the comparison above then expects
  // an empty array.
  for (const auto& text : outcome.value) {
    const auto ip = platform::parse_ip(text.get<std::string>());
    ASSERT_TRUE(ip) << text;
    EXPECT_TRUE(gt7::udp::is_private_lan_ipv4(*ip)) << text;
  }
}

}  // namespace
}  // namespace varnell_core::bridge

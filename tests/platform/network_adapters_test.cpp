/*
 * Checks the adapter list against the loopback interface, which a Linux machine normally has, and
 * the sorting of hardware types into tunnels and others.
 */
#include "platform/network_adapters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnell_core::platform {
namespace {

TEST(SystemAdapters, ListsTheLoopbackWithItsPrefix) {
  const auto list = system_adapters().ipv4_addresses();
  const auto lo = std::find_if(list.begin(), list.end(), [](const AdapterAddress& a) {
    return a.address == IpAddress::v4(127, 0, 0, 1);
  });
  // Has to stop the test here, because the lines below dereference the iterator.
  ASSERT_NE(lo, list.end());
  EXPECT_EQ(lo->name, "lo");
  EXPECT_EQ(lo->prefix_length, 8);
  EXPECT_FALSE(lo->tunnel);  // loopback hardware type 772
}

TEST(TunnelHardwareType, PppAndTunnelsOnly) {
  for (int type : {512, 768, 769, 776, 778, 823, 65534}) EXPECT_TRUE(is_tunnel_hardware_type(type));
  for (int type : {1, 772, 801, 0}) EXPECT_FALSE(is_tunnel_hardware_type(type));  // ether, lo, wifi
}

}  // namespace
}  // namespace varnell_core::platform

/*
 * Checks how adapter addresses are filtered, merged and ordered, how one address is ranked by the
 * adapter that carries it, and how a local address is found by connecting UDP sockets. Two tables
 * drive the parameterised suites, and the plain tests cover cases that need another setup.
 * Adapters and sockets come from fakes, so results are fixed, except where list_lan_addresses() is
 * called without a source: there the test can check only properties that hold on every machine.
 */
#include "gt7/udp/lan_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_network.h"

namespace varnell_core::gt7::udp {
namespace {

using platform::AdapterAddress;
using platform::IpAddress;

using varnell_test::adapter;

// "address/prefix" texts, in order.
std::vector<std::string> texts(const std::vector<LanAddress>& list) {
  // Keeps the order of the list, so comparing two results also compares their ranking.
  std::vector<std::string> out;
  for (const auto& a : list)
    out.push_back(platform::ip_text(a.address) + "/" + std::to_string(a.prefix_length));
  return out;
}

// One row of the ranking table. The adapters stand in system order, which matters because ties
// keep it; an empty `expected` means that every adapter is dropped.
struct RankCase {
  const char* what;
  std::vector<AdapterAddress> adapters;
  std::vector<std::string> expected;
};

// Adds nothing to the base; TEST_P needs a fixture class that names the parameter type.
class RankLanAddresses : public testing::TestWithParam<RankCase> {};

TEST_P(RankLanAddresses, FiltersAndOrders) {
  // Whole lists are compared, so a missing, extra, doubled or misplaced address fails the row.
  EXPECT_EQ(texts(rank_lan_addresses(GetParam().adapters)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankLanAddresses,
    testing::Values(
        RankCase{"only a VPN and a Hyper-V switch",
                 {adapter("Contoso VPN", "10.8.0.2", 24),
                  adapter("Hyper-V Virtual Ethernet Adapter", "172.20.0.1", 20)},
                 {}},
        RankCase{"wired before wireless-by-another-name, /8 raised to /22",
                 {adapter("Wireless", "10.0.0.5", 8), adapter("Ethernet 2", "192.168.1.20", 24)},
                 {"192.168.1.20/24", "10.0.0.5/22"}},
        RankCase{"names that only look like adapters are dropped by their prefix",
                 {adapter("Local Area Connection* 2", "192.168.137.1", 24),
                  adapter("vEthernet (Default Switch)", "172.29.48.1", 20),
                  adapter("Ethernet", "192.168.1.20", 24)},
                 {"192.168.1.20/24"}},
        RankCase{"prefix 31 dropped, 30 kept",
                 {adapter("eth0", "10.1.2.3", 31), adapter("eth1", "10.1.2.7", 30)},
                 {"10.1.2.7/30"}},
        RankCase{"the same address and prefix twice gives one entry",
                 {adapter("eth0", "192.168.1.20", 24), adapter("wlan0", "192.168.1.20", 24)},
                 {"192.168.1.20/24"}},
        RankCase{"tunnel adapters, public and non-private addresses are dropped",
                 {adapter("eth0", "192.168.1.20", 24, true), adapter("eth1", "8.8.8.8", 24),
                  adapter("eth2", "100.64.1.2", 24), adapter("eth3", "169.254.3.4", 16),
                  adapter("eth4", "172.15.0.1", 24), adapter("eth5", "172.32.0.1", 24),
                  adapter("eth6", "172.31.9.9", 24)},
                 {"172.31.9.9/24"}},
        RankCase{"Linux virtual adapters are dropped, case ignored",
                 {adapter("lo", "127.0.0.1", 8), adapter("docker0", "172.17.0.1", 16),
                  adapter("br-1f2e3d", "172.18.0.1", 16), adapter("virbr0", "192.168.122.1", 24),
                  adapter("veth9a8b", "10.9.0.1", 24), adapter("wg0", "10.6.0.2", 24),
                  adapter("tailscale0", "10.7.0.2", 24), adapter("TUN0", "10.5.0.2", 24),
                  adapter("zt7nnig26", "10.147.17.5", 24)},
                 {}},
        RankCase{"rank 0 for wl, en, eth, Wi-Fi, WiFi; system order kept within a rank",
                 {adapter("Realtek USB", "10.0.1.1", 24), adapter("wlp2s0", "10.0.2.1", 24),
                  adapter("usb0", "10.0.3.1", 24), adapter("enp3s0", "10.0.4.1", 24),
                  adapter("My Wi-Fi", "10.0.5.1", 24), adapter("ETH1", "10.0.6.1", 24),
                  adapter("HomeWIFI", "10.0.7.1", 24)},
                 {"10.0.2.1/24", "10.0.4.1/24", "10.0.5.1/24", "10.0.6.1/24", "10.0.7.1/24",
                  "10.0.1.1/24", "10.0.3.1/24"}}),
    [](const testing::TestParamInfo<RankCase>& info) {
      // The index forms the name because gtest allows only letters, digits and underscores there,
      // while the `what` texts hold blanks and punctuation. Inserting a row renumbers those after
      // it.
      return "case" + std::to_string(info.index);
    });

TEST(LanAdapterRank, FirstCarrierDecidesAndUnknownAddressIsOne) {
  const std::vector<AdapterAddress> list = {adapter("usb0", "192.168.1.20", 24),
                                            adapter("eth0", "192.168.1.20", 24),
                                            adapter("eth1", "192.168.2.20", 24)};
  EXPECT_EQ(lan_adapter_rank(list, IpAddress::v4(192, 168, 1, 20)), 1);
  EXPECT_EQ(lan_adapter_rank(list, IpAddress::v4(192, 168, 2, 20)), 0);
  // No adapter carries this address; it ranks like one on an unrecognised adapter instead of
  // failing.
  EXPECT_EQ(lan_adapter_rank(list, IpAddress::v4(192, 168, 3, 20)), 1);
}

TEST(ListLanAddresses, RanksWhatTheAdapterSourceGives) {
  varnell_test::FakeAdapters adapters;
  // One adapter to drop and one to keep show that the source's list goes through the same filter
  // as the table above.
  adapters.list = {adapter("docker0", "172.17.0.1", 16), adapter("wlan0", "192.168.0.12", 24)};
  EXPECT_EQ(texts(list_lan_addresses(adapters)), std::vector<std::string>{"192.168.0.12/24"});
}

// On a machine without a suitable adapter the list is empty, the loop does not run and the test
// passes. The bounds 22 and 30 are those of the table: a /8 is raised to /22 and a /31 is dropped.
TEST(ListLanAddresses, SystemAnswerHoldsOnlyRankedPrivateAddresses) {
  for (const LanAddress& a : list_lan_addresses()) {
    EXPECT_TRUE(is_private_lan_ipv4(a.address)) << platform::ip_text(a.address);
    EXPECT_GE(a.prefix_length, 22);
    EXPECT_LE(a.prefix_length, 30);
  }
}

// One row of the probe table: the scripted answers, the address that should win, and how many
// sockets it takes to get there.
struct ProbeCase {
  const char* what;
  std::vector<std::optional<IpAddress>> answers;  // per probe; none: connect fails
  std::optional<IpAddress> expected;
  // Shows where probing stops: 1 when the first answer is accepted, 4 when the search runs to the
  // last probe.
  std::size_t sockets_opened;
};

class ProbeDefaultLanAddress : public testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeDefaultLanAddress, TakesTheFirstPrivateLocalAddress) {
  // Clock, network and sockets are declared in this order because each is built from the one
  // before it.
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net(clock);
  varnell_test::FakeSockets sockets(net);
  net.probe_answers.assign(GetParam().answers.begin(), GetParam().answers.end());
  EXPECT_EQ(probe_default_lan_address(sockets), GetParam().expected);
  // Every opened socket leaves one bind, so this count proves that no further probe follows an
  // accepted answer.
  EXPECT_EQ(net.binds.size(), GetParam().sockets_opened);
  // Address 0 and port 0 leave both to the system; binding to a fixed address would settle in
  // advance what the probe is meant to find out.
  for (const auto& bind : net.binds)
    EXPECT_EQ(bind, (platform::SocketAddress{IpAddress::v4(0), 0}));
  EXPECT_EQ(net.open_sockets, 0);  // every socket closed
  EXPECT_TRUE(net.sent.empty());   // probing sends nothing
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeDefaultLanAddress,
    testing::Values(ProbeCase{"first probe answers",
                              {IpAddress::v4(192, 168, 1, 20)},
                              IpAddress::v4(192, 168, 1, 20),
                              1},
                    ProbeCase{"public and loopback answers move on",
                              {IpAddress::v4(203, 0, 113, 7), IpAddress::v4(127, 0, 0, 1),
                               std::nullopt, IpAddress::v4(169, 254, 10, 2)},
                              IpAddress::v4(169, 254, 10, 2),
                              4},
                    ProbeCase{"all four fail",
                              {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                              std::nullopt,
                              4}),
    [](const testing::TestParamInfo<ProbeCase>& info) {
      return "case" + std::to_string(info.index);
    });

// Runs apart from the table because here opening itself fails, before there is a socket to
// connect. gtest lists the table's rows under the prefix "Cases/", so the shared suite name does
// not clash.
TEST(ProbeDefaultLanAddress, NoSocketGivesNothing) {
  varnell_test::ManualClock clock;
  varnell_test::FakeNetwork net(clock);
  varnell_test::FakeSockets sockets(net);
  net.open_error = platform::SocketError{platform::SocketErrorKind::Other, "no sockets"};
  EXPECT_EQ(probe_default_lan_address(sockets), std::nullopt);
  // The fake notes a bind even when the open fails; four of them show that one failure does not
  // end the search.
  EXPECT_EQ(net.binds.size(), 4u);
}

}  // namespace
}  // namespace varnell_core::gt7::udp

/*
 * Checks that a captured network frame is reduced to the UDP payload sent to one port, and that
 * foreign, malformed or cut frames give nothing. Small builders make the bytes from the inside
 * out: payload, UDP header, IPv4 header, then the link header put in front. `cases()` pairs such
 * frames with the expected payload, and one test runs them all through `ipv4_packet` and then
 * `udp_payload_to`. A second test checks that both results are views into the frame and not
 * copies.
 */
#include "gt7/capture/captured_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnell_core::gt7::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPort = 33740;
const Bytes kPayload = {'t', 'e', 'l', 'e', 'm', 'e', 't', 'r', 'y'};

// Writes in network byte order, high byte first: port 33740 is 0x83CC and becomes 0x83, 0xCC. Both
// `at` and `at + 1` must lie inside `b`.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// The left side is taken by value, so a shared constant such as `kPacket` is never changed by
// joining something to it.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The length field counts the 8-byte header too, so the 9-byte payload gives 17. The checksum
// stays 0, which in UDP over IPv4 means that none was computed.
Bytes udp_datagram(std::uint16_t port, const Bytes& payload) {
  Bytes u(8, 0);
  put16(u, 0, 51000);
  put16(u, 2, port);
  put16(u, 4, static_cast<std::uint16_t>(8 + payload.size()));
  return u + payload;
}

// An IPv4 header of `words` 32-bit words (options filled with no-ops) around `body`.
Bytes ipv4(const Bytes& body, std::uint8_t words = 5, std::uint16_t fragment = 0,
           std::uint8_t protocol = 17) {
  Bytes h(static_cast<std::size_t>(words) * 4, 1);
  // Version 4 in the high half and the header length in words in the low half: 5 gives 0x45 for 20
  // bytes, 15 gives 0x4F for 60. `words` must stay within 5 to 15.
  h[0] = static_cast<std::uint8_t>(0x40 | words);
  h[1] = 0;
  put16(h, 2, static_cast<std::uint16_t>(h.size() + body.size()));
  put16(h, 4, 7);
  // The top three bits are flags and the rest is the offset in units of 8 bytes: 0x2000 says more
  // fragments follow, 0x4000 forbids fragmenting, and 0x0003 is a piece starting at byte 24.
  put16(h, 6, fragment);
  h[8] = 64;
  h[9] = protocol;
  // The header checksum is left at 0, so the cases that expect a payload rely on the reader not
  // verifying it.
  put16(h, 10, 0);
  for (std::size_t i = 12; i < 20; ++i) h[i] = static_cast<std::uint8_t>(i);
  return h + body;
}

// 20 + 8 + 9 = 37 bytes. It is built at start-up from `kPayload`, so it must stay below that
// constant in this file.
const Bytes kPacket = ipv4(udp_datagram(kPort, kPayload));

Bytes ethernet(std::uint16_t type) {
  Bytes e(14, 0xAA);
  put16(e, 12, type);
  return e;
}

// The type 0x8100 announces a 4-byte tag holding VLAN 5 and then the real type, so the packet
// starts at byte 18 instead of 14.
Bytes vlan(std::uint16_t type) {
  Bytes e = ethernet(0x8100);
  Bytes tag(4, 0);
  put16(tag, 0, 0x0005);
  put16(tag, 2, type);
  return e + tag;
}

// The protocol sits in the last two of the 16 bytes, while `sll2` has it in the first two of 20.
Bytes sll(std::uint16_t protocol) {
  Bytes s(16, 0);
  put16(s, 14, protocol);
  return s;
}

Bytes sll2(std::uint16_t protocol) {
  Bytes s(20, 0);
  put16(s, 0, protocol);
  return s;
}

// The same family number 2 in both byte orders. The null link type must accept either one.
const Bytes kNullV4 = {2, 0, 0, 0};
const Bytes kLoopV4 = {0, 0, 0, 2};

struct Case {
  std::string name;
  int link;
  Bytes frame;
  std::uint16_t port = kPort;
  std::optional<Bytes> payload;  // none: the frame yields no payload
};

// A refusal by either step gives nullopt, which differs from a valid datagram without data: that
// one gives an empty `Bytes`.
std::optional<Bytes> read_payload(int link, const Bytes& frame, std::uint16_t port) {
  const auto ip = ipv4_packet(link, frame);
  if (!ip) return std::nullopt;
  const auto payload = udp_payload_to(*ip, port);
  if (!payload) return std::nullopt;
  return Bytes(payload->begin(), payload->end());
}

std::vector<Case> cases() {
  // The IPv6 and ARP rows keep a valid IPv4 packet behind the header, so only the type field can
  // cause the refusal. Two VLAN tags are refused although the inner one is well formed.
  std::vector<Case> c = {
      {"Ethernet", kLinkEthernet, ethernet(0x0800) + kPacket, kPort, kPayload},
      {"EthernetWithPadding", kLinkEthernet, ethernet(0x0800) + kPacket + Bytes(6, 0), kPort,
       kPayload},
      {"EthernetVlan", kLinkEthernet, vlan(0x0800) + kPacket, kPort, kPayload},
      {"EthernetIpv6", kLinkEthernet, ethernet(0x86DD) + kPacket, kPort, std::nullopt},
      {"EthernetArp", kLinkEthernet, ethernet(0x0806) + kPacket, kPort, std::nullopt},
      {"EthernetVlanIpv6", kLinkEthernet, vlan(0x86DD) + kPacket, kPort, std::nullopt},
      {"EthernetTwoVlanTags", kLinkEthernet, vlan(0x8100) + Bytes{0, 5, 8, 0} + kPacket, kPort,
       std::nullopt},
      {"Raw", kLinkRaw, kPacket, kPort, kPayload},
      {"RawOpenBsd", kLinkRawOpenBsd, kPacket, kPort, kPayload},
      {"Ipv4", kLinkIpv4, kPacket, kPort, kPayload},
      {"NullHostOrder", kLinkNull, kNullV4 + kPacket, kPort, kPayload},
      {"NullNetworkOrder", kLinkNull, kLoopV4 + kPacket, kPort, kPayload},
      {"Loop", kLinkLoop, kLoopV4 + kPacket, kPort, kPayload},
      {"NullIpv6", kLinkNull, Bytes{24, 0, 0, 0} + kPacket, kPort, std::nullopt},
      {"LinuxSll", kLinkLinuxSll, sll(0x0800) + kPacket, kPort, kPayload},
      {"LinuxSllIpv6", kLinkLinuxSll, sll(0x86DD) + kPacket, kPort, std::nullopt},
      {"LinuxSll2", kLinkLinuxSll2, sll2(0x0800) + kPacket, kPort, kPayload},
      {"LinuxSll2Ipv6", kLinkLinuxSll2, sll2(0x86DD) + kPacket, kPort, std::nullopt},
      {"UnknownLinkType", 105, kPacket, kPort, std::nullopt},
      {"Ipv4Options", kLinkRaw, ipv4(udp_datagram(kPort, kPayload), 7), kPort, kPayload},
      {"MaxIpv4Options", kLinkRaw, ipv4(udp_datagram(kPort, kPayload), 15), kPort, kPayload},
      {"EmptyPayload", kLinkRaw, ipv4(udp_datagram(kPort, {})), kPort, Bytes{}},
      {"WrongPort", kLinkRaw, kPacket, 33739, std::nullopt},
      {"Tcp", kLinkRaw, ipv4(udp_datagram(kPort, kPayload), 5, 0, 6), kPort, std::nullopt},
      {"FirstFragment", kLinkRaw, ipv4(udp_datagram(kPort, kPayload), 5, 0x2000), kPort,
       std::nullopt},
      {"LaterFragment", kLinkRaw, ipv4(udp_datagram(kPort, kPayload), 5, 0x0003), kPort,
       std::nullopt},
      {"DontFragmentIsWhole", kLinkRaw, ipv4(udp_datagram(kPort, kPayload), 5, 0x4000), kPort,
       kPayload},
      {"EmptyFrame", kLinkRaw, {}, kPort, std::nullopt},
  };

  Bytes v6 = kPacket;
  // Version 6 with the header length left at 5, so the version alone is wrong.
  v6[0] = 0x65;
  c.push_back({"Ipv6Version", kLinkRaw, v6, kPort, std::nullopt});
  Bytes short_ihl = kPacket;
  // A header length of 4 words is 16 bytes, below the IPv4 minimum of 20.
  short_ihl[0] = 0x44;
  c.push_back({"HeaderShorterThan20", kLinkRaw, short_ihl, kPort, std::nullopt});
  Bytes long_ihl = kPacket;
  long_ihl[0] = 0x4F;  // 60 bytes of header in a 37-byte packet
  c.push_back({"HeaderPastTotalLength", kLinkRaw, long_ihl, kPort, std::nullopt});
  Bytes total_long = kPacket;
  put16(total_long, 2, static_cast<std::uint16_t>(kPacket.size() + 1));
  c.push_back({"TotalLengthPastBytes", kLinkRaw, total_long, kPort, std::nullopt});
  Bytes total_cuts_udp = kPacket;
  // The total of 32 leaves 12 bytes for a UDP datagram that claims 17, although the frame still
  // holds them all.
  put16(total_cuts_udp, 2, 20 + 8 + 4);  // the IP total length cuts the UDP datagram
  c.push_back({"UdpLengthPastTotalLength", kLinkRaw, total_cuts_udp, kPort, std::nullopt});
  Bytes udp_long = kPacket;
  // Byte 24 is the UDP length: 20 bytes of IPv4 header plus 4. It now claims 18 where 17 are left.
  put16(udp_long, 24, static_cast<std::uint16_t>(8 + kPayload.size() + 1));
  c.push_back({"UdpLengthPastBytes", kLinkRaw, udp_long, kPort, std::nullopt});
  Bytes udp_tiny = kPacket;
  put16(udp_tiny, 24, 7);
  c.push_back({"UdpLengthBelowHeader", kLinkRaw, udp_tiny, kPort, std::nullopt});
  Bytes udp_short = kPacket;
  // 12 minus the 8-byte header leaves 4, so only "tele" is expected.
  put16(udp_short, 24, 8 + 4);  // a shorter UDP length than the IP datagram holds
  c.push_back({"UdpLengthShorterThanDatagram", kLinkRaw, udp_short, kPort,
               Bytes(kPayload.begin(), kPayload.begin() + 4)});

  // Every frame cut at each header boundary (and one byte before it) yields nothing.
  const struct {
    std::string name;
    int link;
    Bytes frame;
  } whole[] = {{"Ethernet", kLinkEthernet, ethernet(0x0800) + kPacket},
               {"EthernetVlan", kLinkEthernet, vlan(0x0800) + kPacket},
               {"Null", kLinkNull, kNullV4 + kPacket},
               {"LinuxSll", kLinkLinuxSll, sll(0x0800) + kPacket},
               {"LinuxSll2", kLinkLinuxSll2, sll2(0x0800) + kPacket},
               {"Raw", kLinkRaw, kPacket}};
  for (const auto& w : whole) {
    const std::size_t link_header = w.frame.size() - kPacket.size();
    // For Ethernet the link header is 14 bytes, so the later boundaries are 14, 34 and 42: the
    // ends of the link, IPv4 and UDP headers.
    for (const std::size_t boundary : {std::size_t{0}, std::size_t{12}, std::size_t{16},
                                       link_header, link_header + 20, link_header + 28}) {
      for (const std::size_t cut : {boundary, boundary - 1}) {
        // For boundary 0, `boundary - 1` wraps round to the largest size_t, and this skips it.
        if (boundary == 0 && cut != 0) continue;
        if (cut >= w.frame.size()) continue;
        c.push_back({w.name + "CutAt" + std::to_string(cut), w.link,
                     Bytes(w.frame.begin(), w.frame.begin() + cut), kPort, std::nullopt});
      }
    }
    // One byte short of the payload: the UDP length no longer fits.
    c.push_back({w.name + "CutInPayload", w.link, Bytes(w.frame.begin(), w.frame.end() - 1), kPort,
                 std::nullopt});
  }
  return c;
}

TEST(CapturedFrame, ReadsThePayloadOfEachFrame) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_payload(c.link, c.frame, c.port), c.payload);
  }
}

TEST(CapturedFrame, ThePacketAndPayloadPointIntoTheFrame) {
  const Bytes frame = vlan(0x0800) + kPacket + Bytes(4, 0);
  const auto ip = ipv4_packet(kLinkEthernet, frame);
  ASSERT_TRUE(ip);
  // 14 bytes of Ethernet header plus the 4-byte tag.
  EXPECT_EQ(ip->data(), frame.data() + 18);
  EXPECT_EQ(ip->size(), kPacket.size() + 4);  // the padding stays: the IP total length ends it
  const auto payload = udp_payload_to(*ip, kPort);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->data(), frame.data() + 18 + 28);
  EXPECT_EQ(payload->size(), kPayload.size());
}

}  // namespace
}  // namespace varnell_core::gt7::capture

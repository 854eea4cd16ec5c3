// Captured link-layer frames through ipv4_packet and udp_payload_to.
//
// Input: a control byte, two bytes of port (big-endian), then the frame. Control bits 0-2
// choose the link type (the eight the reader knows), bit 3 replaces it with the control
// byte itself (mostly unknown types). Whatever comes back must lie inside the frame, and
// a payload must end where the UDP length says.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gt7/capture/captured_frame.h"

namespace capture = varnell_core::gt7::capture;

namespace {

constexpr int kLinks[] = {capture::kLinkNull,       capture::kLinkEthernet, capture::kLinkRaw,
                          capture::kLinkRawOpenBsd, capture::kLinkLoop,     capture::kLinkLinuxSll,
                          capture::kLinkIpv4,       capture::kLinkLinuxSll2};

bool inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int link = (data[0] & 8) ? data[0] : kLinks[data[0] & 7];
  const auto port = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
  const std::span<const std::uint8_t> frame(data + 3, size - 3);

  const auto ip = capture::ipv4_packet(link, frame);
  if (!ip) return 0;
  if (!inside(*ip, frame)) __builtin_trap();
  const auto payload = capture::udp_payload_to(*ip, port);
  if (!payload) return 0;
  if (!inside(*payload, *ip)) __builtin_trap();
  // The UDP header sits right before the payload, inside the packet.
  const std::uint8_t* udp = payload->data() - 8;
  if (udp < ip->data()) __builtin_trap();
  if (static_cast<std::uint16_t>(udp[2] << 8 | udp[3]) != port) __builtin_trap();
  if (static_cast<std::size_t>(udp[4] << 8 | udp[5]) != payload->size() + 8) __builtin_trap();
  return 0;
}

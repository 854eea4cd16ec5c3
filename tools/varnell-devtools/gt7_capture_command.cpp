// gt7-capture CAPTURE [--port N]: reads a libpcap capture (pcap or pcapng) of a console's
// telemetry, takes the UDP payloads of the IPv4 datagrams sent to port 33740 (or N) in
// capture order, runs them through the live path (as `demo --notices` does, over an empty
// in-memory track library) and prints each session notice as one JSON line, then
// {"datagrams":N,"frames":N,"rejected":N}. Other traffic in the capture is skipped.
#include <pcap/pcap.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "json/json.h"
#include "live_path.h"
#include "output.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

constexpr const char* kUsage = "usage: varnell-devtools gt7-capture CAPTURE [--port N]\n";
constexpr std::uint16_t kTelemetryPort = 33740;

constexpr std::uint16_t kEtherIpv4 = 0x0800;
constexpr std::uint16_t kEtherVlan = 0x8100;
constexpr std::uint8_t kProtoUdp = 17;

std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The IPv4 packet inside one captured frame of the capture's link type; none for anything
// else (other protocols, truncated frames, link types without IPv4).
std::optional<std::span<const std::uint8_t>> ipv4_packet(int link,
                                                         std::span<const std::uint8_t> f) {
  switch (link) {
    case DLT_EN10MB: {
      std::size_t at = 12;
      if (f.size() < at + 2) return std::nullopt;
      std::uint16_t type = be16(f, at);
      if (type == kEtherVlan) {
        at += 4;
        if (f.size() < at + 2) return std::nullopt;
        type = be16(f, at);
      }
      if (type != kEtherIpv4) return std::nullopt;
      return f.subspan(at + 2);
    }
    case DLT_RAW:
    case DLT_IPV4: return f;
    case DLT_NULL:
    case DLT_LOOP: {  // a 4-byte address family, in host or network order; 2 is IPv4
      if (f.size() < 4) return std::nullopt;
      const bool v4 = (f[0] == 2 && f[1] == 0 && f[2] == 0 && f[3] == 0) ||
                      (f[0] == 0 && f[1] == 0 && f[2] == 0 && f[3] == 2);
      if (!v4) return std::nullopt;
      return f.subspan(4);
    }
    case DLT_LINUX_SLL:  // 16-byte cooked header, protocol in its last two bytes
      if (f.size() < 16 || be16(f, 14) != kEtherIpv4) return std::nullopt;
      return f.subspan(16);
    case DLT_LINUX_SLL2:  // 20-byte cooked header, protocol first
      if (f.size() < 20 || be16(f, 0) != kEtherIpv4) return std::nullopt;
      return f.subspan(20);
    default: return std::nullopt;
  }
}

// The payload of an unfragmented IPv4 UDP datagram sent to `port`; none otherwise.
std::optional<std::span<const std::uint8_t>> udp_payload_to(std::span<const std::uint8_t> ip,
                                                            std::uint16_t port) {
  if (ip.size() < 20 || (ip[0] >> 4) != 4) return std::nullopt;
  const std::size_t header = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
  const std::size_t total = be16(ip, 2);
  if (header < 20 || total < header || total > ip.size()) return std::nullopt;
  if (ip[9] != kProtoUdp) return std::nullopt;
  if ((be16(ip, 6) & 0x3FFF) != 0) return std::nullopt;  // a fragment (or more to come)
  const auto udp = ip.subspan(header, total - header);
  if (udp.size() < 8 || be16(udp, 2) != port) return std::nullopt;
  const std::size_t length = be16(udp, 4);
  if (length < 8 || length > udp.size()) return std::nullopt;
  return udp.subspan(8, length - 8);
}

bool parse_port(std::string_view text, std::uint16_t& out) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < 1 || value > 65535) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

int run_gt7_capture(Args args) {
  std::optional<std::string> path;
  std::uint16_t port = kTelemetryPort;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--port") {
      if (i + 1 >= args.size() || !parse_port(args[++i], port)) return usage_error(kUsage, "");
    } else if (!path && !arg.starts_with("--")) {
      path = std::string(arg);
    } else {
      return usage_error(kUsage, "");
    }
  }
  if (!path) return usage_error(kUsage, "");

  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* capture = pcap_open_offline(path->c_str(), error);
  if (!capture) return print_error(error);
  const int link = pcap_datalink(capture);

  LivePath live(std::string(track::geometry::kUnknownTrackName), normalized::FrameSource::Live);
  std::uint64_t datagrams = 0, frames = 0, rejected = 0;
  std::vector<session::live::SessionNotice> notices;
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int status = 0;
  while ((status = pcap_next_ex(capture, &header, &data)) == 1) {
    const std::span<const std::uint8_t> frame(data, header->caplen);
    const auto ip = ipv4_packet(link, frame);
    if (!ip) continue;
    const auto payload = udp_payload_to(*ip, port);
    if (!payload) continue;
    ++datagrams;
    notices.clear();
    // The session's clock follows the packet ids, as the engine's does; the capture's
    // timestamp (the receive time) does not enter the live path.
    const LivePath::Outcome outcome = live.feed(*payload, notices);
    if (outcome == LivePath::Outcome::Rejected) ++rejected;
    if (outcome == LivePath::Outcome::Processed) ++frames;
    for (const auto& notice : notices)
      std::puts(session::live::session_notice_json(notice).c_str());
  }
  if (status == PCAP_ERROR) {
    const std::string text = pcap_geterr(capture);
    pcap_close(capture);
    return print_error(text);
  }
  pcap_close(capture);

  json::Writer out;
  out.begin_object();
  out.key("datagrams").uinteger(datagrams);
  out.key("frames").uinteger(frames);
  out.key("rejected").uinteger(rejected);
  out.end_object();
  std::puts(out.text().c_str());
  return 0;
}

}  // namespace varnell_devtools

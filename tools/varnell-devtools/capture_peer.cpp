/*
 * Turns a packet capture into timed traffic on the in-memory network. read_capture_datagrams loads
 * the matching payloads up front, with sender and timestamp, and CaptureConsole then owns them.
 * heard fixes the receiver at the first fitting heartbeat; until then pump does nothing. After
 * that, successive pump calls work through the list with next_ as their place in it, send what has
 * fallen due, and end the run once the closing wait is over.
 */
#include "capture_peer.h"

#include <algorithm>
#include <span>

#include "gt7/capture/captured_frame.h"
#include "pcap_library.h"

namespace varnell_devtools {
namespace {

namespace captured = varnell_core::gt7::capture;
using varnell_core::platform::IpAddress;
using varnell_core::platform::SocketAddress;

constexpr std::uint16_t kConsoleHeartbeatPort = 33739;

// The sender of a datagram that udp_payload_to took (so the headers are all there).
SocketAddress sender(std::span<const std::uint8_t> ip) {
  // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20, so the UDP header starts at byte
  // 20. Its source port is big-endian, 0x83 0xcb being 33739.
  const std::size_t header = static_cast<std::size_t>(ip[0] & 0x0f) * 4;
  const auto port = static_cast<std::uint16_t>((ip[header] << 8) | ip[header + 1]);
  return {IpAddress::v4(ip[12], ip[13], ip[14], ip[15]), port};
}

}  // namespace

varnell_core::Result<std::vector<CapturedDatagram>, std::string> read_capture_datagrams(
    const std::filesystem::path& path, std::uint16_t port) {
  std::string why;
  const PcapFunctions* const pcap = pcap_functions(why);
  if (pcap == nullptr) return varnell_core::fail(std::move(why));
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* capture = pcap->open_offline(path.c_str(), error);
  if (!capture) return varnell_core::fail(std::string(error));
  const int link = pcap->datalink(capture);
  std::vector<CapturedDatagram> out;
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int status = 0;
  while ((status = pcap->next_ex(capture, &header, &data)) == 1) {
    const auto ip =
        captured::ipv4_packet(link, std::span<const std::uint8_t>(data, header->caplen));
    if (!ip) continue;
    const auto payload = captured::udp_payload_to(*ip, port);
    if (!payload) continue;
    const std::int64_t at_us =
        static_cast<std::int64_t>(header->ts.tv_sec) * 1'000'000 + header->ts.tv_usec;
    // Copies the payload, as libpcap's packet buffer holds good only until the next read.
    out.push_back({{payload->begin(), payload->end()}, sender(*ip), at_us});
  }
  if (status == PCAP_ERROR) {
    // The error text lives in the handle, so it is copied before the close.
    std::string text = pcap->geterr(capture);
    pcap->close(capture);
    return varnell_core::fail(std::move(text));
  }
  pcap->close(capture);
  return out;
}

void CaptureConsole::heard(const SocketAddress& to, const SocketAddress& from) {
  // Refusing an empty capture here is what lets pump use datagrams_.front() once target_ is set.
  if (target_ || datagrams_.empty()) return;
  if (to.port != kConsoleHeartbeatPort || to.ip != datagrams_.front().from.ip) return;
  target_ = from;
}

void CaptureConsole::pump(ToolNetwork& network) {
  if (!target_) return;
  const ToolNetwork::Instant now = network.clock().now();
  if (!started_) started_ = now;
  const std::int64_t first_us = datagrams_.front().at_us;
  std::int64_t last_us = first_us;
  for (; next_ < datagrams_.size(); ++next_) {
    CapturedDatagram& d = datagrams_[next_];
    last_us = std::max(last_us, d.at_us);  // a capture's clock stepping back sends at once
    if (*started_ + std::chrono::microseconds(last_us - first_us) > now) break;
    // Moves the bytes out but leaves at_us, which the end time below still needs.
    network.deliver(*target_, {std::move(d.bytes), d.from});
  }
  if (next_ < datagrams_.size()) return;
  // The latest time need not be the last one: datagrams at 0, 40 and 10 ms end the run 40 + 3000 =
  // 3040 ms after the start.
  std::int64_t end_us = first_us;
  for (const CapturedDatagram& d : datagrams_) end_us = std::max(end_us, d.at_us);
  if (now >= *started_ + std::chrono::microseconds(end_us - first_us) + kEndAfter)
    run_.end("source-end");
}

}  // namespace varnell_devtools

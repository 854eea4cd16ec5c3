// gt7-capture CAPTURE [--port N]: reads a libpcap capture (pcap or pcapng) of a console's
// telemetry, takes the UDP payloads of the IPv4 datagrams sent to port 33740 (or N) in
// capture order, runs them through the live path (as `demo --notices` does, over an empty
// in-memory track library) and prints each session notice as one JSON line, then
// {"datagrams":N,"frames":N,"rejected":N}. Other traffic in the capture is skipped.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "gt7/capture/captured_frame.h"
#include "json/json.h"
#include "live_path.h"
#include "number_option.h"
#include "output.h"
#include "pcap_library.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

constexpr const char* kGt7CaptureUsage = "usage: varnell-devtools gt7-capture CAPTURE [--port N]\n";
constexpr std::uint16_t kTelemetryPort = 33740;

namespace captured = gt7::capture;

// The module takes the link type as its standard number, which is what libpcap reports.
static_assert(captured::kLinkNull == DLT_NULL && captured::kLinkEthernet == DLT_EN10MB);
static_assert(captured::kLinkRaw == DLT_RAW || captured::kLinkRawOpenBsd == DLT_RAW);
static_assert(captured::kLinkLoop == DLT_LOOP && captured::kLinkIpv4 == DLT_IPV4);
static_assert(captured::kLinkLinuxSll == DLT_LINUX_SLL &&
              captured::kLinkLinuxSll2 == DLT_LINUX_SLL2);

}  // namespace

int run_gt7_capture(Args args) {
  std::optional<std::string> path;
  std::uint16_t port = kTelemetryPort;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--port") {
      if (i + 1 >= args.size() || !read_number_option(args[++i], port, std::uint16_t{1}))
        return usage_error(kGt7CaptureUsage, "");
    } else if (!path && !arg.starts_with("--")) {
      path = std::string(arg);
    } else {
      return usage_error(kGt7CaptureUsage, "");
    }
  }
  if (!path) return usage_error(kGt7CaptureUsage, "");

  std::string why;
  const PcapFunctions* const pcap = pcap_functions(why);
  if (pcap == nullptr) return print_error(why);
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_t* capture = pcap->open_offline(path->c_str(), error);
  if (!capture) return print_error(error);
  const int link = pcap->datalink(capture);

  LivePath live(std::string(track::geometry::kUnknownTrackName), normalized::FrameSource::Live);
  std::uint64_t datagrams = 0, frames = 0, rejected = 0;
  std::vector<session::records::SessionNotice> notices;
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int status = 0;
  while ((status = pcap->next_ex(capture, &header, &data)) == 1) {
    const std::span<const std::uint8_t> frame(data, header->caplen);
    const auto ip = captured::ipv4_packet(link, frame);
    if (!ip) continue;
    const auto payload = captured::udp_payload_to(*ip, port);
    if (!payload) continue;
    ++datagrams;
    notices.clear();
    // The session's clock follows the packet ids, as the engine's does; the capture's
    // timestamp (the receive time) does not enter the live path.
    const LivePath::Outcome outcome = live.feed(*payload, notices);
    if (outcome == LivePath::Outcome::Rejected) ++rejected;
    if (outcome == LivePath::Outcome::Processed) ++frames;
    for (const auto& notice : notices)
      std::puts(session::records::session_notice_json(notice).c_str());
  }
  if (status == PCAP_ERROR) {
    const std::string text = pcap->geterr(capture);
    pcap->close(capture);
    return print_error(text);
  }
  pcap->close(capture);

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

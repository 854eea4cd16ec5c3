#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine_run.h"
#include "platform/ip_address.h"
#include "tool_network.h"

// `varnell-devtools engine --pcap CAPTURE`: a capture's console on the tool's in-memory
// network. Its datagrams are read as `gt7-capture` reads them (IPv4 UDP payloads to one
// port, capture order); once the link's first heartbeat is heard, the first datagram goes to
// the heartbeat's sender from its captured sender, the others at their capture times after
// it, and the run's source ends 3,000 ms after the last. Nothing answers a heartbeat
// otherwise, and nothing is sent anywhere but to the link's socket.
namespace varnell_devtools {

struct CapturedDatagram {
  std::vector<std::uint8_t> bytes;
  varnell_core::platform::SocketAddress from;
  std::int64_t at_us = 0;  // the capture's timestamp
};

// The capture's datagrams to `port`; libpcap's text when it refuses the file.
varnell_core::Result<std::vector<CapturedDatagram>, std::string> read_capture_datagrams(
    const std::filesystem::path& path, std::uint16_t port);

class CaptureConsole final : public ToolNetwork::Peer {
 public:
  static constexpr std::chrono::milliseconds kEndAfter{3000};

  CaptureConsole(std::vector<CapturedDatagram> datagrams, EngineRun& run)
      : datagrams_(std::move(datagrams)), run_(run) {}

  void heard(const varnell_core::platform::SocketAddress& to,
             const varnell_core::platform::SocketAddress& from) override;
  void pump(ToolNetwork& network) override;

 private:
  std::vector<CapturedDatagram> datagrams_;
  EngineRun& run_;
  std::optional<varnell_core::platform::SocketAddress> target_;
  std::optional<ToolNetwork::Instant> started_;  // when the first datagram was due
  std::size_t next_ = 0;
};

}  // namespace varnell_devtools

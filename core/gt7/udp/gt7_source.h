#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "gt7/protocol/raw/packet_type.h"
#include "model/connection_state.h"
#include "model/engine_status.h"
#include "platform/ip_address.h"
#include "platform/monotonic_clock.h"
#include "platform/network_adapters.h"
#include "platform/udp_socket.h"

// The network half of the Gran Turismo 7 link: the UDP socket, the console search, the
// heartbeat, the layout the heartbeats ask for (learned in AUTO mode), the sender filter,
// the counters, and the connection state built from them. Deciphering is the caller's.
namespace varnell_core::gt7::udp {

inline constexpr std::uint16_t kGt7LocalPort = 33740;    // receive port, all IPv4 interfaces
inline constexpr std::uint16_t kGt7ConsolePort = 33739;  // heartbeat port on the console
inline constexpr std::size_t kGt7ReceiveBuffer = 2048;
inline constexpr std::size_t kGt7ReadsPerPoll = 64;
inline constexpr std::chrono::milliseconds kGt7ReceiveTimeout{10};
inline constexpr std::uint64_t kGt7MinHeartbeatMs = 1000;
inline constexpr std::uint64_t kGt7MaxHeartbeatMs = 10000;
inline constexpr std::uint32_t kGt7SocketErrorLimit = 50;     // the engine reopens after these
inline constexpr std::uint32_t kGt7DecryptFailureLimit = 30;  // more than these in a row

// What the link uses of the system. Every pointer must outlive the sources built on it.
struct Gt7Environment {
  platform::MonotonicClock* clock = &platform::steady_clock();
  platform::UdpSocketFactory* sockets = &platform::system_udp_sockets();
  platform::AdapterSource* adapters = &platform::system_adapters();
};

struct Gt7SourceOptions {
  std::optional<platform::IpAddress> console;  // none: search the local networks
  std::uint64_t heartbeat_interval_ms = 5000;  // clamped to 1000-10000
  std::uint16_t local_port = kGt7LocalPort;    // 0 binds any free port (tests)
  std::uint16_t console_port = kGt7ConsolePort;
  gt7::protocol::raw::PacketMode mode = gt7::protocol::raw::PacketMode::Auto;
};

struct Gt7OpenError {
  bool port_busy = false;  // the local port is taken; `text` is empty then
  std::string text;
};

// A datagram that passed the sender filter: exactly the received bytes.
struct Gt7Datagram {
  std::vector<std::uint8_t> bytes;
  platform::SocketAddress sender;
};

// One live GT7 link. Owned and used by the engine thread alone; nothing locks. Dropping it
// closes the socket. Move-only.
class Gt7Source {
 public:
  using Instant = platform::MonotonicClock::time_point;
  using PacketType = gt7::protocol::raw::PacketType;

  Gt7Source(Gt7Source&&) = default;
  Gt7Source& operator=(Gt7Source&&) = default;

  // Read-only views for the engine and tests.
  const std::optional<platform::IpAddress>& console() const { return console_; }
  std::uint16_t local_port() const { return local_port_; }
  gt7::protocol::raw::PacketMode mode() const { return mode_; }
  PacketType requested() const { return requested_; }
  std::chrono::milliseconds heartbeat_interval() const { return interval_; }
  // A new interval from the settings, clamped to 1000-10000 ms; the next heartbeat follows it.
  void set_heartbeat_interval(std::uint64_t interval_ms);
  bool searching() const { return searching_; }
  bool search_given_up() const { return search_given_up_; }
  std::uint32_t consecutive_socket_errors() const { return socket_errors_in_row_; }

  friend Result<Gt7Source, Gt7OpenError> open_gt7_source(const Gt7SourceOptions& options,
                                                         const Gt7Environment& env);
  friend std::vector<Gt7Datagram> poll_gt7_source(Gt7Source& source);
  friend void note_gt7_packet(Gt7Source& source, PacketType type, std::uint32_t packet_id,
                              const platform::SocketAddress& sender, bool unknown_size);
  friend void note_gt7_decrypt_failure(Gt7Source& source);
  friend void start_playstation_search(Gt7Source& source);
  friend model::ConnectionState gt7_connection_state(Gt7Source& source);
  friend model::EngineStatus gt7_status_snapshot(Gt7Source& source);
  friend bool send_gt7_heartbeat(Gt7Source& source, const platform::IpAddress& destination);
  friend void resend_gt7_heartbeat(Gt7Source& source);
  friend void sweep_gt7_heartbeats(Gt7Source& source);

 private:
  Gt7Source() = default;

  model::ConnectionState state_at(Instant now) const;
  bool send_blocked() const;
  void heartbeat_to_console(Instant now);
  void sweep(Instant now);
  void select_layout(Instant now);
  void request_layout(PacketType type, Instant now);
  void read_datagrams(std::vector<Gt7Datagram>& out);
  bool sender_allowed(const platform::IpAddress& ip) const;

  Gt7Environment env_;
  std::unique_ptr<platform::UdpSocket> socket_;
  std::vector<std::uint8_t> buffer_;  // kGt7ReceiveBuffer bytes, reused by every read

  std::optional<platform::IpAddress> console_;
  std::uint16_t local_port_ = 0;  // as bound
  std::uint16_t console_port_ = 0;
  gt7::protocol::raw::PacketMode mode_ = gt7::protocol::raw::PacketMode::Auto;
  std::chrono::milliseconds interval_{5000};

  PacketType requested_ = PacketType::C;
  std::optional<PacketType> best_;       // highest layout received since the last forget
  std::optional<PacketType> ceiling_;    // a layout whose probe failed; upgrades stay below
  PacketType fallback_ = PacketType::C;  // where a failed probe returns
  std::optional<PacketType> last_layout_;

  Instant opened_at_{};
  Instant layout_since_{};  // reset whenever the requested layout changes
  std::optional<Instant> stream_since_;
  std::optional<Instant> probe_since_;
  std::optional<Instant> last_packet_at_;
  std::optional<Instant> last_heartbeat_at_;
  std::optional<Instant> search_started_at_;
  std::optional<Instant> last_sweep_at_;
  std::optional<std::uint32_t> last_packet_id_;

  std::deque<Instant> packet_times_;  // packets noted in the last second
  // (received, dropped) per noted packet, the newest 600; received is always 1.
  std::deque<std::pair<std::uint64_t, std::uint64_t>> loss_window_;

  std::uint64_t heartbeats_sent_ = 0;
  std::uint64_t packets_received_ = 0;
  std::uint64_t decrypt_errors_ = 0;
  std::uint64_t unknown_sizes_ = 0;
  std::uint64_t ignored_packets_ = 0;
  std::uint64_t dropped_estimate_ = 0;
  std::uint32_t decrypt_failures_in_row_ = 0;    // saturating
  std::uint32_t heartbeat_failures_in_row_ = 0;  // saturating
  std::uint32_t socket_errors_in_row_ = 0;       // saturating
  std::uint32_t sweep_count_ = 0;                // only its parity matters

  bool had_packets_ = false;
  bool searching_ = false;
  bool search_given_up_ = false;
  bool sweep_blocked_ = false;
  std::optional<std::string> last_error_;  // last send or receive error, until replaced
};

// Binds 0.0.0.0:<local port> (receive time-out 10 ms, broadcast allowed) and starts: a
// search sweep without a console address, one heartbeat to it with one.
Result<Gt7Source, Gt7OpenError> open_gt7_source(const Gt7SourceOptions& options,
                                                const Gt7Environment& env = {});

// Sends what is due (sweeps while searching; in AUTO mode the layout steps; the heartbeat),
// then reads up to 64 datagrams, waiting at most 10 ms for the first. Returns those that
// pass the sender filter.
std::vector<Gt7Datagram> poll_gt7_source(Gt7Source& source);

// Books a deciphered packet: adopts its sender while searching, tracks the stream and the
// best layout, counts it and its id gap.
void note_gt7_packet(Gt7Source& source, gt7::protocol::raw::PacketType type,
                     std::uint32_t packet_id, const platform::SocketAddress& sender,
                     bool unknown_size);

// Books a datagram that did not decipher or decode.
void note_gt7_decrypt_failure(Gt7Source& source);

// Forgets the console and searches again for 20 s, sweeping now.
void start_playstation_search(Gt7Source& source);

model::ConnectionState gt7_connection_state(Gt7Source& source);

// The link's members of the status snapshot (the engine adds its own).
model::EngineStatus gt7_status_snapshot(Gt7Source& source);

// One heartbeat byte of the requested layout to `destination` on the console port; false
// (and the error kept as last error) when it could not be sent. No bookkeeping.
bool send_gt7_heartbeat(Gt7Source& source, const platform::IpAddress& destination);

// A heartbeat to the console now, counted; nothing without a console address.
void resend_gt7_heartbeat(Gt7Source& source);

// One search sweep: the limited broadcast, then every host of each local network.
void sweep_gt7_heartbeats(Gt7Source& source);

}  // namespace varnell_core::gt7::udp

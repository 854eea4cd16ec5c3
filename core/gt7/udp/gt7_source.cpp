/*
 * Runs one UDP link: it sends heartbeats that ask for a packet layout, collects datagrams from
 * accepted senders and derives the connection state from timestamps and counters. open_gt7_source
 * sets up the socket and sends the first heartbeat or sweep; after that each poll_gt7_source call
 * sends what is due and then reads. The caller deciphers the datagrams and reports back through
 * note_gt7_packet or note_gt7_decrypt_failure, and that feedback ends a search, steers the layout
 * choice and moves the state. No timer runs by itself, so time-outs take effect only when a poll
 * or a state query reads the clock.
 */
#include "gt7/udp/gt7_source.h"

#include <algorithm>
#include <limits>

#include "gt7/udp/lan_addresses.h"

namespace varnell_core::gt7::udp {
namespace {

using gt7::protocol::raw::PacketMode;
using gt7::protocol::raw::PacketType;
using model::ConnectionState;
using platform::IpAddress;
using platform::SocketErrorKind;
using namespace std::chrono_literals;

constexpr auto kSearchLength = 20s;
constexpr auto kSweepRepeat = 3s;
constexpr auto kFresh = 3s;               // a packet this recent keeps the stream alive
constexpr auto kLayoutPatience = 3500ms;  // a layout (or probe) unanswered this long is dropped
constexpr auto kProbeAfter = 10s;         // stable stream before asking for a richer layout
constexpr auto kForgetAfter = 10s;        // no packets this long forgets the learned layouts
constexpr auto kStreamStart = 1s;         // PACKETS_RECEIVED this long after a stream starts
constexpr auto kConnectingFor = 2s;
constexpr auto kRateWindow = 1s;
constexpr std::size_t kLossWindow = 600;
constexpr std::uint32_t kMaxIdGap = 599;  // larger gaps are restarts, not losses
constexpr std::uint8_t kMinSweepPrefix = 22;
constexpr std::uint8_t kMaxSweepPrefix = 30;
constexpr std::uint8_t kFallbackPrefix = 24;
constexpr unsigned kSweepBurst = 32;  // host heartbeats between 1 ms pauses

// Stops at the maximum, since a wrap to 0 would make a long run of failures look like none.
void add_saturating(std::uint32_t& counter) {
  if (counter < std::numeric_limits<std::uint32_t>::max()) ++counter;
}

// Auto starts from C, the top of the step-down order, and is adjusted later by select_layout and
// sweep.
PacketType mode_layout(PacketMode mode) {
  switch (mode) {
    case PacketMode::A: return PacketType::A;
    case PacketMode::B: return PacketType::B;
    case PacketMode::Tilde: return PacketType::Tilde;
    case PacketMode::C:
    case PacketMode::Auto: break;
  }
  return PacketType::C;
}

// C -> ~ -> B -> A -> C.
PacketType step_down(PacketType type) {
  switch (type) {
    case PacketType::C: return PacketType::Tilde;
    case PacketType::Tilde: return PacketType::B;
    case PacketType::B: return PacketType::A;
    case PacketType::A: break;
  }
  return PacketType::C;
}

std::uint64_t whole_ms(std::chrono::steady_clock::duration elapsed) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // A negative span becomes 0; cast directly to unsigned it would turn into an enormous age.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

void Gt7Source::set_heartbeat_interval(std::uint64_t interval_ms) {
  interval_ =
      std::chrono::milliseconds(std::clamp(interval_ms, kGt7MinHeartbeatMs, kGt7MaxHeartbeatMs));
}

Result<Gt7Source, Gt7OpenError> open_gt7_source(const Gt7SourceOptions& options,
                                                const Gt7Environment& env) {
  auto socket = env.sockets->open_udp({IpAddress::v4(0), options.local_port});
  if (!socket) {
    // Only a taken port sets the flag, which lets the caller tell it from other socket errors; the
    // text stays empty.
    if (socket.error().kind == SocketErrorKind::AddressInUse) return fail(Gt7OpenError{true, {}});
    return fail(Gt7OpenError{false, socket.error().message});
  }
  if (auto timeout = (*socket)->set_receive_timeout(kGt7ReceiveTimeout); !timeout)
    return fail(Gt7OpenError{false, timeout.error().message});
  (void)(*socket)->set_broadcast(true);  // only the search needs it; a refusal shows there

  Gt7Source source;
  source.env_ = env;
  source.local_port_ = options.local_port;
  // Port 0 lets the system pick, so the real port is read back from the socket for the status.
  if (options.local_port == 0)
    if (auto local = (*socket)->local_address()) source.local_port_ = local->port;
  source.socket_ = std::move(socket).value();
  source.buffer_.resize(kGt7ReceiveBuffer);
  source.console_ = options.console;
  source.console_port_ = options.console_port;
  source.mode_ = options.mode;
  source.interval_ = std::chrono::milliseconds(
      std::clamp(options.heartbeat_interval_ms, kGt7MinHeartbeatMs, kGt7MaxHeartbeatMs));
  source.requested_ = mode_layout(options.mode);
  source.fallback_ = source.requested_;
  const auto now = env.clock->now();
  source.opened_at_ = now;
  source.layout_since_ = now;
  // The first send comes last because it uses the socket, environment, console port, mode and
  // requested layout set above.
  if (!source.console_) {
    source.searching_ = true;
    source.search_started_at_ = now;
    source.sweep(now);
  } else {
    source.heartbeat_to_console(now);
  }
  return source;
}

bool send_gt7_heartbeat(Gt7Source& source, const IpAddress& destination) {
  // The byte is built from requested_ at this moment, so a layout change must be made before the
  // send that should carry it.
  const std::uint8_t byte = static_cast<std::uint8_t>(heartbeat_byte(source.requested_));
  auto sent = source.socket_->send_to({&byte, 1}, {destination, source.console_port_});
  if (!sent) {
    source.last_error_ = std::move(sent).error().message;
    return false;
  }
  return true;
}

void Gt7Source::heartbeat_to_console(Instant now) {
  if (!console_) return;
  if (send_gt7_heartbeat(*this, *console_))
    heartbeat_failures_in_row_ = 0;
  else
    add_saturating(heartbeat_failures_in_row_);
  // The time is set even when the send failed, so a failing link tries again after the interval
  // and not on every poll. The count therefore includes failed attempts.
  last_heartbeat_at_ = now;
  ++heartbeats_sent_;
}

void resend_gt7_heartbeat(Gt7Source& source) {
  source.heartbeat_to_console(source.env_.clock->now());
}

void Gt7Source::request_layout(PacketType type, Instant now) {
  // Asking for the same layout again keeps its timer running; callers that want a new waiting
  // period set layout_since_ themselves.
  if (type != requested_) layout_since_ = now;
  requested_ = type;
}

void Gt7Source::sweep(Instant now) {
  // In AUTO mode sweeps alternate between C and A: the first asks for C, the second, about 3 s
  // later, for A. A console that answers only one of them is still found.
  if (mode_ == PacketMode::Auto)
    request_layout(sweep_count_ % 2 == 0 ? PacketType::C : PacketType::A, now);
  ++sweep_count_;

  send_gt7_heartbeat(*this, IpAddress::v4(255, 255, 255, 255));

  auto networks = list_lan_addresses(*env_.adapters);
  // With no adapter listed, the address found by probing stands in, with an assumed /24 network.
  if (networks.empty())
    if (auto probed = probe_default_lan_address(*env_.sockets))
      networks.push_back({*probed, kFallbackPrefix});

  unsigned attempted = 0, sent = 0;
  for (const LanAddress& network : networks) {
    // The clamp bounds the work and keeps the arithmetic valid: a /16 is swept as the /22 around
    // the own address, at most 1022 hosts. A /31 would give first > last, and a prefix of 0 would
    // shift a 32-bit value by 32, which is undefined.
    const int prefix = std::clamp(network.prefix_length, kMinSweepPrefix, kMaxSweepPrefix);
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - prefix);
    const std::uint32_t own = network.address.v4_value();
    // Network and broadcast addresses are left out. A /24 gives hosts 1 to 254; without the own
    // one that makes 253 sends and, for a single network, 7 pauses of 1 ms.
    const std::uint32_t first = (own & mask) + 1;
    const std::uint32_t last = (own | ~mask) - 1;
    for (std::uint32_t host = first; host <= last; ++host) {
      if (host == own) continue;
      if (send_gt7_heartbeat(*this, IpAddress::v4(host))) ++sent;
      if (++attempted % kSweepBurst == 0) env_.clock->sleep_for(1ms);
    }
  }
  // Blocked means that every host send failed; one success on any network clears it. The
  // broadcast's result is not counted.
  sweep_blocked_ = attempted > 0 && sent == 0;
  last_sweep_at_ = now;
  // Stamped with the time the sweep began, so its own pauses count towards the wait for the next
  // one.
  last_heartbeat_at_ = now;
  ++heartbeats_sent_;  // one for the whole sweep
}

void sweep_gt7_heartbeats(Gt7Source& source) { source.sweep(source.env_.clock->now()); }

// The socket, counters and learned layouts stay; only the console and the search state start over.
// The immediate sweep also restarts the 3 s repeat.
void start_playstation_search(Gt7Source& source) {
  const auto now = source.env_.clock->now();
  source.searching_ = true;
  source.search_given_up_ = false;
  source.console_.reset();
  source.search_started_at_ = now;
  source.sweep(now);
}

// Chooses the layout in AUTO mode once a console is known, in this order: settle a running probe,
// try a richer layout on a stable stream, step down while nothing was ever heard, and recover or
// forget after silence. Each change sends a heartbeat at once, so the console learns of it without
// waiting for the interval.
void Gt7Source::select_layout(Instant now) {
  const bool fresh = last_packet_at_ && now - *last_packet_at_ <= kFresh;
  if (probe_since_) {
    if (now - *probe_since_ > kLayoutPatience) {  // the console did not answer the probe
      probe_since_.reset();
      // The failed layout must be saved before request_layout overwrites requested_. It then
      // blocks the same probe until the learned layouts are forgotten.
      ceiling_ = requested_;
      request_layout(fallback_, now);
      layout_since_ = now;
      heartbeat_to_console(now);
    }
    // Nothing else may change the layout while a probe is open, or its answer could not be matched
    // to the request.
    return;
  }
  if (fresh) {
    // A probe needs more than 10 s of unbroken stream and a best layout below C, since nothing is
    // richer than C.
    if (!stream_since_ || now - *stream_since_ <= kProbeAfter || !best_ || *best_ == PacketType::C)
      return;
    const auto candidate = static_cast<PacketType>(packet_type_index(*best_) + 1);
    if (ceiling_ && candidate >= *ceiling_) return;
    // If the probe goes unanswered for more than 3.5 s, this is the layout to return to.
    fallback_ = *best_;
    probe_since_ = now;
    request_layout(candidate, now);
    heartbeat_to_console(now);
    return;
  }
  // Each layout gets a little over 3.5 s, so a full round through C, ~, B and A takes about 14 s
  // before C is asked for again.
  if (!best_) {  // nothing heard: try the next poorer layout
    if (now - layout_since_ > kLayoutPatience) {
      request_layout(step_down(requested_), now);
      layout_since_ = now;
      heartbeat_to_console(now);
    }
    return;
  }
  // requested_ is kept here. With best_ empty, later polls take the step-down branch above,
  // starting from that layout.
  if (!last_packet_at_ || now - *last_packet_at_ > kForgetAfter) {
    best_.reset();
    ceiling_.reset();
    stream_since_.reset();
    layout_since_ = now;
    return;
  }
  if (requested_ != *best_) {  // the stream went stale: go back to what worked
    request_layout(*best_, now);
    heartbeat_to_console(now);
  }
  // The stream is stale, between 3 s and 10 s old; clearing this makes a returning stream prove
  // itself stable again before a probe.
  stream_since_.reset();
}

bool Gt7Source::sender_allowed(const IpAddress& ip) const {
  // During a search the console is still unknown, so private IPv4 senders pass; once it is known,
  // only its own address does.
  if (searching_) return is_link_private_ipv4(ip, true);
  if (console_) return ip == *console_;
  return true;
}

void Gt7Source::read_datagrams(std::vector<Gt7Datagram>& out) {
  bool nonblocking = false;
  // The limit also counts ignored datagrams and refused-port reports, so a flood of them cannot
  // hold the engine step here.
  for (std::size_t i = 0; i < kGt7ReadsPerPoll; ++i) {
    auto got = socket_->receive_from(buffer_);
    if (!got) {
      const auto kind = got.error().kind;
      // An empty socket is no error, but it does not reset the error count either: errors with
      // quiet polls between them still add up.
      if (kind == SocketErrorKind::WouldBlock || kind == SocketErrorKind::Interrupted) break;
      // An earlier heartbeat hit a closed port; Windows reports it on the next receive.
      if (kind == SocketErrorKind::ConnectionRefused || kind == SocketErrorKind::ConnectionReset)
        continue;
      // The loop ends after this, so a poll adds at most one error, and reaching a limit of 50
      // takes at least 50 polls.
      add_saturating(socket_errors_in_row_);
      last_error_ = std::move(got).error().message;
      break;
    }
    // Any datagram proves that the socket works, even one the filter drops next.
    socket_errors_in_row_ = 0;
    // Only the first read of a poll waits.
    if (!nonblocking) nonblocking = static_cast<bool>(socket_->set_nonblocking(true));
    if (!sender_allowed(got->sender.ip)) {
      ++ignored_packets_;
      continue;
    }
    // Copied out because the next read overwrites buffer_; only the received length is taken.
    out.push_back(
        {std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() + got->size), got->sender});
  }
  // Blocking mode is restored so that the next poll waits for its first datagram again instead of
  // returning at once.
  if (nonblocking) (void)socket_->set_nonblocking(false);
}

std::vector<Gt7Datagram> poll_gt7_source(Gt7Source& source) {
  const auto now = source.env_.clock->now();
  if (source.searching_) {
    // search_started_at_ is set wherever searching_ becomes true, so it can be read unchecked.
    // After giving up, the source stays open until its owner acts on the flag.
    if (now - *source.search_started_at_ > kSearchLength) {
      source.searching_ = false;
      source.search_given_up_ = true;
    } else if (!source.last_sweep_at_ || now - *source.last_sweep_at_ > kSweepRepeat) {
      source.sweep(now);
    }
  } else if (source.console_) {
    // Runs before the due check because it may send a heartbeat itself; the new send time then
    // prevents a second one in the same poll.
    if (source.mode_ == PacketMode::Auto) source.select_layout(now);
    if (!source.last_heartbeat_at_ || now - *source.last_heartbeat_at_ > source.interval_)
      source.heartbeat_to_console(now);
  }
  std::vector<Gt7Datagram> out;
  source.read_datagrams(out);
  return out;
}

void note_gt7_packet(Gt7Source& source, PacketType type, std::uint32_t packet_id,
                     const platform::SocketAddress& sender, bool unknown_size) {
  auto& s = source;
  const auto now = s.env_.clock->now();
  // The address must be stored before the heartbeat, which does nothing without a console. That
  // heartbeat goes to the found sender alone and starts the regular interval.
  if (!s.console_ || s.searching_) {  // found: this sender is the console
    s.console_ = sender.ip;
    s.searching_ = false;
    s.search_given_up_ = false;
    s.heartbeat_to_console(now);
  }
  // Compares with the previous packet's time, so it must come before last_packet_at_ is updated. A
  // gap of more than 3 s starts a new stream.
  if (!s.stream_since_ || !s.last_packet_at_ || now - *s.last_packet_at_ > kFresh)
    s.stream_since_ = now;
  if (s.probe_since_ && type == s.requested_) {  // the richer layout came: keep it
    s.probe_since_.reset();
    // Restarting the stream time delays the next probe by another 10 s; it also makes the state
    // PACKETS_RECEIVED again for 1 s.
    s.stream_since_ = now;
  }
  if (!s.best_ || type > *s.best_) s.best_ = type;

  s.decrypt_failures_in_row_ = 0;
  s.last_packet_at_ = now;
  s.had_packets_ = true;
  ++s.packets_received_;
  if (unknown_size) ++s.unknown_sizes_;
  s.last_layout_ = type;

  std::uint64_t gap = 0;
  if (s.last_packet_id_) {
    // The number of ids skipped: from 100 to 103 gives 2. A repeated id gives 4294967295 and is
    // booked as 0, while a wrap from the largest id to 0 gives 0 as wanted. The largest gap that
    // counts is 598.
    const std::uint32_t step = packet_id - *s.last_packet_id_ - 1;  // wraps: backwards is huge
    gap = step >= kMaxIdGap ? 0 : step;
  }
  s.dropped_estimate_ += gap;
  s.last_packet_id_ = packet_id;

  // The new entry is in the queue before old ones are removed, so front() is valid and the loop
  // stops at this entry at the latest.
  s.packet_times_.push_back(now);
  while (now - s.packet_times_.front() > kRateWindow) s.packet_times_.pop_front();
  s.loss_window_.emplace_back(1, gap);
  while (s.loss_window_.size() > kLossWindow) s.loss_window_.pop_front();
}

void note_gt7_decrypt_failure(Gt7Source& source) {
  ++source.decrypt_errors_;
  // Counts only failures in a row: one good packet sets it back to 0, while the total above keeps
  // growing.
  add_saturating(source.decrypt_failures_in_row_);
}

// The order of the tests is the priority. A fresh packet outweighs failed ones, and a run of
// failures outweighs a lost stream.
ConnectionState Gt7Source::state_at(Instant now) const {
  if (last_packet_at_ && now - *last_packet_at_ < kFresh)
    return stream_since_ && now - *stream_since_ < kStreamStart ? ConnectionState::PACKETS_RECEIVED
                                                                : ConnectionState::CONNECTED;
  // Reached with the 31st failure in a row, and only once no good packet has come for 3 s.
  if (decrypt_failures_in_row_ > kGt7DecryptFailureLimit) return ConnectionState::DECRYPTION_ERROR;
  // had_packets_ is never cleared, so a source that once had a stream reports it lost even during
  // a new search, until a packet arrives or decrypt failures take over.
  if (had_packets_) return ConnectionState::CONNECTION_LOST;
  if (search_given_up_) return ConnectionState::DISCONNECTED;
  if (now - opened_at_ < kConnectingFor) return ConnectionState::CONNECTING;
  return ConnectionState::WAITING_FOR_GAME;
}

ConnectionState gt7_connection_state(Gt7Source& source) {
  return source.state_at(source.env_.clock->now());
}

bool Gt7Source::send_blocked() const {
  // A single failed heartbeat is tolerated; two in a row count as blocked. A search is judged by
  // its last sweep instead.
  return searching_ ? sweep_blocked_ : heartbeat_failures_in_row_ >= 2;
}

model::EngineStatus gt7_status_snapshot(Gt7Source& source) {
  const auto& s = source;
  const auto now = s.env_.clock->now();
  model::EngineStatus out;
  out.state = s.state_at(now);
  if (s.console_) out.psIp = platform::ip_text(*s.console_);
  out.localPort = s.local_port_;
  out.mode = s.mode_;
  out.requested = s.requested_;
  out.packetType = s.last_layout_;
  // The packet's id field is signed; the books count it unsigned so that a wrap is a step.
  if (s.last_packet_id_) out.packetId = static_cast<std::int32_t>(*s.last_packet_id_);
  out.packetsReceived = s.packets_received_;
  // The window is one second long, so the number of entries is already a rate per second.
  out.packetRate = static_cast<double>(s.packet_times_.size());
  if (s.last_packet_at_) out.lastPacketAgeMs = whole_ms(now - *s.last_packet_at_);
  out.droppedEstimate = s.dropped_estimate_;
  // The loss covers the newest 600 packets, not the whole session: 600 received with 6 estimated
  // missing gives 6 / 606, about 0.99 %. The zero test avoids dividing by 0 before the first
  // packet.
  std::uint64_t received = 0, dropped = 0;
  for (const auto& [r, d] : s.loss_window_) {
    received += r;
    dropped += d;
  }
  out.packetLossPct = received + dropped == 0 ? 0.0
                                              : static_cast<double>(dropped) /
                                                    static_cast<double>(received + dropped) * 100.0;
  out.heartbeatsSent = s.heartbeats_sent_;
  if (s.last_heartbeat_at_) out.heartbeatAgeMs = whole_ms(now - *s.last_heartbeat_at_);
  out.decryptErrors = s.decrypt_errors_;
  out.unknownSizes = s.unknown_sizes_;
  out.ignoredPackets = s.ignored_packets_;
  out.discovering = s.searching_;
  out.lastError = s.last_error_;

  const bool blocked = s.send_blocked();
  switch (out.state) {
    case ConnectionState::DISCONNECTED:
    case ConnectionState::UDP_PORT_BUSY:
      out.messageKey = s.search_given_up_ ? "conn.msg.notFound" : "conn.msg.idle";
      break;
    case ConnectionState::CONNECTING:
    case ConnectionState::WAITING_FOR_GAME:
      // Blocked sending comes first, because searching or waiting cannot succeed while no
      // heartbeat gets out.
      out.messageKey = blocked                                    ? "conn.msg.sendBlocked"
                       : s.searching_                             ? "conn.msg.searching"
                       : out.state == ConnectionState::CONNECTING ? "conn.msg.connecting"
                                                                  : "conn.msg.waiting";
      break;
    case ConnectionState::CONNECTED: out.messageKey = "conn.msg.connected"; break;
    case ConnectionState::PACKETS_RECEIVED: out.messageKey = "conn.msg.packetsReceived"; break;
    case ConnectionState::DECRYPTION_ERROR: out.messageKey = "conn.msg.decrypt"; break;
    case ConnectionState::CONNECTION_LOST:
      // Sweeps do not update the heartbeat failure count, so during a search it would still
      // describe the former console and is left aside.
      out.messageKey = !s.searching_ && s.heartbeat_failures_in_row_ >= 2 ? "conn.msg.sendBlocked"
                                                                          : "conn.msg.lost";
      break;
  }
  return out;
}

}  // namespace varnell_core::gt7::udp

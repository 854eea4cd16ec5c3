// The UDP source: listening for a game's datagrams, or Assetto Corsa's request
// conversation, with the sender filter, the recognisers and Automobilista 2's local tyre
// block.
#include <chrono>
#include <string>
#include <utility>

#include "games/ac/ac_udp.h"
#include "games/ams2/ams2_tread.h"
#include "games/source/game_source.h"
#include "games/source/source_timing.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/udp/lan_addresses.h"
#include "log/log.h"

namespace varnell_core::games::source {
namespace {

using platform::SocketAddress;
using platform::SocketErrorKind;

constexpr std::string_view kLog = "varnell_core::games::source";
constexpr std::uint64_t kTyreStaleMs = 500;
constexpr std::size_t kTyreSequenceOffset = 7'320;
constexpr std::size_t kAms2ViewedParticipantOffset = 12;

// Needs source.peer to be set; poll_udp_source tests it before both sending paths. A failed send
// is not retried here: continued silence brings the next handshake.
void send_ignoring_errors(UdpGameSource& source, std::span<const std::uint8_t> bytes) {
  (void)source.socket->send_to(bytes, *source.peer);
}

// Request mode: the handshake when the game is silent, at most once a second.
void maybe_send_handshake(UdpGameSource& source, Instant now) {
  // Both times are empty before the first exchange, so the first poll sends at once. Later a
  // request needs silence beyond kAcSilenceMs and more than kReopenInterval since the last one.
  const bool silent =
      !source.last_accepted || whole_ms_since(*source.last_accepted, now) > kAcSilenceMs;
  const bool due = !source.last_request || now - *source.last_request > kReopenInterval;
  if (!silent || !due) return;
  // Cleared so that the next accepted datagram, once the parser has seen a handshake, makes
  // poll_udp_source subscribe again.
  source.subscribed = false;
  send_ignoring_errors(source, ac::kAcHandshakeRequest);
  source.last_request = now;
}

// The answer is kept for the latest sender, so a steady stream from one address does not open a
// probe socket for each datagram.
bool sender_is_local(UdpGameSource& source, const SocketAddress& sender) {
  if (source.local_sender && source.local_sender->first == sender)
    return source.local_sender->second;
  bool local = false;
  const auto& ip = sender.ip;
  if (ip.is_v4() && ip.bytes[0] == 127) {
    local = true;
  } else if (!ip.is_v4() &&
             ip == platform::IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})) {
    local = true;
  } else {
    // The system binds a socket only to an address this machine owns, so a successful open means
    // the sender runs here. Port 0 lets the system choose a free port.
    local = source.env.sockets->open_udp(SocketAddress{ip, 0}).ok();  // closed at once
  }
  source.local_sender = std::make_pair(sender, local);
  return local;
}

// Automobilista 2 on this PC: its shared tyre block carries the tread temperatures.
void apply_local_tyre_block(UdpGameSource& source, const SocketAddress& sender,
                            std::span<const std::uint8_t> datagram, GameFrame& frame, Instant now) {
  if (!sender_is_local(source, sender)) return;
  if (!source.tyre_map) {
    // A failed open is remembered too, so a missing block is not looked up again for every
    // datagram.
    if (source.tyre_map_tried && now - *source.tyre_map_tried < kReopenInterval) return;
    source.tyre_map_tried = now;
    source.tyre_map = source.env.open_map("$pcars2$");
    // A new mapping starts its own staleness count; a sequence kept from the old one could make it
    // look stuck at once.
    source.tyre_sequence.reset();
    source.tyre_sequence_since.reset();
    if (!source.tyre_map) return;
  }
  auto& view = *source.tyre_map;
  if (!view.intact()) {
    source.tyre_map.reset();
    return;
  }
  std::array<std::uint8_t, 4> seq_bytes{};
  if (!view.copy_to(kTyreSequenceOffset, seq_bytes)) return;
  const auto sequence = gt7::protocol::raw::load_le<std::uint32_t>(seq_bytes.data());
  if (sequence % 2 != 0) return;  // the game is writing
  std::vector<std::uint8_t> copy(ams2::kPcars2BlockMinSize);
  if (!view.copy_to(0, copy)) return;
  // An equal, even sequence on both sides of the copy shows that no write fell between them. With
  // 8 before and 10 after, the copy may mix two states, so the frame goes on without it.
  if (!view.copy_to(kTyreSequenceOffset, seq_bytes) ||
      gt7::protocol::raw::load_le<std::uint32_t>(seq_bytes.data()) != sequence)
    return;
  // The viewed participant is a signed byte (negative: none).
  const int viewed = datagram.size() > kAms2ViewedParticipantOffset
                         ? static_cast<std::int8_t>(datagram[kAms2ViewedParticipantOffset])
                         : -1;
  // A viewed byte of 0xFF arrives here as -1, the same value a datagram of 12 bytes or fewer
  // gives.
  const auto celsius = ams2::read_pcars2_tread_block(copy, viewed, sequence);
  if (!celsius) return;
  if (!source.tyre_sequence) {
    log::info(kLog, "AMS2 tyre temperatures: local shared-memory tread reading");
    source.tyre_sequence = sequence;
    source.tyre_sequence_since = now;
  } else if (*source.tyre_sequence != sequence) {
    source.tyre_sequence = sequence;
    source.tyre_sequence_since = now;
  } else if (whole_ms_since(*source.tyre_sequence_since, now) > kTyreStaleMs) {
    // The sequence has stood still too long: at 500 ms the reading is still applied, at 501 ms the
    // mapping is dropped and the frame stays as parsed.
    source.tyre_map.reset();
    source.tyre_sequence.reset();
    source.tyre_sequence_since.reset();
    return;
  }
  ams2::apply_ams2_shared_tread(frame, *celsius);
}

}  // namespace

bool sender_allowed(const platform::IpAddress& ip) {
  if (ip.is_v4()) return ::varnell_core::gt7::udp::is_link_private_ipv4(ip, true);
  // IPv6 loopback is fifteen zero bytes followed by a 1.
  bool loopback = ip.bytes[15] == 1;
  for (std::size_t i = 0; i < 15; ++i) loopback = loopback && ip.bytes[i] == 0;
  // The mask ignores the lowest bit, so a first byte of 0xfc or 0xfd passes.
  const bool unique_local = (ip.bytes[0] & 0xfe) == 0xfc;
  // Only the top two bits of the second byte count: 0x80 to 0xbf pass, 0xc0 does not.
  const bool link_local = ip.bytes[0] == 0xfe && (ip.bytes[1] & 0xc0) == 0x80;
  return loopback || unique_local || link_local;
}

// Address zero listens on all IPv4 interfaces. The receive timeout is required, since the first
// read of each poll blocks; a refused broadcast option is tolerated.
Result<std::unique_ptr<platform::UdpSocket>, platform::SocketError> bind_udp_listener(
    platform::UdpSocketFactory& sockets, std::uint16_t port) {
  auto socket = sockets.open_udp(SocketAddress{platform::IpAddress::v4(0), port});
  if (!socket) return fail(socket.error());
  if (auto timeout = (*socket)->set_receive_timeout(kUdpReceiveTimeout); !timeout)
    return fail(timeout.error());
  (void)(*socket)->set_broadcast(true);
  return std::move(*socket);
}

// Leaves peer alone, the field that switches poll_udp_source to the request conversation.
UdpGameSource listening_source(model::GameId game, std::uint16_t port,
                               std::unique_ptr<platform::UdpSocket> socket, GameParserState parser,
                               const SourceEnvironment& env) {
  UdpGameSource source;
  source.game = game;
  source.local_port = port;
  source.socket = std::move(socket);
  source.parser = std::move(parser);
  source.env = env;
  return source;
}

// Waits for one datagram, then drains what is already queued, returning frames in order of
// arrival. The read count and time budget bound a poll even under a constant flood.
std::vector<GameFrame> poll_udp_source(UdpGameSource& source) {
  platform::MonotonicClock& clock = *source.env.clock;
  if (source.peer) maybe_send_handshake(source, clock.now());
  std::vector<GameFrame> frames;
  const Instant start = clock.now();
  for (std::size_t i = 0; i < kUdpReadsPerPoll; ++i) {
    // The budget includes the wait for the first datagram; that first read is made regardless.
    if (i > 0 && clock.now() - start > kUdpReadBudget) break;
    auto received = source.socket->receive_from(source.buffer);
    // From the second read on, an empty queue must end the loop instead of waiting again. Blocking
    // mode is restored before returning, for the next poll's first read.
    if (i == 0) (void)source.socket->set_nonblocking(true);
    if (!received) {
      // These errors can report that an earlier send found no listener; datagrams may still be
      // queued, so reading goes on. Any other error, a timeout included, ends the poll.
      const auto kind = received.error().kind;
      if (kind == SocketErrorKind::ConnectionRefused || kind == SocketErrorKind::ConnectionReset)
        continue;
      break;
    }
    const SocketAddress sender = received->sender;
    const std::span<const std::uint8_t> datagram(source.buffer.data(), received->size);
    // The peer is compared by address alone, so a reply from another port passes. Refused
    // datagrams do not touch last_accepted and so cannot keep the status connected.
    if (!sender_allowed(sender.ip) || (source.peer && source.peer->ip != sender.ip) ||
        !game_packet_accepted(source.game, datagram)) {
      ++source.ignored;
      continue;
    }
    const Instant now = clock.now();
    // Counted before parsing: a datagram that yields no frame still proves the game is sending.
    ++source.accepted;
    source.last_accepted = now;
    note_rate(source.rate_window_start, source.rate_window_count, source.rate, now);
    auto frame = parse_udp_packet(source.parser, datagram, now);
    if (source.peer) {
      // Checked after parsing, because the parser state shows whether the handshake reply has
      // come. The subscribed flag limits this to one request per handshake.
      const auto* ac_state = std::get_if<ac::AcUdpState>(&source.parser);
      if (ac_state && ac_state->handshake_seen && !source.subscribed) {
        send_ignoring_errors(source, ac::kAcSubscribeRequest);
        source.subscribed = true;
      }
    }
    if (!frame) continue;
    if (source.game == model::GameId::Ams2)
      apply_local_tyre_block(source, sender, datagram, *frame, now);
    ++source.frames;
    frames.push_back(std::move(*frame));
  }
  (void)source.socket->set_nonblocking(false);
  return frames;
}

// Age and packet count follow accepted datagrams, not frames; the peer's address is reported only
// in request mode.
model::EngineStatus udp_source_status(const UdpGameSource& source) {
  auto status = live_status(source.game, source.last_accepted, source.env.clock->now());
  status.packetsReceived = source.accepted;
  status.packetRate = source.rate;
  status.ignoredPackets = source.ignored;
  status.localPort = source.local_port;
  if (source.peer) status.psIp = platform::ip_text(source.peer->ip);
  return status;
}

}  // namespace varnell_core::games::source

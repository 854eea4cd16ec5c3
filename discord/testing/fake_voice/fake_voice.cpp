#include "discord/testing/fake_voice/fake_voice.h"

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <pthread.h>

#include <algorithm>
#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <thread>

#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/testing/voice_meter/voice_meter.h"
#include "discord/voice/connection/ip_discovery.h"
#include "discord/voice/crypto/rtp_crypto.h"
#include "json/json.h"

namespace varnell_discord::testing::fake_voice {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
namespace json = varnell_core::json;
namespace connection = varnell_discord::voice::connection;
namespace crypto = varnell_discord::voice::crypto;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using varnell_core::fail;

namespace {
constexpr std::uint16_t kCloseEachAttempt = 4015;  // "voice server crashed": a retry is fine
constexpr std::uint16_t kCloseBadProtocol = 4002;  // Select Protocol against no reply of ours
// Sent when Select Protocol names a mode that the scenario did not offer.
constexpr std::uint16_t kCloseUnknownMode = 4016;
}  // namespace

// Connections, timers and socket handlers hold this by reference, so the thread that runs them
// must be joined before it is destroyed.
struct FakeVoiceServer::State {
  State(FakeVoiceScenario s, std::string session, std::string secret, Observer observer,
        ssl::context tls_context)
      : scenario(std::move(s)),
        session_id(std::move(session)),
        token(std::move(secret)),
        observe(std::move(observer)),
        tls(std::move(tls_context)),
        work(context.get_executor()),
        acceptor(context),
        udp_socket(context) {}

  const FakeVoiceScenario scenario;
  const std::string session_id;
  const std::string token;
  const Observer observe;
  std::string ca_pem;
  std::uint16_t port = 0;
  std::uint16_t udp_port = 0;
  ssl::context tls;
  // Declared before the work guard, the acceptor and the UDP socket, which are built on it and so
  // must be destroyed before it.
  asio::io_context context;
  // Keeps run() from returning while no handler is pending.
  asio::executor_work_guard<asio::io_context::executor_type> work;
  tcp::acceptor acceptor;
  udp::socket udp_socket;
  std::thread thread;

  // On the fake's thread.
  std::array<std::uint8_t, 2048> datagram{};
  // Filled by each receive along with `datagram`, so it describes only the datagram in hand until
  // the next receive starts.
  udp::endpoint datagram_from;
  std::optional<connection::DiscoveredAddress> replied;  // what the last discovery reply said
  // Size of the last discovery request answered, told later in the "connected" line.
  std::size_t discovery_bytes = 0;
  // This and `closed_in_call` are kept here and not in the connection, so that a bot that connects
  // again is not cut off a second time by the same setting.
  bool dropped_once = false;
  bool closed_in_call = false;
  // The mode of the call once Select Protocol named it: the bot's sound is opened under it.
  std::optional<crypto::VoiceMode> call_mode;
  voice_meter::VoiceMeter meter;  // under `mutex` (its sound is read from other threads)
  std::vector<voice_meter::VoiceMeter::Clock::time_point> audio_times;  // under `mutex`
  // Each member's plain packets (made at start), whether they have begun, and the counter of
  // the packets the fake seals.
  std::vector<std::vector<std::vector<std::uint8_t>>> member_packets;
  bool members_started = false;
  std::uint32_t seal_counter = 0;

  mutable std::mutex mutex;  // guards what follows
  unsigned heartbeats = 0;
  unsigned connections = 0;
  std::vector<std::string> lines;

  // The observer is called after the lock is released, so it may itself read what `mutex` guards.
  void tell(std::string line) {
    {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    }
    if (observe) observe(line);
  }
};

namespace {

using Socket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// A missing field or one of another type reads as empty text, which spares callers a check of
// their own.
std::string text_of(const json::Node* node) {
  return node && node->is_string() ? node->text.str() : std::string();
}

constexpr auto kMemberFrame = std::chrono::milliseconds(20);

// Packet `next` of member `member`, sealed and sent to the bot's discovered address, and the
// next one a frame later on the same steady grid; the member's line once all have gone.
void send_member_packet(FakeVoiceServer::State& state, std::size_t member, std::size_t next,
                        std::shared_ptr<asio::steady_timer> clock) {
  const auto& packets = state.member_packets[member];
  // Three packets go out as `next` 0, 1 and 2; the call with 3, a frame after the last one, tells
  // the line and leaves the clock unarmed.
  if (next >= packets.size()) {
    json::Writer w;
    w.begin_object().key("voice").begin_object().key("member").begin_object();
    w.key("packets")
        .uinteger(packets.size())
        .key("ssrc")
        .uinteger(state.scenario.members[member].ssrc);
    w.end_object().end_object().end_object();
    return state.tell(w.take());
  }
  beast::error_code error;
  const auto address =
      state.replied ? asio::ip::make_address(state.replied->address, error) : asio::ip::address();
  // Without a mode or a discovered address the packet is skipped, not held back: the clock below
  // moves on all the same.
  if (state.call_mode && state.replied && !error) {
    const auto key_bytes = fake_voice_key();
    crypto::VoiceKey key{};
    std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
    // One counter serves all the members because they share one key; with a counter each, two
    // members would seal different packets under the same number.
    auto sealed = crypto::seal_rtp(*state.call_mode, key, packets[next], state.seal_counter++);
    if (sealed) {
      // async_send_to does not copy the bytes, so the handler shares ownership of them until the
      // send is done.
      const auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(*sealed));
      state.udp_socket.async_send_to(asio::buffer(*bytes),
                                     udp::endpoint(address, state.replied->port),
                                     [bytes](beast::error_code, std::size_t) {});
    }
  }
  // Counts from the last due time and not from now, so delays do not add up: after a packet due at
  // 1000 ms but handled at 1003, the next is due at 1020, not 1023.
  clock->expires_at(clock->expiry() + kMemberFrame);
  // The handler holds its own timer, which nothing else keeps alive between packets.
  clock->async_wait([&state, member, next, clock](beast::error_code e) {
    if (!e) send_member_packet(state, member, next + 1, clock);
  });
}

// One client connection of the voice gateway.
class FakeVoiceConnection : public std::enable_shared_from_this<FakeVoiceConnection> {
 public:
  FakeVoiceConnection(tcp::socket socket, FakeVoiceServer::State& state)
      : state_(state), ws_(std::move(socket), state.tls), timer_(state.context) {}

  // Goes from the TLS handshake to the WebSocket upgrade, then to Hello and the read loop. Each
  // handler holds `self`, so a failure that starts nothing further lets the connection go.
  void start() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    // Bounds the TLS handshake to ten seconds; the limit is lifted once it is done, or it would
    // also cut a quiet call.
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
    ws_.next_layer().async_handshake(ssl::stream_base::server,
                                     [self = shared_from_this()](beast::error_code error) {
                                       if (error) return;
                                       beast::get_lowest_layer(self->ws_).expires_never();
                                       self->ws_.read_message_max(64 * 1024);
                                       self->ws_.async_accept([self](beast::error_code e) {
                                         if (e) return;
                                         self->hello();
                                         self->read();
                                       });
                                     });
  }

 private:
  void hello() {
    json::Writer w;
    w.begin_object().key("op").integer(8).key("d").begin_object();
    w.key("heartbeat_interval").uinteger(state_.scenario.heartbeat_interval_ms);
    w.end_object().end_object();
    send(w.take());
  }

  // One read is pending at a time. An error ends the loop without a word, and so does a close
  // begun by handle(), which sets `closing_`.
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return;
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.clear();
      self->handle(text);
      if (!self->closing_) self->read();
    });
  }

  // Both "op" and "d" are required, and a message without them closes the connection as a protocol
  // error. An op not listed is ignored and reading goes on.
  void handle(const std::string& text) {
    auto parsed = json::parse_node(text);
    if (!parsed || !parsed->is_object()) return close_with(kCloseBadProtocol);
    const json::Node* op = parsed->find("op");
    const json::Node* d = parsed->find("d");
    if (!op || !op->is_integer() || !d) return close_with(kCloseBadProtocol);
    switch (op->int_value) {
      case 0: return identify(*d);
      case 1: return select_protocol(*d);
      case 3: return heartbeat(*d);
      case 7: return resume(*d);
      case 5: return speaking();
      default: return;
    }
  }

  // Lets a line report whether a secret matched without containing it.
  std::string ok_or_wrong(const json::Node& d, std::string_view key, const std::string& want) {
    return text_of(d.find(key)) == want ? "ok" : "wrong";
  }

  // The line is told before the scenario decides, so refused attempts show in it too. A mismatch
  // is only reported here, while resume() refuses it.
  void identify(const json::Node& d) {
    json::Writer w;
    w.begin_object().key("voice").begin_object().key("identify").begin_object();
    w.key("server_id").string(text_of(d.find("server_id")));
    w.key("session_id").string(ok_or_wrong(d, "session_id", state_.session_id));
    w.key("token").string(ok_or_wrong(d, "token", state_.token));
    w.key("user_id").string(text_of(d.find("user_id")));
    w.end_object().end_object().end_object();
    state_.tell(w.take());
    const FakeVoiceScenario& s = state_.scenario;
    if (s.close_every_attempt) return close_with(kCloseEachAttempt);
    // With a delay set, the code is left for in_call(), and the handshake goes on as usual.
    if (s.close_code && !s.close_after) return close_with(*s.close_code);
    if (s.withhold_ready) return;
    json::Writer r;
    // Numbered messages count from 1 on each connection, as `seq_` starts at 0 and is raised
    // before use.
    r.begin_object().key("op").integer(2).key("seq").integer(++seq_).key("d").begin_object();
    r.key("ssrc")
        .uinteger(s.ssrc)
        .key("ip")
        .string("127.0.0.1")
        .key("port")
        .uinteger(state_.udp_port);
    r.key("modes").array(s.modes, &json::Writer::string);
    // Discord's documentation tells clients to ignore this field of Ready; the interval in force
    // is the one Hello gave.
    r.key("heartbeat_interval").integer(1);
    r.end_object().end_object();
    send(r.take());
  }

  // Only tells the meter that the bot announced speech. The lock is needed because other threads
  // read the meter's sound.
  void speaking() {
    std::lock_guard lock(state_.mutex);
    state_.meter.speaking();
  }

  // Accepts the call only if the bot names the address and port that discovery showed it and a
  // mode that Ready offered. A bot that skipped discovery fails the first test, since `replied` is
  // still empty.
  void select_protocol(const json::Node& d) {
    const json::Node* data = d.find("data");
    if (!data) return close_with(kCloseBadProtocol);
    const std::string address = text_of(data->find("address"));
    const json::Node* port = data->find("port");
    const std::string mode = text_of(data->find("mode"));
    // The address and port must be the ones the discovery reply gave.
    if (!state_.replied || address != state_.replied->address || !port ||
        port->type != json::NodeType::UInt || port->uint_value != state_.replied->port)
      return close_with(kCloseBadProtocol);
    const auto& modes = state_.scenario.modes;
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
      return close_with(kCloseUnknownMode);
    json::Writer line;
    line.begin_object().key("voice").begin_object().key("connected").begin_object();
    line.key("discovery").uinteger(state_.discovery_bytes).key("mode").string(mode);
    line.end_object().end_object().end_object();
    state_.tell(line.take());
    // Set before the key goes out, so that the bot's first sealed packet finds a mode; hear()
    // ignores sound while there is none.
    state_.call_mode = crypto::mode_of_name(mode);
    json::Writer w;
    w.begin_object().key("op").integer(4).key("seq").integer(++seq_).key("d").begin_object();
    // The key goes out as an array of numbers, one for each byte. hear() and send_member_packet()
    // take it from the same function, so both sides agree.
    w.key("mode").string(mode).key("secret_key").array(fake_voice_key(), &json::Writer::uinteger);
    // Version 0 means that the call goes without DAVE, the end-to-end encryption layer.
    w.key("dave_protocol_version").integer(0);
    w.end_object().end_object();
    send(w.take());
    // Comes after the Session Description is queued, so the members' op 5 messages follow it on
    // the wire.
    in_call();
  }

  // The scenario's members, once, timed from the first call's Session Description: each
  // one's op 5 on this connection, then its packets.
  void speak_members() {
    if (state_.members_started) return;
    state_.members_started = true;
    // One start time for all keeps the members' offsets exact: with `at` 0 and 500 ms, the second
    // begins 500 ms after the first however long this loop takes.
    const auto start = asio::steady_timer::clock_type::now();
    for (std::size_t m = 0; m < state_.scenario.members.size(); ++m) {
      const auto clock = std::make_shared<asio::steady_timer>(
          state_.context, start + state_.scenario.members[m].at);
      clock->async_wait([self = shared_from_this(), m, clock](beast::error_code e) {
        if (e) return;
        const FakeVoiceMember& member = self->state_.scenario.members[m];
        json::Writer w;
        w.begin_object().key("op").integer(5).key("seq").integer(++self->seq_).key("d");
        w.begin_object().key("user_id").string(std::to_string(member.user_id));
        w.key("ssrc").uinteger(member.ssrc).key("speaking").integer(1);
        w.end_object().end_object();
        self->send(w.take());
        // The same timer goes on to pace the packets, so their grid starts at the member's due
        // time. The op 5, which ties the SSRC to the user, is queued first.
        send_member_packet(self->state_, m, 0, clock);
      });
    }
  }

  // Arms at most one ending for a call, as both would use `timer_`. If the scenario has a delayed
  // close and a drop, the first call gets the close and the next one the drop.
  void in_call() {
    speak_members();
    const FakeVoiceScenario& s = state_.scenario;
    if (s.close_code && s.close_after && !state_.closed_in_call) {
      state_.closed_in_call = true;
      timer_.expires_after(*s.close_after);
      timer_.async_wait([self = shared_from_this(), code = *s.close_code](beast::error_code e) {
        if (!e) self->close_with(code);
      });
    } else if (s.drop_after && !state_.dropped_once) {
      state_.dropped_once = true;
      timer_.expires_after(*s.drop_after);
      timer_.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e) self->drop();
      });
    }
  }

  // Sends the bot's "t" back so that it can match the answer: 1234 returns
  // {"op":6,"d":{"t":1234}}. A missing "t", or one that is not an unsigned integer, returns as
  // null.
  void heartbeat(const json::Node& d) {
    {
      std::lock_guard lock(state_.mutex);
      ++state_.heartbeats;
    }
    json::Writer w;
    w.begin_object().key("op").integer(6).key("d").begin_object().key("t");
    const json::Node* t = d.find("t");
    if (t && t->type == json::NodeType::UInt)
      w.uinteger(t->uint_value);
    else
      w.null();
    w.end_object().end_object();
    send(w.take());
  }

  void resume(const json::Node& d) {
    if (text_of(d.find("session_id")) != state_.session_id ||
        text_of(d.find("token")) != state_.token)
      return close_with(4006);
    state_.tell(R"({"voice":{"resume":true}})");
    send(R"({"op":9,"d":null})");
  }

  // Beast allows one write at a time; while one is under way the text only joins the queue, and
  // that write's handler goes on with it.
  void send(std::string text) {
    outbox_.push_back(std::move(text));
    if (!writing_) write_next();
  }

  void write_next() {
    // Once closing has begun, queued text is left unsent and the close takes its turn. After
    // drop() there is no code, so no close frame follows.
    if (outbox_.empty() || closing_) {
      writing_ = false;
      if (closing_ && close_code_ && !close_sent_) start_close();
      return;
    }
    writing_ = true;
    ws_.text(true);
    // The text stays at the front of the deque until the handler pops it, since the write uses it
    // in place; adding at the back of a deque does not move it.
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->outbox_.pop_front();
                      if (error) {
                        self->writing_ = false;
                        return;
                      }
                      self->write_next();
                    });
  }

  // The first code wins and is told once. If a write is under way, its handler starts the close
  // through write_next(), so the two do not overlap.
  void close_with(std::uint16_t code) {
    if (closing_) return;
    closing_ = true;
    close_code_ = code;
    state_.tell(R"({"voice":{"close":{"code":)" + std::to_string(code) + "}}}");
    if (!writing_) start_close();
  }

  void start_close() {
    close_sent_ = true;
    ws_.async_close(websocket::close_reason(*close_code_),
                    [self = shared_from_this()](beast::error_code) {});
  }

  // Cuts the connection with no close frame, as a network failure would. Setting `closing_` first
  // stops further reads and writes.
  void drop() {
    closing_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  // A reference is enough because the server's destructor joins the handlers' thread before it
  // gives up the State.
  FakeVoiceServer::State& state_;
  Socket ws_;
  beast::flat_buffer buffer_;
  // Waits for the scenario's delayed close or drop.
  asio::steady_timer timer_;
  std::deque<std::string> outbox_;
  bool writing_ = false;
  bool closing_ = false;
  bool close_sent_ = false;
  std::optional<std::uint16_t> close_code_;
  std::int64_t seq_ = 0;
};

// Keeps one accept pending by starting the next from the handler; an error, such as the acceptor
// being closed, ends the chain. Connections are counted before the TLS handshake, so one that
// fails there counts too.
void accept_next(FakeVoiceServer::State& state) {
  state.acceptor.async_accept([&state](beast::error_code error, tcp::socket socket) {
    if (error) return;
    {
      std::lock_guard lock(state.mutex);
      ++state.connections;
    }
    std::make_shared<FakeVoiceConnection>(std::move(socket), state)->start();
    accept_next(state);
  });
}

// The bot's sound, from the address the discovery reply named: opened under the call's mode
// and key, decoded and measured; each burst is told as a line when its silence frames end it.
void hear(FakeVoiceServer::State& state, std::span<const std::uint8_t> datagram) {
  if (!state.call_mode || !state.replied ||
      state.datagram_from.address().to_string() != state.replied->address ||
      state.datagram_from.port() != state.replied->port)
    return;
  const auto key_bytes = fake_voice_key();
  crypto::VoiceKey key{};
  std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
  const auto opened = crypto::open_rtp(*state.call_mode, key, datagram);
  // A datagram that does not open under the call's mode and key is ignored, and no line is told.
  if (!opened) return;
  const auto payload = std::span(opened->packet).subspan(opened->clear_header_size);
  static constexpr std::array<std::uint8_t, 3> kSilence{0xF8, 0xFF, 0xFE};
  const auto at = voice_meter::VoiceMeter::Clock::now();
  std::optional<voice_meter::BurstReport> burst;
  {
    std::lock_guard lock(state.mutex);
    // Silence frames still go to the meter, which needs them to end a burst, but they are not
    // counted as times when sound arrived.
    if (!std::equal(payload.begin(), payload.end(), kSilence.begin(), kSilence.end()))
      state.audio_times.push_back(at);
    burst = state.meter.packet(at, payload);
  }
  // Must stay outside the block above: tell() locks the same mutex, which is not recursive, and
  // would deadlock under it.
  if (burst) state.tell(json::dump(voice_meter::burst_report_json(*burst)));
}

// IP discovery: a request of the scenario's SSRC is answered with where it came from.
void receive_next(FakeVoiceServer::State& state) {
  // There is one buffer and one sender address, so the next receive starts only at the end of the
  // handler, when both have been used.
  state.udp_socket.async_receive_from(
      asio::buffer(state.datagram), state.datagram_from,
      [&state](beast::error_code error, std::size_t n) {
        // Only a cancelled receive, as when the socket is closed, ends the loop; after other
        // errors it skips the datagram and receives again.
        if (error == asio::error::operation_aborted) return;
        std::uint32_t ssrc = 0;
        if (!error &&
            connection::read_discovery_request(std::span(state.datagram).first(n), ssrc) &&
            ssrc == state.scenario.ssrc) {
          connection::DiscoveredAddress seen{state.datagram_from.address().to_string(),
                                             state.datagram_from.port()};
          state.discovery_bytes = n;
          const auto reply = std::make_shared<connection::DiscoveryPacket>(
              connection::discovery_reply(ssrc, seen.address, seen.port));
          // Moved only after the reply is built from it. From here on it is what Select Protocol
          // must repeat, and the one address that sound is taken from.
          state.replied = std::move(seen);
          state.udp_socket.async_send_to(asio::buffer(*reply), state.datagram_from,
                                         [reply](beast::error_code, std::size_t) {});
        } else if (!error) {
          // What is not a discovery request for the scenario's SSRC is tried as a sound packet.
          hear(state, std::span(state.datagram).first(n));
        }
        receive_next(state);
      });
}

}  // namespace

// Does everything that can fail before the thread starts, so an error return has nothing to stop.
// Certificates and member packets come first, then the sockets, then the first accept and receive.
varnell_core::Result<std::unique_ptr<FakeVoiceServer>> FakeVoiceServer::start(
    FakeVoiceScenario scenario, std::string session_id, std::string token, Observer observe) {
  auto certificates = fake_discord::make_fake_certificates();
  if (!certificates) return fail(std::move(certificates).error());
  ssl::context tls(ssl::context::tls_server);
  beast::error_code error;
  tls.use_certificate_chain(asio::buffer(certificates->certificate_pem), error);
  if (!error) tls.use_private_key(asio::buffer(certificates->key_pem), ssl::context::pem, error);
  if (error) return fail("fake voice: " + error.message());
  std::vector<std::vector<std::vector<std::uint8_t>>> members;
  for (const auto& member : scenario.members) {
    // Made here so that a member whose packets cannot be made fails the start and not a call
    // already under way.
    auto packets = member_packets(member);
    if (!packets) return fail("fake voice: " + packets.error());
    members.push_back(std::move(*packets));
  }
  auto state = std::make_shared<State>(std::move(scenario), std::move(session_id), std::move(token),
                                       std::move(observe), std::move(tls));
  state->member_packets = std::move(members);
  state->ca_pem = std::move(certificates->ca_pem);
  const auto loopback = asio::ip::make_address("127.0.0.1");
  const tcp::endpoint where(loopback, 0);
  state->acceptor.open(where.protocol(), error);
  // Port 0 lets the system pick a free one, which is read back below once the socket is bound.
  // Each step runs only if the ones before it succeeded, so `error` keeps the first failure.
  if (!error) state->acceptor.bind(where, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (!error) state->udp_socket.open(udp::v4(), error);
  if (!error) state->udp_socket.bind(udp::endpoint(loopback, 0), error);
  if (error) return fail("fake voice: " + error.message());
  state->port = state->acceptor.local_endpoint().port();
  state->udp_port = state->udp_socket.local_endpoint().port();
  // These handlers are started before the thread exists, so nothing runs beside the setup, and
  // clients can connect as soon as start() returns.
  accept_next(*state);
  receive_next(*state);
  // The raw pointer stays valid because the server owns the State and joins this thread in its
  // destructor.
  state->thread = std::thread([raw = state.get()] { raw->context.run(); });
  pthread_setname_np(state->thread.native_handle(), "fake-voice");
  return std::unique_ptr<FakeVoiceServer>(new FakeVoiceServer(std::move(state)));
}

FakeVoiceServer::~FakeVoiceServer() {
  asio::post(state_->context, [state = state_.get()] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->udp_socket.close(ignored);
  });
  state_->work.reset();
  // Makes run() return without waiting for pending handlers, such as a member's timer or an open
  // connection's read. The join after it is what makes it possible to free the State.
  state_->context.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

// HOST:PORT without a scheme, the form that the fake gateway's "voiceEndpoint" setting takes.
std::string FakeVoiceServer::endpoint() const {
  return "127.0.0.1:" + std::to_string(state_->port);
}

// Needs no lock, like ca_pem() and endpoint(): these values are set before the thread starts and
// do not change after.
std::uint16_t FakeVoiceServer::udp_port() const { return state_->udp_port; }

const std::string& FakeVoiceServer::ca_pem() const { return state_->ca_pem; }

unsigned FakeVoiceServer::heartbeats() const {
  std::lock_guard lock(state_->mutex);
  return state_->heartbeats;
}

unsigned FakeVoiceServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

// Returns a copy made under the lock, so the caller can go through it while the fake adds more
// lines.
std::vector<std::string> FakeVoiceServer::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

// The bot's sound as the meter has decoded it so far. The lock covers the copy, as hear() feeds
// the meter on the fake's thread.
std::vector<std::int16_t> FakeVoiceServer::heard() const {
  std::lock_guard lock(state_->mutex);
  return state_->meter.decoded();
}

std::vector<std::chrono::steady_clock::time_point> FakeVoiceServer::audio_times() const {
  std::lock_guard lock(state_->mutex);
  return state_->audio_times;
}

}  // namespace varnell_discord::testing::fake_voice

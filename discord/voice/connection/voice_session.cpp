/*
 * Keeps one voice connection alive over a TLS WebSocket for control and a UDP socket for sound. An
 * attempt connects, shakes hands and reads; Hello is answered with Identify or Resume, Ready opens
 * the UDP socket and discovers the external address, and the Session Description establishes the
 * session. A failure leads to another attempt after a wait, or to the end once the retries are
 * spent or the cause is final. The connection's state is touched on one strand, where public calls
 * are posted; the counts have a mutex instead. A generation number makes the handlers of past
 * attempts return without effect.
 */
#include "discord/voice/connection/voice_session.h"

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <optional>

#include "async/runtime.h"
#include "discord/rest/endpoints.h"

namespace varnell_discord::voice::connection {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using varnell_core::fail;
using Clock = std::chrono::steady_clock;

namespace {

using Socket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
constexpr std::size_t kDatagramRoom = 2048;

bool loopback_address(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_v4().to_bytes()[0] == 127;
  return address.is_v6() && address.to_v6().is_loopback();
}

// Each step runs only if the one before succeeded, and a failure gives null, which begin turns
// into a final end. The extra authority is added to the system's store and does not replace it.
std::shared_ptr<ssl::context> make_client_tls(const std::string& extra_ca) {
  auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
  beast::error_code error;
  tls->set_verify_mode(ssl::verify_peer, error);
  if (!error) tls->set_default_verify_paths(error);
  if (!error && !extra_ca.empty())
    tls->add_certificate_authority(asio::buffer(extra_ca.data(), extra_ca.size()), error);
  if (error) return nullptr;
  // Every connection gets a TLS session of its own: nothing is resumed.
  SSL_CTX_set_session_cache_mode(tls->native_handle(), SSL_SESS_CACHE_OFF);
  return tls;
}

// The trust settings, built once for the CA they trust: reading the system's store of
// authorities costs tens of milliseconds, more than the rest of the handshake. Only the
// settings are kept, never a connection or a TLS session.
std::shared_ptr<ssl::context> client_tls(const std::string& extra_ca) {
  static std::mutex mutex;
  static std::shared_ptr<ssl::context> kept;
  static std::string kept_for;
  // Sessions share these statics and may start on different threads; one that comes while the
  // settings are being built waits for them.
  std::lock_guard lock(mutex);
  // A failed build leaves kept null, so the next call tries again even for the same authority.
  // Replacing kept does not disturb running sessions, which hold their own reference.
  if (!kept || kept_for != extra_ca) {
    kept = make_client_tls(extra_ca);
    kept_for = extra_ca;
  }
  return kept;
}

}  // namespace

// The connection itself, apart from the handle that callers own. Pending handlers hold a shared
// pointer to it, so it outlives the handle until the last of them has run. The timers, resolver
// and sockets are built on the strand, so their handlers run there one at a time.
struct VoiceSession::Impl : std::enable_shared_from_this<VoiceSession::Impl> {
  Impl(asio::io_context& context, VoiceSessionTarget target, VoiceSessionOptions options,
       VoiceSessionEvents events)
      : strand(asio::make_strand(context)),
        target(std::move(target)),
        options(std::move(options)),
        events(std::move(events)),
        resolver(strand),
        attempt_timer(strand),
        heartbeat_timer(strand),
        retry_timer(strand),
        udp_socket(strand) {}

  asio::strand<asio::io_context::executor_type> strand;
  const VoiceSessionTarget target;
  const VoiceSessionOptions options;
  VoiceSessionEvents events;
  VoiceReceiveEvents receive;
  std::shared_ptr<ssl::context> tls;
  std::optional<rest::HttpsUrl> url;

  // One attempt's WebSocket with its buffer and queue: every handler holds its link, so an
  // older attempt's operations end on their own stream after a new one has begun.
  struct Link {
    Link(asio::strand<asio::io_context::executor_type>& strand, ssl::context& tls)
        : ws(strand, tls) {}
    Socket ws;
    beast::flat_buffer buffer;
    // A message stays at the front while it is being written; a deque keeps its elements in place
    // when others are pushed behind it.
    std::deque<std::string> outbox;
    // Set while a write is out, because a WebSocket stream takes one write at a time.
    bool writing = false;
  };

  // Everything below on the strand.
  std::shared_ptr<Link> link;
  tcp::resolver resolver;
  asio::steady_timer attempt_timer;
  asio::steady_timer heartbeat_timer;
  asio::steady_timer retry_timer;
  // Belongs to the session rather than to an attempt: a dropped WebSocket leaves it open, so sound
  // can go on while a resume is tried.
  udp::socket udp_socket;
  // Shared by discovery and voice, which is possible because receiving voice starts only after
  // discovery has finished.
  std::array<std::uint8_t, kDatagramRoom> datagram{};

  unsigned generation = 0;  // of the attempt; handlers of an older one do nothing
  unsigned retry = 0;       // retries since the last success
  bool stood = false;       // a Session Description came once: drops resume from then on
  bool ended = false;
  bool resuming = false;  // the present attempt resumes
  // False from a heartbeat until its answer. It starts true so that the first heartbeat is not
  // taken for a missed one.
  bool acked = true;
  std::uint64_t heartbeat_nonce = 0;
  // The highest sequence number seen, kept across attempts because a resume has to report it.
  std::optional<std::uint64_t> last_seq;
  std::chrono::milliseconds heartbeat_interval{0};
  VoiceReady ready;
  crypto::VoiceMode mode = crypto::VoiceMode::Aes256Gcm;
  DiscoveredAddress external;

  // Guards only the counts, which callers read from their own threads.
  mutable std::mutex counts_mutex;
  VoiceSessionCounts counts;

  void begin() {
    tls = client_tls(options.extra_ca);
    url = rest::parse_https_url("wss://" + target.endpoint + "/?v=8", "wss");
    if (!tls || !url) return end_for_good(std::string(kBadEndpoint));
    attempt();
  }

  // --- one attempt ---------------------------------------------------------------------

  void attempt() {
    if (ended) return;
    // From here on the handlers of earlier attempts see a different number and return.
    const unsigned gen = ++generation;
    {
      std::lock_guard lock(counts_mutex);
      ++counts.attempts;
    }
    // Before the first Session Description there is nothing to resume, so a retry identifies
    // afresh.
    resuming = stood;
    acked = true;
    heartbeat_timer.cancel();
    drop_socket();
    link = std::make_shared<Link>(strand, *tls);
    // The stream itself fails a longer message while reading, so the buffer cannot grow past the
    // limit that the reader enforces.
    link->ws.read_message_max(kMaxVoiceMessageBytes);
    // Covers the lookup, the handshakes and the exchange up to the Session Description or Resumed,
    // which both cancel it.
    attempt_timer.expires_after(options.policy.attempt_timeout);
    attempt_timer.async_wait([self = shared_from_this(), gen](beast::error_code error) {
      // Cancelling gives an error, but a wait that had already expired may still report success;
      // the generation stops that one if the attempt is over.
      if (!error && gen == self->generation) self->failed(std::string(kAttemptTimedOut));
    });
    if (url->ip_literal) {
      beast::error_code error;
      const auto address = asio::ip::make_address(url->host, error);
      if (error) return end_for_good(std::string(kBadEndpoint));
      return connect(gen, tcp::endpoint(address, url->port));
    }
    // A name could resolve to an address elsewhere, so under loopback_only it is refused before
    // any lookup.
    if (options.loopback_only) return end_for_good(std::string(kBadEndpoint));
    resolver.async_resolve(url->host, std::to_string(url->port),
                           [self = shared_from_this(), gen](beast::error_code error,
                                                            tcp::resolver::results_type found) {
                             if (gen != self->generation) return;
                             if (error || found.empty())
                               return self->failed(std::string(kConnectionLost));
                             // Only the first address found is tried; a later attempt looks the
                             // name up again.
                             self->connect(gen, *found.begin());
                           });
  }

  void connect(unsigned gen, const tcp::endpoint& endpoint) {
    if (options.loopback_only && !loopback_address(endpoint.address()))
      return end_for_good(std::string(kBadEndpoint));
    // The handler holds the link as well as the session, since a newer attempt may replace the
    // member while this operation is still finishing on the old stream.
    beast::get_lowest_layer(link->ws).async_connect(
        endpoint, [self = shared_from_this(), gen, keep = link](beast::error_code error) {
          if (gen != self->generation) return;
          if (error) return self->failed(std::string(kConnectionLost));
          // Small messages one after the other: without this each waits for the peer's
          // delayed acknowledgement (tens of milliseconds a step of the handshake).
          beast::error_code ignored;
          beast::get_lowest_layer(keep->ws).socket().set_option(tcp::no_delay(true), ignored);
          self->tls_handshake(gen);
        });
  }

  void tls_handshake(unsigned gen) {
    SSL* handle = link->ws.next_layer().native_handle();
    // The parameters belong to the TLS handle and are not freed here. They have to be set before
    // the handshake, which checks the certificate against them.
    X509_VERIFY_PARAM* param = SSL_get0_param(handle);
    // The certificate must name the endpoint the voice server update gave.
    const bool named = url->ip_literal
                           ? X509_VERIFY_PARAM_set1_ip_asc(param, url->host.c_str()) == 1
                           : X509_VERIFY_PARAM_set1_host(param, url->host.c_str(), 0) == 1 &&
                                 SSL_set_tlsext_host_name(handle, url->host.c_str()) == 1;
    if (!named) return end_for_good(std::string(kBadEndpoint));
    link->ws.next_layer().async_handshake(
        ssl::stream_base::client,
        [self = shared_from_this(), gen, keep = link](beast::error_code error) {
          if (gen != self->generation) return;
          if (error) return self->failed(std::string(kConnectionLost));
          self->ws_handshake(gen);
        });
  }

  void ws_handshake(unsigned gen) {
    // The attempt's timer bounds the handshake; the heartbeats watch the link after it.
    websocket::stream_base::timeout limits =
        websocket::stream_base::timeout::suggested(beast::role_type::client);
    limits.handshake_timeout = options.policy.attempt_timeout;
    link->ws.set_option(limits);
    // An IPv6 literal needs brackets to set its colons apart from the port: ::1 with port 443
    // becomes [::1]:443.
    const std::string host =
        (url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host) + ":" +
        std::to_string(url->port);
    link->ws.async_handshake(
        host, url->path, [self = shared_from_this(), gen, keep = link](beast::error_code error) {
          if (gen != self->generation) return;
          if (error) return self->failed(std::string(kConnectionLost));
          self->read(gen);
        });
  }

  // Keeps one read in flight: the next starts only after the present message has been handled.
  void read(unsigned gen) {
    link->ws.async_read(link->buffer, [self = shared_from_this(), gen, keep = link](
                                          beast::error_code error, std::size_t) {
      if (gen != self->generation) return;
      if (error == websocket::error::closed) return self->closed_by_server(keep->ws.reason().code);
      if (error) return self->failed(std::string(kConnectionLost));
      if (!keep->ws.got_text()) {
        // Binary frames are skipped. The buffer must still be emptied, because the next read
        // appends to whatever it holds.
        keep->buffer.clear();
        return self->read(gen);
      }
      const std::string text = beast::buffers_to_string(keep->buffer.data());
      keep->buffer.clear();
      self->handle(gen, text);
      // Handling may have failed the attempt or ended the session; reading on would then use a
      // link that is already given up.
      if (gen == self->generation && !self->ended) self->read(gen);
    });
  }

  // Queues the text and starts the writer if it is idle; otherwise the completion of the present
  // write picks it up, so messages leave in the order they were queued.
  void send(std::string text) {
    if (!link) return;
    link->outbox.push_back(std::move(text));
    if (!link->writing) write_next(generation, link);
  }

  void write_next(unsigned gen, const std::shared_ptr<Link>& on) {
    // When the attempt is over, messages still queued stay on the old link and are not carried to
    // the next one.
    if (on->outbox.empty() || gen != generation) {
      on->writing = false;
      return;
    }
    on->writing = true;
    on->ws.text(true);
    on->ws.async_write(
        asio::buffer(on->outbox.front()),
        [self = shared_from_this(), gen, keep = on](beast::error_code error, std::size_t) {
          keep->outbox.pop_front();
          keep->writing = false;
          if (gen != self->generation) return;
          if (error) return self->failed(std::string(kConnectionLost));
          self->write_next(gen, keep);
        });
  }

  // --- the voice gateway's messages ----------------------------------------------------

  void handle(unsigned gen, const std::string& text) {
    auto message = read_voice_message(text);
    // A message we cannot read ends this attempt, not the connection: the next one may.
    if (!message) return failed(message.error());
    // Only a higher number moves it forward: 12 followed by 9 leaves 12. It is updated before the
    // dispatch, so a reply sent by the handler already acknowledges this message.
    if (message->seq && (!last_seq || *message->seq > *last_seq)) last_seq = message->seq;
    std::visit([&](auto& body) { on(gen, body); }, message->body);
  }

  void on(unsigned gen, const VoiceHello& hello) {
    heartbeat_interval = std::chrono::milliseconds(hello.heartbeat_interval_ms);
    // The first heartbeat goes out one full interval after Hello, whatever stage the attempt has
    // reached by then.
    schedule_heartbeat(gen);
    send(resuming ? resume_message(target.identity, last_seq) : identify_message(target.identity));
  }

  void on(unsigned gen, VoiceReady& r) {
    // A resume keeps the UDP socket, mode and key of the established session, so a Ready has
    // nothing to set up.
    if (resuming) return;
    const auto chosen = choose_voice_mode(r.modes);
    // Another attempt is not made when no offered mode is spoken here, unlike the failures below,
    // which are retried.
    if (!chosen) return end_for_good(std::string(kNoCommonMode));
    mode = *chosen;
    ready = std::move(r);
    beast::error_code error;
    const auto address = asio::ip::make_address(ready.ip, error);
    if (error || (options.loopback_only && !loopback_address(address)))
      return failed(std::string(kBadEndpoint));
    // An earlier attempt that failed before its Session Description may have left the socket open.
    // Closing it also ends any receive still waiting on it.
    if (udp_socket.is_open()) udp_socket.close(error);
    udp_socket.open(address.is_v4() ? udp::v4() : udp::v6(), error);
    // A connected socket: the system drops datagrams from any other address or port.
    if (!error) udp_socket.connect(udp::endpoint(address, ready.port), error);
    if (error) return failed(std::string(kConnectionLost));
    // Shared with the handler so that the bytes last until the send has completed.
    const auto request = std::make_shared<DiscoveryPacket>(discovery_request(ready.ssrc));
    udp_socket.async_send(asio::buffer(*request), [self = shared_from_this(), gen, request](
                                                      beast::error_code e, std::size_t) {
      if (gen != self->generation) return;
      if (e) return self->failed(std::string(kConnectionLost));
      self->receive_discovery(gen);
    });
  }

  void receive_discovery(unsigned gen) {
    udp_socket.async_receive(asio::buffer(datagram), [self = shared_from_this(), gen](
                                                         beast::error_code error, std::size_t n) {
      if (gen != self->generation) return;
      if (error) return self->failed(std::string(kConnectionLost));
      // The reply is checked against the SSRC that Ready gave, so a datagram for another one is
      // passed over.
      auto reply = read_discovery_reply(std::span(self->datagram).first(n), self->ready.ssrc);
      // Anything else is ignored; the attempt's timer bounds the wait.
      if (!reply) return self->receive_discovery(gen);
      self->external = std::move(*reply);
      // Tells the server where to send sound: the address and port as seen from outside, not the
      // local ones.
      self->send(select_protocol_message(self->external.address, self->external.port,
                                         crypto::mode_name(self->mode)));
    });
  }

  void on(unsigned, const VoiceSessionDescription& session) {
    // The key is handed on together with the selected mode, so a server that names a different
    // mode ends the session.
    if (session.mode != crypto::mode_name(mode)) return end_for_good(std::string(kSessionMismatch));
    attempt_timer.cancel();
    // A connection that succeeded gets its full number of retries back, and the waits start again
    // from the shortest.
    retry = 0;
    // Past this point is done once per session: the callback runs a single time and a single
    // receive loop is started.
    if (stood) return;
    stood = true;
    // Let go of the callback once it has run: it may hold what owns this session.
    auto established = std::move(events.established);
    events.established = nullptr;
    if (established) established(VoiceEstablished{mode, session.secret_key, ready.ssrc, external});
    receive_voice();
  }

  // The voice server's audio, from the Session Description on, for as long as the socket
  // stays open (a resume keeps it; a close ends the wait).
  void receive_voice() {
    // There is no generation check, because the loop has to run on through a resume; an error or
    // the end of the session stops it.
    udp_socket.async_receive(asio::buffer(datagram),
                             [self = shared_from_this()](beast::error_code error, std::size_t n) {
                               if (error || self->ended) return;
                               // Datagrams that come before a receiver is set are dropped. The
                               // span points into the shared buffer, which the next receive
                               // overwrites, so it is good only during the call.
                               if (self->receive.datagram)
                                 self->receive.datagram(std::span(self->datagram).first(n));
                               self->receive_voice();
                             });
  }

  void on(unsigned, const VoiceSpeaking& speaking) {
    if (stood && receive.speaking) receive.speaking(speaking);
  }

  void on(unsigned, const VoiceHeartbeatAck&) { acked = true; }

  void on(unsigned, const VoiceResumed&) {
    // Without this the attempt's timer would later fail a connection that has resumed.
    attempt_timer.cancel();
    retry = 0;
    std::lock_guard lock(counts_mutex);
    ++counts.resumes;
  }

  void on(unsigned, const VoiceOtherMessage&) {}

  void schedule_heartbeat(unsigned gen) {
    // Setting a new expiry cancels a wait already pending, so only one chain of heartbeats runs.
    heartbeat_timer.expires_after(heartbeat_interval);
    heartbeat_timer.async_wait([self = shared_from_this(), gen](beast::error_code error) {
      if (error || gen != self->generation || self->ended) return;
      // Each heartbeat has one interval to be answered. At 41250 ms the first is sent after 41.25
      // s, and if no acknowledgement has come by 82.5 s the attempt fails.
      if (!self->acked) return self->failed(std::string(kHeartbeatUnanswered));
      self->acked = false;
      self->send(heartbeat_message(++self->heartbeat_nonce, self->last_seq));
      {
        std::lock_guard lock(self->counts_mutex);
        ++self->counts.heartbeats;
      }
      self->schedule_heartbeat(gen);
    });
  }

  // --- ends ----------------------------------------------------------------------------

  void closed_by_server(std::uint16_t code) {
    // The listed codes end the session; any other close is treated like a lost connection and
    // retried.
    if (is_final_voice_close(code))
      return end_for_good("voice server closed the connection with code " + std::to_string(code));
    failed("voice server closed the connection with code " + std::to_string(code));
  }

  // The attempt failed or the standing connection dropped: try again after the policy's wait.
  void failed(std::string cause) {
    if (ended) return;
    // Closing the socket makes the pending operations finish with errors. Without the new number
    // each of them would call failed again and use up another retry.
    ++generation;  // the failed attempt's handlers stop here
    heartbeat_timer.cancel();
    attempt_timer.cancel();
    drop_socket();
    const double unit = options.random ? options.random() : 0.5;
    // The count is raised first, so the first failure asks for retry 1. With the default of 5, the
    // sixth failure in a row gets no wait and ends the session.
    const auto wait = retry_delay(options.policy, ++retry, unit);
    if (!wait) return end_for_good(std::string(kRetriesSpent) + " (" + cause + ")");
    retry_timer.expires_after(*wait);
    retry_timer.async_wait([self = shared_from_this()](beast::error_code error) {
      if (!error) self->attempt();
    });
  }

  // Ends the session and reports the cause once: through established if no Session Description
  // ever came, through ended if one did.
  void end_for_good(std::string cause) {
    if (ended) return;
    ended = true;
    ++generation;
    cancel_all();
    // The callbacks are moved out and the members cleared before either is run, so the session no
    // longer holds what they own, and they are released on return.
    auto established = std::move(events.established);
    auto on_ended = std::move(events.ended);
    events = {};
    receive = {};
    if (!stood) {
      if (established) established(fail(std::move(cause)));
    } else if (on_ended) {
      on_ended(std::move(cause));
    }
  }

  // The caller's own close: the callbacks are dropped first, so neither established nor ended
  // reports it.
  void close() {
    if (ended) return;
    ended = true;
    ++generation;
    events = {};
    receive = {};
    stop_waiting();
    // A close frame is tried only on an open WebSocket with no write under way. Otherwise the
    // socket is closed at once, without one.
    if (link && link->ws.is_open() && !link->writing) {
      // The close frame is the last thing sent; the socket goes when it is out or refused.
      link->ws.async_close(websocket::close_code::normal, [keep = link](beast::error_code) {
        beast::error_code ignored;
        beast::get_lowest_layer(keep->ws).socket().close(ignored);
      });
      return;
    }
    drop_socket();
  }

  // The timers, the lookup and the UDP socket: nothing of this session waits any more.
  void stop_waiting() {
    heartbeat_timer.cancel();
    attempt_timer.cancel();
    retry_timer.cancel();
    resolver.cancel();
    beast::error_code ignored;
    // The close also ends the loop that receives voice, which returns on the error.
    udp_socket.close(ignored);
  }

  void cancel_all() {
    stop_waiting();
    drop_socket();
  }

  // Closes the TCP socket without a close frame. The link stays in place, so its pending handlers
  // finish on their own stream until the next attempt replaces it.
  void drop_socket() {
    if (!link) return;
    beast::error_code ignored;
    beast::get_lowest_layer(link->ws).socket().close(ignored);
  }
};

std::shared_ptr<VoiceSession> VoiceSession::start(varnell_core::async::Runtime& runtime,
                                                  VoiceSessionTarget target,
                                                  VoiceSessionOptions options,
                                                  VoiceSessionEvents events) {
  auto impl = std::make_shared<Impl>(runtime.context(), std::move(target), std::move(options),
                                     std::move(events));
  // Posted rather than called, so no callback runs inside start. By now the shared pointer exists,
  // which shared_from_this in begin's path depends on.
  asio::post(impl->strand, [impl] { impl->begin(); });
  return std::shared_ptr<VoiceSession>(new VoiceSession(impl));
}

// Only posts the close; the posted handler keeps the implementation alive until it has run.
VoiceSession::~VoiceSession() { close(); }

// May be called more than once: a session that has already ended ignores it.
void VoiceSession::close() {
  asio::post(impl_->strand, [impl = impl_] { impl->close(); });
}

void VoiceSession::send_speaking(std::uint32_t ssrc) {
  asio::post(impl_->strand, [impl = impl_, ssrc] {
    if (impl->stood && !impl->ended && !impl->resuming) impl->send(speaking_message(ssrc));
  });
}

void VoiceSession::send_audio(std::vector<std::uint8_t> packet) {
  // Held by the post and then by the send's handler, so the bytes outlive this call.
  auto held = std::make_shared<std::vector<std::uint8_t>>(std::move(packet));
  asio::post(impl_->strand, [impl = impl_, held] {
    // Depends on the UDP socket and not on the WebSocket, so sound still goes out while a dropped
    // connection is being resumed. Packets sent before the session stands are dropped, not queued.
    if (!impl->stood || impl->ended || !impl->udp_socket.is_open()) return;
    // A datagram lost to a full buffer is a frame of sound, not a failure of the connection.
    impl->udp_socket.async_send(asio::buffer(*held), [held](beast::error_code, std::size_t) {});
  });
}

void VoiceSession::set_receive(VoiceReceiveEvents events) {
  asio::post(impl_->strand, [impl = impl_, events = std::move(events)]() mutable {
    // After the end the callbacks are not stored, since nothing would call them or let go of what
    // they hold.
    if (!impl->ended) impl->receive = std::move(events);
  });
}

// Reads under the mutex instead of posting to the strand, so the caller gets the answer at once on
// its own thread.
VoiceSessionCounts VoiceSession::counts() const {
  std::lock_guard lock(impl_->counts_mutex);
  return impl_->counts;
}

}  // namespace varnell_discord::voice::connection

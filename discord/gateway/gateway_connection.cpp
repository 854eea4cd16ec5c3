/*
 * Runs the gateway session over TLS and WebSocket as coroutines on a single strand, which is why
 * the connection state needs no lock. run() loops over connect_once(), which dials, sets up the
 * certificate check and hands over to serve(); serve() waits for Hello, identifies or resumes,
 * starts the heartbeat and write loops and then reads until the connection ends. Each attempt
 * comes back as a SessionEnd, from which run() decides what to report and whether to stop, wait or
 * reconnect. Other threads reach this state through the command queue and handlers posted to the
 * strand.
 */
#include "discord/gateway/gateway_connection.h"

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <optional>
#include <random>

#include "discord/rest/endpoints.h"
#include "discord/rest/rest_get.h"
#include "log/log.h"

namespace varnell_discord::gateway {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
namespace async = varnell_core::async;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using varnell_core::fail;

namespace {

constexpr std::string_view kLogTarget = "varnell_discord";
constexpr std::uint16_t kDropped = 1006;
constexpr auto kRateWindow = std::chrono::seconds(60);

using Strand = asio::strand<asio::io_context::executor_type>;
using Socket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
template <class T>
using Awaitable = asio::awaitable<T>;

// How one connection ended, and what the shard does next.
enum class Ending : std::uint8_t {
  OurClose,      // the close we were asked for: the stream ends
  Fatal,         // 4004, 4010-4014: the stream ends with the text
  Resume,        // op 7, op 9 true, a missing acknowledgement: resume at once
  Reidentify,    // op 9 false: identify anew after 1-5 s
  Lost,          // any other close or a drop: back off, then resume
  ConnectFailed  // no connection was made: back off, then try again
};

struct SessionEnd {
  Ending ending = Ending::Lost;
  std::uint16_t code = kDropped;
  std::string text;
  bool established = false;  // READY or a resumed dispatch came: the back-off starts afresh
};

bool loopback_address(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_v4().to_bytes()[0] == 127;
  return address.is_v6() && address.to_v6().is_loopback();
}

std::string connection_lost(std::uint16_t code) {
  return "gateway connection lost (code " + std::to_string(code) + ")";
}

// Sorts a close code sent by the other side. 4004 and 4010 to 4014 are final, so 4014 gives
// "gateway closed with code 4014". Everything else, a plain 1000 included, is Lost, with the code
// kept because run() still tells 4007 and 4009 apart by it.
SessionEnd end_of_close(std::uint16_t code) {
  if (code == 4004) return {Ending::Fatal, code, std::string(kAuthenticationFailed)};
  if (code >= 4010 && code <= 4014)
    return {Ending::Fatal, code, "gateway closed with code " + std::to_string(code)};
  return {Ending::Lost, code, connection_lost(code)};
}

// The engine belongs to the calling thread and is seeded once per thread, so no lock is needed
// whichever runtime thread the strand is on.
double uniform(double low, double high) {
  thread_local std::minstd_rand engine{std::random_device{}()};
  return std::uniform_real_distribution<double>(low, high)(engine);
}

// One WebSocket connection from the connect to its end. Touched on the shard's strand only.
struct Session {
  Session(const Strand& strand, ssl::context& tls)
      : socket(strand, tls), wake(strand), beat(strand) {}
  Socket socket;
  asio::steady_timer wake;  // the writer's: waits until cancelled or the rate window opens
  // Used twice in turn: first as the limit on waiting for Hello, then as the heartbeat loop's
  // timer.
  asio::steady_timer beat;
  // Set by connect_once() before it cancels the timers. A loop that wakes up must look at it
  // before it touches the shard, because the loops hold the session but not the shard.
  bool ended = false;
  // A flag and not a count: several requests that arrive before the writer gets to run are
  // answered by one heartbeat.
  bool heartbeat_due = false;
  // Starts true so that the first beat is not taken for one whose predecessor went unanswered.
  bool acked = true;
  bool closing = false;              // our close frame went out
  std::optional<SessionEnd> preset;  // why we dropped it ourselves
  std::chrono::milliseconds interval{41'250};

  // Closes the TCP socket under TLS and WebSocket without any goodbye. The pending read then
  // fails, and that is how serve() learns of the end; dropping twice does no harm since the error
  // is ignored.
  void drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(socket).socket().close(ignored);
  }
};

}  // namespace

// The state that outlasts single connections. The run() coroutine holds a shared pointer to it, so
// it lives on after GatewayConnection is destroyed until the loop has ended.
struct GatewayConnection::Shard : std::enable_shared_from_this<Shard> {
  Shard(asio::io_context& io, GatewayConfig settings, async::QueueSender<GatewayItem> sink)
      : context(io),
        strand(asio::make_strand(io)),
        config(std::move(settings)),
        commands(std::make_shared<CommandQueue>()),
        events(std::move(sink)),
        backoff_timer(strand),
        resolver(strand) {}

  asio::io_context& context;
  Strand strand;
  const GatewayConfig config;
  const std::shared_ptr<CommandQueue> commands;
  std::atomic<bool> started{false};

  // The strand's alone from here on.
  async::QueueSender<GatewayItem> events;
  asio::steady_timer backoff_timer;
  tcp::resolver resolver;
  std::shared_ptr<ssl::context> tls;
  // Set from the start of a connection attempt until run() sees its end, so abandon() can also
  // break off a connect or a handshake; null in between.
  std::shared_ptr<Session> session;
  bool abandoned = false;
  // Its presence alone makes the next connection try to resume. READY sets it, and it is cleared
  // together with seq when the session cannot be resumed.
  std::optional<std::string> session_id;
  std::string resume_url;
  std::optional<std::uint64_t> seq;
  std::deque<Clock::time_point> sent_commands;  // within the last rate window

  void push(GatewayItem item) { (void)events.send(std::move(item)); }

  void wake_writer() {
    if (session && !session->ended)
      session->wake.cancel();
    else
      backoff_timer.cancel();  // a close asked for between connections ends the wait
  }

  Awaitable<void> run();
  Awaitable<SessionEnd> connect_once();
  Awaitable<SessionEnd> serve(std::shared_ptr<Session> s, bool resuming);
  Awaitable<void> write_loop(std::shared_ptr<Session> s);
  Awaitable<void> heartbeat_loop(std::shared_ptr<Session> s);
  Awaitable<bool> send_text(Session& s, const std::string& text);
  Awaitable<void> pause(std::chrono::milliseconds wait);
  void abandon();
};

namespace {

// The extra CA is added to the system's trusted ones and does not replace them. Any failing step
// gives the same error, and no context is handed out half set up.
varnell_core::Result<std::shared_ptr<ssl::context>> make_tls(const std::string& extra_ca) {
  auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
  beast::error_code error;
  tls->set_verify_mode(ssl::verify_peer, error);
  if (!error) tls->set_default_verify_paths(error);
  if (!error && !extra_ca.empty())
    tls->add_certificate_authority(asio::buffer(extra_ca.data(), extra_ca.size()), error);
  if (error) return fail(std::string("gateway connection failed"));
  return tls;
}

}  // namespace

// Returns early when the timer is cancelled, which is not reported to the caller; run() therefore
// checks for a close or an abandon again at the top of its loop.
Awaitable<void> GatewayConnection::Shard::pause(std::chrono::milliseconds wait) {
  beast::error_code ignored;
  backoff_timer.expires_after(wait);
  co_await backoff_timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

Awaitable<void> GatewayConnection::Shard::run() {
  auto self = shared_from_this();
  std::chrono::milliseconds backoff = config.timings.reconnect_first;
  for (;;) {
    // A close asked for while no connection is up has nobody to be sent to, so taking it simply
    // ends the stream, without a GatewayClosed.
    if (abandoned || commands->take_close()) break;
    SessionEnd end = co_await connect_once();
    session.reset();
    // Only a connection that got as far as a dispatch resets the back-off; one that connects but
    // fails before that keeps doubling it.
    if (end.established) backoff = config.timings.reconnect_first;
    if (end.ending != Ending::ConnectFailed) push(GatewayClosed{end.code});
    if (end.ending == Ending::OurClose) break;
    // Resume and Reidentify carry no text, so these routine reconnects show up as a GatewayClosed
    // without an error.
    if (!end.text.empty()) push(GatewayError{end.text});
    if (end.ending == Ending::Fatal) break;
    if (abandoned) break;
    switch (end.ending) {
      case Ending::Resume: break;
      case Ending::Reidentify:
        session_id.reset();
        seq.reset();
        co_await pause(std::chrono::milliseconds(static_cast<long>(uniform(1'000, 5'000))));
        break;
      default:
        // A session Discord will not resume (4007 bad sequence, 4009 timed out) starts anew.
        if (end.code == 4007 || end.code == 4009) {
          session_id.reset();
          seq.reset();
        }
        // With the default timings the waits are 1, 2, 4, 8, 16, 32 and then 60 s, since 64 is cut
        // to the maximum.
        co_await pause(backoff);
        backoff = std::min(backoff * 2, config.timings.reconnect_most);
        break;
    }
  }
  // Shut before the stream is closed, so that once the receiver sees the end, sends already fail.
  commands->shut();
  events.close();  // the end of the stream
}

// Makes one attempt from address to end. Any failure before serve() comes back as ConnectFailed,
// which run() reports as an error but not as a closed connection, since none was established.
Awaitable<SessionEnd> GatewayConnection::Shard::connect_once() {
  const bool resuming = session_id.has_value();
  const std::string& address = resuming && !resume_url.empty() ? resume_url : config.url;
  auto url = rest::parse_https_url(address, "wss");
  // A resume address that does not parse falls back to the configured one; the session is still
  // resumed there.
  if (!url && resuming) url = rest::parse_https_url(config.url, "wss");
  const SessionEnd failed{Ending::ConnectFailed, kDropped, "gateway connection failed"};
  if (!url) co_return failed;
  if (!tls) {
    auto made = make_tls(config.extra_ca);
    if (!made) co_return failed;
    tls = std::move(*made);
  }
  auto s = std::make_shared<Session>(strand, *tls);
  session = s;
  beast::error_code error;
  auto& tcp_layer = beast::get_lowest_layer(s->socket);
  tcp::endpoint endpoint;
  if (url->ip_literal) {
    endpoint = tcp::endpoint(asio::ip::make_address(url->host, error), url->port);
    if (error) co_return failed;
  } else {
    // Where only loopback is allowed, a host name is refused before the lookup, so no DNS query
    // goes out; an IP literal is checked below.
    if (rest::non_loopback_forbidden()) co_return failed;
    const auto found = co_await resolver.async_resolve(
        url->host, std::to_string(url->port), asio::redirect_error(asio::use_awaitable, error));
    if (error || found.empty()) co_return failed;
    endpoint = *found.begin();
  }
  if (rest::non_loopback_forbidden() && !loopback_address(endpoint.address())) co_return failed;
  // One deadline covers both the TCP connect and the TLS handshake; the WebSocket handshake gets a
  // fresh one of the same length.
  tcp_layer.expires_after(config.timings.connect);
  co_await tcp_layer.async_connect(endpoint, asio::redirect_error(asio::use_awaitable, error));
  if (error || abandoned) co_return failed;
  // Small frames (op 4, heartbeats) go out at once, not behind an unacknowledged one.
  tcp_layer.socket().set_option(tcp::no_delay(true), error);
  SSL* handle = s->socket.next_layer().native_handle();
  X509_VERIFY_PARAM* param = SSL_get0_param(handle);
  // The certificate must name the host we dialled: its IP address, or its name.
  const bool named = url->ip_literal
                         ? X509_VERIFY_PARAM_set1_ip_asc(param, url->host.c_str()) == 1
                         : X509_VERIFY_PARAM_set1_host(param, url->host.c_str(), 0) == 1 &&
                               SSL_set_tlsext_host_name(handle, url->host.c_str()) == 1;
  // These settings must be in place before the handshake, which is where the certificate is
  // verified. The server name extension is sent for names only, as it does not allow IP addresses.
  if (!named) co_return failed;
  co_await s->socket.next_layer().async_handshake(ssl::stream_base::client,
                                                  asio::redirect_error(asio::use_awaitable, error));
  if (error || abandoned) co_return failed;
  // The WebSocket stream has timeouts of its own, and Beast wants the TCP stream's timer off while
  // those are in use.
  tcp_layer.expires_never();
  websocket::stream_base::timeout limits{};
  limits.handshake_timeout = config.timings.connect;
  // A quiet connection is no error here: a dead one is found by its missing heartbeat
  // acknowledgement, not by an idle limit or pings.
  limits.idle_timeout = websocket::stream_base::none();
  limits.keep_alive_pings = false;
  s->socket.set_option(limits);
  s->socket.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
    request.set(beast::http::field::user_agent, rest::discord_user_agent());
  }));
  s->socket.read_message_max(kMaxMessageBytes);
  // The Host header value: an IPv6 literal needs brackets and the default port is left out, so
  // host ::1 with port 8443 gives [::1]:8443.
  const std::string host =
      (url->ip_literal && url->host.find(':') != std::string::npos ? "[" + url->host + "]"
                                                                   : url->host) +
      (url->port == 443 ? "" : ":" + std::to_string(url->port));
  co_await s->socket.async_handshake(host, url->path,
                                     asio::redirect_error(asio::use_awaitable, error));
  if (error || abandoned) co_return failed;
  s->socket.text(true);
  // From here on the close handshake's own limit.
  limits.handshake_timeout = config.timings.close;
  s->socket.set_option(limits);
  SessionEnd end = co_await serve(s, resuming);
  // Set first, so both loops find it when the cancelled timers wake them. Their shared pointers
  // keep the session alive until they have returned.
  s->ended = true;
  s->wake.cancel();
  s->beat.cancel();
  s->drop();
  co_return end;
}

// Beast allows one write at a time on a stream. serve() uses this before it starts write_loop(),
// and afterwards write_loop() is the only caller. The text must live until the write is done,
// which holds for a temporary inside the co_await expression.
Awaitable<bool> GatewayConnection::Shard::send_text(Session& s, const std::string& text) {
  beast::error_code error;
  co_await s.socket.async_write(asio::buffer(text),
                                asio::redirect_error(asio::use_awaitable, error));
  co_return !error;
}

Awaitable<SessionEnd> GatewayConnection::Shard::serve(std::shared_ptr<Session> s, bool resuming) {
  beast::error_code error;
  beast::flat_buffer buffer;
  // Hello first, within its limit.
  s->beat.expires_after(config.timings.hello);
  // When the limit passes, the socket is dropped and the read below fails. The handler holds the
  // session weakly, so the timer does not keep it alive.
  s->beat.async_wait([weak = std::weak_ptr<Session>(s)](const beast::error_code& waited) {
    if (waited) return;
    if (auto held = weak.lock()) held->drop();
  });
  co_await s->socket.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
  s->beat.cancel();
  if (error) co_return SessionEnd{Ending::Lost, kDropped, connection_lost(kDropped)};
  auto hello = read_gateway_message(beast::buffers_to_string(buffer.data()));
  if (!hello || !std::holds_alternative<Hello>(*hello))
    co_return SessionEnd{Ending::Lost, kDropped, connection_lost(kDropped)};
  s->interval = std::chrono::milliseconds(std::get<Hello>(*hello).heartbeat_interval_ms);
  // Resuming takes both the session id and a sequence number. The id can be read here because
  // resuming was derived from it and nothing has cleared it since.
  const std::string opening = resuming && seq ? resume_text(config.token, *session_id, *seq)
                                              : identify_text(config.token, config.intents);
  // Identifying starts a new session, so the old id goes now: if this connection fails before
  // READY, the next one must identify again.
  if (!resuming || !seq) session_id.reset();
  if (!co_await send_text(*s, opening))
    co_return SessionEnd{Ending::Lost, kDropped, connection_lost(kDropped)};
  // Heartbeats and writes are tasks of their own beside this reader, on the same strand.
  asio::co_spawn(strand, heartbeat_loop(s), asio::detached);
  asio::co_spawn(strand, write_loop(s), asio::detached);

  bool established = false;
  for (;;) {
    // The read appends to the buffer, so the previous message has to be cleared first.
    buffer.clear();
    co_await s->socket.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error) {
      SessionEnd end;
      // The order matters: once we are closing, or have dropped the socket ourselves, the read
      // error is only a consequence, and our own reason wins over it.
      if (s->closing) {
        end = {Ending::OurClose, 1000, ""};
      } else if (s->preset) {
        end = *s->preset;
      } else if (error == websocket::error::closed) {
        end = end_of_close(static_cast<std::uint16_t>(s->socket.reason().code));
      } else {
        end = {Ending::Lost, kDropped, connection_lost(kDropped)};
      }
      end.established = established;
      co_return end;
    }
    auto message = read_gateway_message(beast::buffers_to_string(buffer.data()));
    if (!message) {
      // An unreadable message is reported but does not end the connection.
      push(GatewayError{std::move(message).error()});
      continue;
    }
    if (auto* dispatch = std::get_if<Dispatch>(&*message)) {
      // Recorded for events that are unknown or not wanted too, because heartbeats and a later
      // resume must name the last dispatch received.
      seq = dispatch->seq;
      established = true;
      if (!dispatch->event) continue;
      if (const auto* ready = std::get_if<Ready>(&*dispatch->event)) {
        session_id = ready->session_id;
        resume_url = ready->resume_gateway_url;
        if (!resume_url.empty() && resume_url.find('?') == std::string::npos) {
          if (resume_url.back() != '/') resume_url += '/';
          resume_url += "?v=10&encoding=json";
        }
      }
      if (wants(config.wanted, kind_of(*dispatch->event))) push(std::move(*dispatch->event));
    } else if (std::holds_alternative<HeartbeatRequest>(*message)) {
      // The reader does not write the answer itself; it marks it as due and wakes the writer,
      // which keeps all writes in one place.
      s->heartbeat_due = true;
      s->wake.cancel();
    } else if (std::holds_alternative<HeartbeatAck>(*message)) {
      s->acked = true;
    } else if (std::holds_alternative<Reconnect>(*message)) {
      co_return SessionEnd{Ending::Resume, kDropped, "", established};
    } else if (const auto* invalid = std::get_if<InvalidSession>(&*message)) {
      co_return SessionEnd{invalid->resumable ? Ending::Resume : Ending::Reidentify, kDropped, "",
                           established};
    }
  }
}

// Asks for one heartbeat per interval and checks at each whether the one before was acknowledged.
// With 41,250 ms and a random factor of 0.5 the first beat comes after about 20.6 s, the following
// ones every 41.25 s.
Awaitable<void> GatewayConnection::Shard::heartbeat_loop(std::shared_ptr<Session> s) {
  beast::error_code error;
  // The first beat at a random point of the interval, as Discord asks.
  auto wait = std::chrono::duration_cast<Clock::duration>(s->interval * uniform(0.0, 1.0));
  for (;;) {
    s->beat.expires_after(wait);
    co_await s->beat.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (s->ended) co_return;
    if (!s->acked) {
      // A zombie connection: drop it and resume on a fresh one.
      s->preset = SessionEnd{Ending::Resume, kDropped, ""};
      s->drop();
      co_return;
    }
    // Cleared when the beat is asked for; the reader has one interval to set it again.
    s->acked = false;
    s->heartbeat_due = true;
    s->wake.cancel();
    wait = s->interval;
  }
}

// Sends whatever is due in the order heartbeat, command, close, and starts over after each item,
// so a long queue of commands cannot hold up a heartbeat. It does not suspend between finding
// nothing to send and starting its wait, and wakes arrive on the same strand, so none is lost.
Awaitable<void> GatewayConnection::Shard::write_loop(std::shared_ptr<Session> s) {
  beast::error_code error;
  for (;;) {
    if (s->ended) co_return;
    if (s->heartbeat_due) {
      s->heartbeat_due = false;
      if (!co_await send_text(*s, heartbeat_text(seq))) co_return;
      continue;
    }
    // Counts the commands of the last 60 s. The list belongs to the shard, so a reconnect does not
    // open a fresh window; heartbeats, Identify and Resume are not counted.
    const auto now = Clock::now();
    while (!sent_commands.empty() && now - sent_commands.front() >= kRateWindow)
      sent_commands.pop_front();
    const bool window_open = sent_commands.size() < kCommandsPerMinute;
    if (window_open) {
      if (auto text = commands->take()) {
        sent_commands.push_back(now);
        if (!co_await send_text(*s, *text)) co_return;
        continue;
      }
    }
    // A close goes out behind every command that may be sent now; it never waits for the
    // rate window.
    if (auto close = commands->take_close()) {
      // Set before the close is awaited, because the reader's read may fail meanwhile and must be
      // put down to our own close.
      s->closing = true;
      co_await s->socket.async_close(
          websocket::close_reason(static_cast<websocket::close_code>(close->code),
                                  beast::string_view(close->reason)),
          asio::redirect_error(asio::use_awaitable, error));
      // Without the close handshake the reader could go on waiting, so the socket is dropped to
      // end its read.
      if (error) s->drop();
      co_return;
    }
    // With room in the window there is no deadline, only a wake. With the window full there are
    // 120 entries, so front() exists, and its age decides when the next command may go.
    s->wake.expires_at(window_open ? Clock::time_point::max()
                                   : sent_commands.front() + kRateWindow);
    co_await s->wake.async_wait(asio::redirect_error(asio::use_awaitable, error));
  }
}

// Posted to the strand because the destructor may run on another thread. The handler holds the
// shard, which keeps it alive until the handler has run.
void GatewayConnection::Shard::abandon() {
  asio::post(strand, [self = shared_from_this()] {
    // A close asked for is still sent (its own limit bounds it); anything else ends now.
    if (self->commands->close_pending() || (self->session && self->session->closing)) return;
    self->abandoned = true;
    self->backoff_timer.cancel();
    self->resolver.cancel();
    if (self->session) self->session->drop();
  });
}

// Creates the shard while initialising events_, so that both ends of one queue are handed out
// together. This relies on shard_ being declared before events_ and so already constructed.
GatewayConnection::GatewayConnection(async::Runtime& runtime, GatewayConfig config)
    : events_([&] {
        auto [sender, receiver] = async::make_unbounded_queue<GatewayItem>();
        shard_ = std::make_shared<Shard>(runtime.context(), std::move(config), std::move(sender));
        return std::move(receiver);
      }()) {
  // The shard owns the queue and the queue owns the callback, so a shared pointer here would be a
  // cycle that is never freed. Senders may outlive the shard; their wake then does nothing.
  std::weak_ptr<Shard> weak = shard_;
  shard_->commands->set_wake([weak] {
    if (auto shard = weak.lock()) asio::post(shard->strand, [shard] { shard->wake_writer(); });
  });
}

// Without a start there is no run() to shut the queue, so it is done here and remaining senders
// get an error.
GatewayConnection::~GatewayConnection() {
  if (shard_->started.load())
    shard_->abandon();
  else
    shard_->commands->shut();
}

void GatewayConnection::start() {
  if (shard_->started.exchange(true)) return;
  // Gets a null pointer at a normal end; an exception that escaped run() is logged here.
  asio::co_spawn(shard_->strand, shard_->run(), [](std::exception_ptr error) {
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      varnell_core::log::error(kLogTarget, std::string("discord gateway ended by ") + e.what());
    }
  });
}

async::QueueReceiver<GatewayItem>& GatewayConnection::events() { return events_; }

CommandSender GatewayConnection::command_sender() const { return CommandSender(shard_->commands); }

varnell_core::Status<> GatewayConnection::close(std::uint16_t code, std::string reason) {
  return shard_->commands->push_close({code, std::move(reason)});
}

}  // namespace varnell_discord::gateway

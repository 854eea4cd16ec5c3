/*
 * Runs a TLS server on a loopback port that answers HTTP requests from a scripted route table and
 * passes websocket upgrades to a fake gateway. FakeDiscord::start makes the certificates, binds
 * the port and builds the gateway before it launches the one thread that runs the io_context;
 * accepting, connections and dispatched events are all handled there. Each connection keeps itself
 * alive through the shared pointer in its pending handler. Observations and gateway lines are
 * copied out under a mutex for callers on other threads.
 */
#include "discord/testing/fake_discord/fake_discord.h"

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <pthread.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <mutex>
#include <thread>

#include "discord/testing/fake_discord/fake_gateway_private.h"
#include "util/words.h"

namespace varnell_discord::testing::fake_discord {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using varnell_core::fail;

namespace {
constexpr auto kRequestLimit = std::chrono::seconds(10);
constexpr std::string_view kNotFoundBody = R"({"message": "404: Not Found", "code": 0})";

std::string_view reason_of(unsigned status) {
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return reason.empty() ? std::string_view("Unknown")
                        : std::string_view(reason.data(), reason.size());
}
}  // namespace

struct FakeDiscord::State {
  // Members are initialised in declaration order, so the context exists before the work guard and
  // the acceptor that are built on it.
  State(FakeScenario routes, std::string token, Observer observer, ssl::context tls_context)
      : scenario(std::move(routes)),
        expected_authorization("Bot " + std::move(token)),
        observe(std::move(observer)),
        tls(std::move(tls_context)),
        work(context.get_executor()),
        acceptor(context) {}

  const FakeScenario scenario;
  const std::string expected_authorization;
  const Observer observe;
  std::string ca_pem;
  std::uint16_t port = 0;
  ssl::context tls;  // before the context, whose connections use it to their end
  asio::io_context context;
  // Keeps run() from returning while no operation is pending, until the destructor releases it.
  asio::executor_work_guard<asio::io_context::executor_type> work;
  tcp::acceptor acceptor;
  std::shared_ptr<FakeGateway> gateway;
  std::thread thread;

  mutable std::mutex mutex;  // guards what follows
  std::vector<FakeObservation> seen;
};

namespace {

// One connection: the TLS handshake, one request, its scripted answer. A stalled answer
// keeps the connection (and this object) until the fake stops.
class FakeConnection : public std::enable_shared_from_this<FakeConnection> {
 public:
  // The state is held by plain reference: a connection lives in handlers of the state's own
  // context, so it goes no later than that context.
  FakeConnection(tcp::socket socket, FakeDiscord::State& state)
      : state_(state), stream_(std::move(socket), state.tls), timer_(state.context) {}

  void start() {
    // Set once for the handshake and the request together: a client that takes 4 s to shake hands
    // has 6 s left to send its request.
    beast::get_lowest_layer(stream_).expires_after(kRequestLimit);
    stream_.async_handshake(ssl::stream_base::server,
                            [self = shared_from_this()](beast::error_code error) {
                              if (!error) self->read_request();
                            });
  }

 private:
  void read_request() {
    parser_.header_limit(16 * 1024);
    // The parser takes no body, so a request that carries one ends in an error. On any error no
    // new operation starts, and releasing the last shared pointer closes the socket.
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       if (!error) self->answer();
                     });
  }

  void answer() {
    // The request limit must not cut off a scripted delay, a stalled answer or a long websocket
    // session.
    beast::get_lowest_layer(stream_).expires_never();
    // Checked before the routes, so an upgrade is neither looked up in the scenario nor recorded
    // as an observation. The stream moves to the gateway, and this object must not use it
    // afterwards.
    if (beast::websocket::is_upgrade(parser_.get()))
      return serve_gateway(state_.gateway, std::move(stream_), parser_.release());
    const auto& request = parser_.get();
    std::string path(request.target().data(), request.target().size());
    // Routes match on the path alone: "/a?b=1" is looked up and recorded as "/a".
    if (const auto query = path.find('?'); query != std::string::npos) path.resize(query);
    FakeObservation seen{
        std::string(request.method_string().data(), request.method_string().size()), path, "none"};
    const auto authorization = request.find(http::field::authorization);
    // Only the outcome of the comparison is recorded ("ok", "wrong" or "none"), never the header's
    // value.
    if (authorization != request.end())
      seen.authorization = authorization->value() == state_.expected_authorization ? "ok" : "wrong";
    {
      // The lock ends before the observer runs, so an observer may call observations() without
      // deadlock.
      std::lock_guard lock(state_.mutex);
      state_.seen.push_back(seen);
    }
    if (state_.observe) state_.observe(seen);

    const auto route = state_.scenario.find(path);
    FakeReply reply;
    if (route != state_.scenario.end())
      reply = route->second;
    else
      reply = FakeReply{404, std::string(kNotFoundBody)};
    // Drops the connection without an answer; the request has already been observed by then.
    if (reply.close) return close();
    // Kept in a member because the timer's handler reads it after this method has returned. A
    // delay of zero takes the same path through the timer.
    reply_ = std::move(reply);
    timer_.expires_after(reply_.head_delay);
    timer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (!error) self->write_answer();
    });
  }

  void write_answer() {
    // The text is a member, as async_write needs its buffer to stay valid until the handler runs.
    // For a stalled body the length is promised but nothing follows the head: a 2-byte body
    // announces 1026 bytes, and the client keeps waiting.
    text_ = "HTTP/1.1 " + std::to_string(reply_.status) + " " +
            std::string(reason_of(reply_.status)) +
            "\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(reply_.stall_body ? reply_.body.size() + 1024 : reply_.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    if (!reply_.stall_body) text_ += reply_.body;
    asio::async_write(stream_, asio::buffer(text_),
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (error) return;
                        // The stalled body: the head promised it; hold on until the end.
                        if (self->reply_.stall_body) return self->hold();
                        self->close();
                      });
  }

  void hold() {
    // The handler does nothing; its captured pointer is what keeps the connection open. Stopping
    // the fake ends the wait long before the day is over.
    timer_.expires_after(std::chrono::hours(24));
    timer_.async_wait([self = shared_from_this()](beast::error_code) {});
  }

  void close() {
    beast::error_code ignored;
    // Errors are ignored, since the peer may have closed first. The TLS session gets no closing
    // message; the Content-Length tells the client that its body is complete.
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
  }

  FakeDiscord::State& state_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
  asio::steady_timer timer_;
  FakeReply reply_;
  std::string text_;
};

// Keeps one accept pending at a time. The next is started from the handler, so the calls do not
// nest however many connections come.
void accept_next(FakeDiscord::State& state) {
  state.acceptor.async_accept([&state](beast::error_code error, tcp::socket socket) {
    if (error) return;  // closed: the fake stops
    std::make_shared<FakeConnection>(std::move(socket), state)->start();
    accept_next(state);
  });
}

}  // namespace

varnell_core::Result<std::unique_ptr<FakeDiscord>> FakeDiscord::start(FakeScenario scenario,
                                                                      std::string token,
                                                                      Observer observe,
                                                                      FakeGatewayScenario gateway,
                                                                      LineObserver lines) {
  auto certificates = make_fake_certificates();
  if (!certificates) return fail(std::move(certificates).error());
  ssl::context tls(ssl::context::tls_server);
  beast::error_code error;
  tls.use_certificate_chain(asio::buffer(certificates->certificate_pem), error);
  if (!error) tls.use_private_key(asio::buffer(certificates->key_pem), ssl::context::pem, error);
  if (error) return fail("fake discord: " + error.message());
  // The key and certificate are loaded before the context moves into the state, as each
  // connection's stream is built from it. Trimming lets a token with a trailing newline match the
  // header a client sends.
  auto state = std::make_shared<State>(std::move(scenario),
                                       std::string(varnell_core::util::trim_white_space(token)),
                                       std::move(observe), std::move(tls));
  state->ca_pem = std::move(certificates->ca_pem);
  // Port 0 lets the system pick a free port, so several fakes can run side by side; the number is
  // read back once the socket listens.
  const tcp::endpoint where(asio::ip::make_address("127.0.0.1"), 0);
  state->acceptor.open(where.protocol(), error);
  // Each step runs only if the one before succeeded, so the single check below reports the first
  // error.
  if (!error) state->acceptor.bind(where, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return fail("fake discord: " + error.message());
  state->port = state->acceptor.local_endpoint().port();
  state->gateway = std::make_shared<FakeGateway>(
      state->context, std::move(gateway),
      std::string(varnell_core::util::trim_white_space(state->expected_authorization).substr(4)),
      std::move(lines));
  // The addresses contain the chosen port, so they can only be built after the bind. Without a
  // scripted voice endpoint, voice connections are sent to this same server.
  state->gateway->url = "wss://127.0.0.1:" + std::to_string(state->port) + "/?v=10&encoding=json";
  state->gateway->voice_endpoint = state->gateway->scenario.voice_endpoint.empty()
                                       ? "127.0.0.1:" + std::to_string(state->port)
                                       : state->gateway->scenario.voice_endpoint;
  // Queues the first accept before the thread exists, so nothing else touches the state yet.
  accept_next(*state);
  state->thread = std::thread([raw = state.get()] { raw->context.run(); });
  pthread_setname_np(state->thread.native_handle(), "fake-discord");
  return std::unique_ptr<FakeDiscord>(new FakeDiscord(std::move(state)));
}

FakeDiscord::~FakeDiscord() {
  asio::post(state_->context, [state = state_.get()] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
  });
  state_->work.reset();
  state_->context.stop();  // every connection, a stalled one too, goes with the context
  // Stopping makes run() return without waiting for pending handlers. The join then ensures that
  // the thread has left the state before its members are destroyed.
  if (state_->thread.joinable()) state_->thread.join();
}

std::uint16_t FakeDiscord::port() const { return state_->port; }

std::string FakeDiscord::rest_base() const {
  return "https://127.0.0.1:" + std::to_string(state_->port) + "/api/v10";
}

std::string FakeDiscord::gateway() const {
  return "wss://127.0.0.1:" + std::to_string(state_->port) + "/?v=10&encoding=json";
}

const std::string& FakeDiscord::ca_pem() const { return state_->ca_pem; }

std::vector<std::string> FakeDiscord::gateway_lines() const {
  // The gateway has its own mutex, separate from the one that guards the observations; the lines
  // are copied while it is held.
  std::lock_guard lock(state_->gateway->mutex);
  return state_->gateway->lines;
}

std::uint64_t FakeDiscord::gateway_heartbeats() const { return state_->gateway->heartbeats.load(); }

std::vector<std::chrono::steady_clock::time_point> FakeDiscord::gateway_heartbeat_times() const {
  std::lock_guard lock(state_->gateway->mutex);
  return state_->gateway->beat_times;
}

void FakeDiscord::dispatch(std::string type, std::string data) {
  // Posted so that the gateway is driven on the context's thread; this call returns without
  // waiting for the event to be handled. The handler shares ownership of the gateway and owns both
  // strings.
  asio::post(state_->context, [gateway = state_->gateway, type = std::move(type),
                               data = std::move(data)] { gateway->dispatch(type, data); });
}

std::vector<FakeObservation> FakeDiscord::observations() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

}  // namespace varnell_discord::testing::fake_discord

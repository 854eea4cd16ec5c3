/*
 * Performs one HTTPS GET per call and hands the body, or an error text, to a callback. The request
 * is checked and built on the caller's thread; a session object then goes through lookup, connect,
 * handshake, write, head and body, each step started by the handler of the one before. Every way
 * out of the session meets in finish, which reports only the first outcome. The handlers keep the
 * session alive, while the cancel object refers to it weakly. Requests share the trust settings
 * and the loopback flag, both process-wide.
 */
#include "discord/rest/rest_get.h"

#include "discord/rest/rest_bodies.h"

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/version.hpp>
#include <mutex>

#include "varnell_core.h"

namespace varnell_discord::rest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using varnell_core::fail;

namespace {

// Read by sessions on the runtime's workers while another thread may set it, hence atomic.
std::atomic<bool> loopback_only{false};

bool loopback_address(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_v4().to_bytes()[0] == 127;
  return address.is_v6() && address.to_v6().is_loopback();
}

// Control characters cannot stand in a header value (a tab may).
bool valid_header_value(std::string_view value) {
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20 without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// Exactly one slash joins the two, whatever the base ends with: "/api/v10/" and "users/@me" give
// "/api/v10/users/@me", and a base of "/" gives "/users/@me". The route must come without a
// leading slash.
std::string join_route(std::string_view base_path, std::string_view route) {
  std::string path(base_path);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path + "/" + std::string(route);
}

// One request from the connect to its end. Its handlers run on one strand, so the cancel's
// close never meets them on another worker.
class RestSession : public std::enable_shared_from_this<RestSession> {
 public:
  RestSession(asio::io_context& context, std::shared_ptr<ssl::context> tls, HttpsUrl url,
              RestLimits limits, RestDone done)
      : tls_(std::move(tls)),
        stream_(asio::make_strand(context), *tls_),
        resolver_(stream_.get_executor()),
        lookup_limit_(stream_.get_executor()),
        url_(std::move(url)),
        limits_(limits),
        done_(std::move(done)) {
    parser_.body_limit(kMaxBodyBytes);
  }

  void start(http::request<http::empty_body> request, const std::shared_ptr<RestCancel>& cancel) {
    request_ = std::move(request);
    if (cancel) {
      // The cancel object can outlive the request and keeps the closer until it is cancelled. A
      // shared pointer here would keep the finished session and its buffers in memory that long.
      std::weak_ptr<RestSession> weak = shared_from_this();
      cancel->set_closer([weak] {
        if (auto self = weak.lock())
          asio::post(self->stream_.get_executor(), [self] { self->close(); });
      });
    }
    auto self = shared_from_this();
    // Posted after the closer is set. If the cancel came before the start, set_closer has already
    // queued close on this strand, so resolve runs second and stops at ended_.
    asio::post(stream_.get_executor(), [self] { self->resolve(); });
  }

 private:
  void resolve() {
    if (ended_) return;
    if (url_.ip_literal) {
      beast::error_code error;
      const auto address = asio::ip::make_address(url_.host, error);
      if (error) return finish(fail(std::string(kTransportFailed)));
      return connect(tcp::endpoint(address, url_.port));
    }
    // Under the loopback rule a name is refused before any lookup, even "localhost"; only literal
    // addresses go on to connect.
    if (loopback_only.load()) return finish(fail(std::string(kTransportFailed)));
    // The name's lookup counts against the head's limit too; the stream's own timer starts
    // with the connect.
    lookup_limit_.expires_after(limits_.head);
    lookup_limit_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error) return;  // the lookup ended first
      // The cancelled lookup still calls its handler, with an error. By then finish has recorded
      // the timeout, so that later failure is ignored.
      self->resolver_.cancel();
      self->finish(fail(std::string(kTimedOut)));
    });
    resolver_.async_resolve(
        url_.host, std::to_string(url_.port),
        [self = shared_from_this()](beast::error_code error, tcp::resolver::results_type found) {
          self->lookup_limit_.cancel();
          // An empty list can come without an error code; transport_failed then reports the
          // general transport text, as the code is not a timeout.
          if (error || found.empty()) return self->transport_failed(error);
          self->connect(*found.begin());
        });
  }

  void connect(const tcp::endpoint& endpoint) {
    // A cancel may have ended the session while the lookup's handler was already queued with a
    // good result. Without this test a new connection would be opened after the callback ran.
    if (ended_) return;
    if (loopback_only.load() && !loopback_address(endpoint.address()))
      return finish(fail(std::string(kTransportFailed)));
    // Set once for the connect, the handshake, the write and the head together. The steps between
    // do not renew it, so a slow handshake leaves less time for the head; read_body sets the next
    // limit.
    beast::get_lowest_layer(stream_).expires_after(limits_.head);
    beast::get_lowest_layer(stream_).async_connect(
        endpoint, [self = shared_from_this()](beast::error_code error) {
          if (error) return self->transport_failed(error);
          self->handshake();
        });
  }

  void handshake() {
    SSL* ssl_handle = stream_.native_handle();
    // The expected name must be in place before the handshake, since the certificate is checked
    // during it. The server name extension is sent for names only, as it does not carry IP
    // addresses.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_handle);
    // The certificate must name the host we dialled: its IP address, or its name.
    const bool named = url_.ip_literal
                           ? X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str()) == 1
                           : X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), 0) == 1 &&
                                 SSL_set_tlsext_host_name(ssl_handle, url_.host.c_str()) == 1;
    if (!named) return finish(fail(std::string(kTransportFailed)));
    stream_.async_handshake(ssl::stream_base::client,
                            [self = shared_from_this()](beast::error_code error) {
                              if (error) return self->transport_failed(error);
                              self->write();
                            });
  }

  void write() {
    http::async_write(stream_, request_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (error) return self->transport_failed(error);
                        self->read_head();
                      });
  }

  void read_head() {
    http::async_read_header(stream_, buffer_, parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              // The parser already knows a declared Content-Length when the head
                              // ends, so a body over the limit can fail here, before any of it is
                              // read. It counts as a body failure, not a transport one.
                              if (error == http::error::body_limit)
                                return self->finish(fail(std::string(kBodyFailed)));
                              if (error) return self->transport_failed(error);
                              self->read_body();
                            });
  }

  void read_body() {
    const auto& head = parser_.get();
    const auto encoding = head[http::field::content_encoding];
    // The body is passed on as it came, with no decompression, so an encoded one is refused
    // whatever its status.
    if (!encoding.empty() && !beast::iequals(encoding, "identity"))
      return finish(fail(std::string(kNotDecompressed)));
    // Replaces what is left of the head's limit, so the body gets its full time however long the
    // head took.
    beast::get_lowest_layer(stream_).expires_after(limits_.body);
    http::async_read(stream_, buffer_, parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       // A timeout in this phase also ends as a body failure, unlike one before
                       // the head, which is reported as timed out.
                       if (error) return self->finish(fail(std::string(kBodyFailed)));
                       self->answered();
                     });
  }

  void answered() {
    auto answer = parser_.release();
    const unsigned status = answer.result_int();
    std::string body = std::move(answer.body());
    // For a 2xx status the raw bytes are the result and their decoding is left to the caller. Any
    // other status becomes an error that quotes the body, redirects included, as they are not
    // followed.
    if (status >= 200 && status < 300) return finish(std::move(body));
    finish(fail(failed_answer_text(status, body)));
  }

  void transport_failed(const beast::error_code& error) {
    finish(fail(std::string(error == beast::error::timeout ? kTimedOut : kTransportFailed)));
  }

  // Runs on the strand through the closer. Closing the socket makes a pending read or write
  // complete with an error; its handler still holds the session, so the object outlives that last
  // call.
  void close() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
    resolver_.cancel();
    lookup_limit_.cancel();
    finish(fail(std::string(kTransportFailed)));
  }

  void finish(varnell_core::Result<std::string> outcome) {
    // Later outcomes are dropped here. Closing the socket below makes pending operations fail and
    // come back through this method, so without the flag the callback would be called again.
    if (ended_) return;
    ended_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().close(ignored);
    // Moved out first, so that whatever the callback captured is released when this call returns,
    // even if a pending handler keeps the session a little longer.
    RestDone done = std::move(done_);
    if (done) done(std::move(outcome));
  }

  std::shared_ptr<ssl::context> tls_;  // before the stream, which holds it
  beast::ssl_stream<beast::tcp_stream> stream_;
  tcp::resolver resolver_;
  asio::steady_timer lookup_limit_;
  const HttpsUrl url_;
  const RestLimits limits_;
  RestDone done_;
  http::request<http::empty_body> request_;
  beast::flat_buffer buffer_;
  http::response_parser<http::string_body> parser_;
  bool ended_ = false;
};

varnell_core::Result<std::shared_ptr<ssl::context>> make_client_tls(const std::string& extra_ca) {
  auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
  beast::error_code error;
  // The shared error code makes each later step depend on the one before, so a context that failed
  // to load its authorities is never returned.
  tls->set_verify_mode(ssl::verify_peer, error);
  if (!error) tls->set_default_verify_paths(error);
  if (!error && !extra_ca.empty())
    tls->add_certificate_authority(asio::buffer(extra_ca.data(), extra_ca.size()), error);
  if (error) return fail(std::string(kTransportFailed));
  // Every request gets a TLS session of its own: nothing is resumed.
  SSL_CTX_set_session_cache_mode(tls->native_handle(), SSL_SESS_CACHE_OFF);
  return tls;
}

// The trust settings of the requests, built once for the CAs they trust: reading the
// system's store of authorities costs tens of milliseconds, a handshake a few. Only the
// settings are kept, never a connection or a TLS session. The last CA's set alone.
varnell_core::Result<std::shared_ptr<ssl::context>> client_tls(const std::string& extra_ca) {
  static std::mutex mutex;
  static std::shared_ptr<ssl::context> kept;
  static std::string kept_for;
  // Held while the settings are built as well, so requests that start together wait for one build
  // instead of each reading the store.
  std::lock_guard lock(mutex);
  if (!kept || kept_for != extra_ca) {
    auto made = make_client_tls(extra_ca);
    // A failure is not kept: the next request tries the build again, and settings kept for another
    // CA stay in place.
    if (!made) return made;
    // Sessions still running on the replaced settings are not disturbed, since each holds its own
    // shared pointer.
    kept = std::move(*made);
    kept_for = extra_ca;
  }
  return kept;
}

}  // namespace

void RestCancel::cancel() {
  std::function<void()> closer;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    // Taken out under the lock but called after it is released, so the closer may use this object
    // without a deadlock. The swap also leaves nothing for a second cancel to run.
    closer.swap(closer_);
  }
  if (closer) closer();
}

bool RestCancel::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void RestCancel::set_closer(std::function<void()> closer) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      closer_ = std::move(closer);
      return;
    }
  }
  // The cancel came first and found no closer to run, so it is run now, on the thread that sets
  // it.
  closer();
}

void rest_get(varnell_core::async::Runtime& runtime, const RestClient& client,
              std::string_view route, RestDone done, std::shared_ptr<RestCancel> cancel,
              RestLimits limits) {
  asio::io_context& context = runtime.context();
  // Posts the failure instead of calling back directly, so the callback never runs inside the
  // caller's own stack. It moves the callback away, so each use must be followed by a return.
  const auto fail_soon = [&context, &done](std::string_view text) {
    asio::post(context,
               [done = std::move(done), text = std::string(text)] { done(fail(std::move(text))); });
  };
  // A value that cannot be sent ends the request before any I/O.
  if (!valid_header_value(client.authorization)) return fail_soon(kBadAuthorization);
  auto url = parse_https_url(client.endpoints.rest);
  if (!url) return fail_soon(kTransportFailed);
  auto tls = client_tls(client.endpoints.extra_ca);
  if (!tls) return fail_soon(kTransportFailed);

  http::request<http::empty_body> request{http::verb::get, join_route(url->path, route), 11};
  const bool default_port = url->port == 443;
  // The parser took the brackets off an IPv6 host, and they must be back before a port can follow:
  // "::1" with port 8443 gives "[::1]:8443". Port 443 is left out.
  request.set(http::field::host,
              (url->ip_literal && url->host.find(':') != std::string::npos ? "[" + url->host + "]"
                                                                           : url->host) +
                  (default_port ? "" : ":" + std::to_string(url->port)));
  request.set(http::field::authorization, client.authorization);
  request.set(http::field::user_agent, discord_user_agent());
  request.set(http::field::accept, "application/json");
  // Each session serves one request and closes its socket, so the server is told not to hold the
  // connection open.
  request.set(http::field::connection, "close");
  auto session = std::make_shared<RestSession>(context, std::move(*tls), std::move(*url), limits,
                                               std::move(done));
  session->start(std::move(request), cancel);
}

// There is no way back for the life of the process. Sessions look at the flag when they resolve
// and connect, so one that is already connected runs to its end.
void forbid_non_loopback() { loopback_only.store(true); }

bool non_loopback_forbidden() { return loopback_only.load(); }

std::string discord_user_agent() {
  return std::string("DiscordBot (") + VARNELL_DISCORD_BOT_URL + ", " + varnell_core::version() +
         ")";
}

}  // namespace varnell_discord::rest

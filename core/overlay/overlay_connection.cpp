// One overlay connection before any WebSocket session: the head read within its bounds, the
// decision, and the answer and close (which a refused WebSocket page gets too). Runs on the
// connection's strand of the overlay's pool; nothing here blocks a thread while the peer is slow.

#include <array>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <memory>
#include <vector>

#include "overlay/overlay_asio_private.h"

namespace varnell_core::overlay {
namespace {

using namespace std::chrono_literals;
using boost::system::error_code;

constexpr auto kHeadTime = std::chrono::milliseconds(kHeadTimeoutMs);
constexpr auto kWriteTime = 5s;
// After an answer: what the peer still sends is read and dropped this long, so that closing
// with unread bytes (a reset) does not eat the answer on its way.
constexpr auto kDrainTime = 100ms;

// Ends a connection: its timer stopped, its socket closed.
void end_connection(tcp::socket& socket, asio::steady_timer& timer) {
  error_code ignored;
  timer.cancel();
  socket.close(ignored);
}

// Starts `timer` for `limit`; `close` runs when it runs out, unless it was cancelled first.
template <class Close>
void close_when_due(asio::steady_timer& timer, std::chrono::steady_clock::duration limit,
                    Close close) {
  timer.expires_after(limit);
  timer.async_wait([close = std::move(close)](const error_code& cancelled) {
    if (!cancelled) close();
  });
}

// An answer written within kWriteTime, then what the peer still sends read and dropped for
// kDrainTime, then the close.
class ClosingAnswer : public std::enable_shared_from_this<ClosingAnswer> {
 public:
  ClosingAnswer(tcp::socket socket, std::string head, std::vector<std::uint8_t> body)
      : socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        head_(std::move(head)),
        body_(std::move(body)) {}

  void start() {
    std::vector<asio::const_buffer> parts{asio::buffer(head_)};
    if (!body_.empty()) parts.push_back(asio::buffer(body_));
    arm(kWriteTime);
    asio::async_write(socket_, parts,
                      [self = shared_from_this()](const error_code& failed, std::size_t) {
                        if (failed) return self->close();
                        self->drain();
                      });
  }

 private:
  void arm(std::chrono::steady_clock::duration limit) {
    close_when_due(timer_, limit, [self = shared_from_this()] { self->close(); });
  }

  void drain() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    arm(kDrainTime);
    drain_more();
  }

  void drain_more() {
    socket_.async_read_some(asio::buffer(sink_),
                            [self = shared_from_this()](const error_code& failed, std::size_t) {
                              if (failed) return self->close();
                              self->drain_more();
                            });
  }

  void close() { end_connection(socket_, timer_); }

  tcp::socket socket_;
  asio::steady_timer timer_;
  std::string head_;
  std::vector<std::uint8_t> body_;
  std::array<char, 1024> sink_{};
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ConnectionContext context)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), context_(std::move(context)) {
    received_.resize(kHeadLimit);
  }

  void start() {
    arm(kHeadTime);
    read_more();
  }

 private:
  // Whatever the socket is waiting for, it ends when the timer does.
  void arm(std::chrono::steady_clock::duration limit) {
    close_when_due(timer_, limit, [self = shared_from_this()] { self->close(); });
  }

  void read_more() {
    socket_.async_read_some(asio::buffer(received_.data() + size_, kHeadLimit - size_),
                            [self = shared_from_this()](const error_code& failed, std::size_t got) {
                              self->on_read(failed, got);
                            });
  }

  void on_read(const error_code& failed, std::size_t got) {
    if (failed) return close();
    size_ += got;
    const std::string_view seen(received_.data(), size_);
    const HeadScan scan = scan_head(seen);
    if (scan.state == HeadState::TooLarge) return close();
    if (scan.state == HeadState::Incomplete) return read_more();
    decide(seen.substr(0, scan.length));
  }

  void decide(std::string_view head) {
    OverlayRoute route = overlay_route(head, context_.on_this_computer, context_.key, context_.port,
                                       context_.server->asset_link);
    if (route.kind == RouteKind::Close) return close();
    timer_.cancel();
    if (route.kind == RouteKind::WebSocket) {
      received_.resize(size_);
      overlay_ws_session(std::move(context_), std::move(socket_), std::move(received_),
                         std::move(route.access));
      return;
    }
    std::string answer_head =
        overlay_http_response(route.status, route.content_type, route.body.size(), context_.port,
                              route.access ? &*route.access : nullptr);
    if (!route.with_body) route.body.clear();
    answer_and_close(std::move(socket_), std::move(answer_head), std::move(route.body));
  }

  void close() { end_connection(socket_, timer_); }

  tcp::socket socket_;
  asio::steady_timer timer_;
  ConnectionContext context_;
  std::string received_;  // kHeadLimit bytes; the first size_ hold what came
  std::size_t size_ = 0;
};

}  // namespace

void answer_and_close(tcp::socket socket, std::string head, std::vector<std::uint8_t> body) {
  std::make_shared<ClosingAnswer>(std::move(socket), std::move(head), std::move(body))->start();
}

void serve_overlay_connection(tcp::socket socket, ConnectionContext context) {
  // The socket was accepted onto a strand of its own: every step of it runs there.
  const auto strand = socket.get_executor();
  auto connection = std::make_shared<Connection>(std::move(socket), std::move(context));
  asio::post(strand, [connection] { connection->start(); });
}

}  // namespace varnell_core::overlay

// The WebSocket session at "/ws": the Origin check, then the page's outbox written as text
// messages and its requests answered one at a time, until the server stops, the hub closes the
// client or the page goes. Every step runs on the connection's strand of the overlay's pool;
// the client's wake hook posts the next write there, so an idle session costs no thread and no
// timer, and a published text goes out as soon as a pool thread takes the post.

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "log/log.h"
#include "overlay/overlay_asio_private.h"
#include "overlay/overlay_ws.h"

namespace varnell_core::overlay {
namespace {

using namespace std::chrono_literals;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;
using Upgrade = http::request<http::empty_body>;

constexpr auto kPageWriteTime = std::chrono::milliseconds(kPageWriteTimeoutMs);
// How long the end of a connection may take once a Close frame is out, either side's, or the
// stream has failed it (a message too large, a text not UTF-8): the page's answer to our
// Close, and its end of the connection after ours. The frame itself goes out at once; waiting
// this little for the page keeps a reset from eating it on its way, and a page that holds its
// connection open past it still ends its session. The stream's own handshake limit, on the
// answer to the upgrade and on the Close frames, is the same.
constexpr auto kPageCloseTime = 1s;
// A read buffer grown past this by a large request is given back after it.
constexpr std::size_t kKeptReadBuffer = 64 * 1024;

// The page's connection as the stream's next layer: the socket, and a hook the stream runs when
// it begins to end the connection (its teardown, which waits for the page's end without a limit
// of its own), so that the session bounds that wait.
class PageSocket : public tcp::socket {
 public:
  explicit PageSocket(tcp::socket socket) : tcp::socket(std::move(socket)) {}
  std::function<void()> on_teardown;
};

// Found by the stream for its next layer (argument-dependent lookup), before the socket's own.
template <class Handler>
void async_teardown(beast::role_type role, PageSocket& socket, Handler&& handler) {
  if (socket.on_teardown) socket.on_teardown();
  websocket::async_teardown(role, static_cast<tcp::socket&>(socket),
                            std::forward<Handler>(handler));
}

// One page's session. Owned by its connection's strand: every member is touched only by
// handlers running there (the wake hook only posts). Kept alive by the handlers it has pending.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(ConnectionContext context, tcp::socket socket)
      : context_(std::move(context)),
        ws_(std::move(socket)),
        timer_(ws_.get_executor()),
        close_timer_(ws_.get_executor()) {
    // No idle time-out and no pings of ours: a quiet page stays as long as its connection.
    ws_.set_option(websocket::stream_base::timeout{
        .handshake_timeout = kPageCloseTime,
        .idle_timeout = websocket::stream_base::none(),
        .keep_alive_pings = false,
    });
  }

  void start(Upgrade request) {
    request_ = std::move(request);
    ws_.async_accept(request_, [self = shared_from_this()](const error_code& failed) {
      self->on_accepted(failed);
    });
  }

 private:
  // The limit of the write in flight; a timer that fires after a newer arm changes nothing.
  void arm(std::chrono::steady_clock::duration limit) {
    const std::uint64_t armed = ++armed_;
    timer_.expires_after(limit);
    timer_.async_wait([self = shared_from_this(), armed](const error_code& cancelled) {
      if (cancelled || armed != self->armed_) return;
      // A write not done in time ends the session as a failed write does.
      self->end();
    });
  }

  void disarm() {
    ++armed_;
    timer_.cancel();
  }

  void on_accepted(const error_code& failed) {
    if (failed) return end();
    ws_.next_layer().on_teardown = [weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->bound_the_end();
    };
    request_ = {};
    ws_.text(true);
    // Each text in one frame: a server's frames are not masked, so the stream writes the text
    // where it lies rather than through a buffer of 4 KiB pieces.
    ws_.auto_fragment(false);
    client_ = std::make_shared<OverlayClient>();
    client_->wake_hook = [strand = ws_.get_executor(), weak = weak_from_this(), posted = posted_] {
      // One post at a time: the pump takes everything waiting when it runs.
      if (posted->exchange(true)) return;
      asio::post(strand, [weak] {
        if (const auto self = weak.lock()) self->pump();
      });
    };
    OverlayServer& server = *context_.server;
    overlay_hub_add(server.hub, client_);
    if (const auto handler = overlay_client_connected_handler(server); handler && *handler) {
      try {
        (*handler)();
      } catch (const std::exception& e) {
        // The page is served all the same; it sees the state with the engine's next events.
        log::error(kOverlayLogTarget,
                   std::string("overlay: client-connected handler failed: ") + e.what());
      }
    }
    read_next();
    write_more();
  }

  void pump() {
    posted_->store(false);
    write_more();
  }

  // Writes the next text of the batch; once the batch is out, the reply waiting; else takes
  // the next batch: every event queued, in order, then the newest frame. One write at a time.
  void write_more() {
    if (ended_ || closing_ || writing_) return;
    if (!batch_.empty()) return write(*batch_.front(), false);
    if (reply_) return write(*reply_, true);
    if (context_.stop->load()) return close_page();
    ClientOutput out = overlay_client_take(*client_);
    if (out.closed) return close_page();
    batch_ = std::move(out.events);
    if (out.frame) batch_.push_back(std::move(out.frame));
    if (!batch_.empty()) write(*batch_.front(), false);
  }

  void write(const std::string& text, bool is_reply) {
    writing_ = true;
    arm(kPageWriteTime);
    ws_.async_write(asio::buffer(text),
                    [self = shared_from_this(), is_reply](const error_code& failed, std::size_t) {
                      self->on_written(failed, is_reply);
                    });
  }

  void on_written(const error_code& failed, bool is_reply) {
    writing_ = false;
    if (ended_) return;
    disarm();
    if (failed) return end();
    if (is_reply) {
      reply_.reset();
      // The next message is read only once the reply to this one is out.
      read_next();
    } else {
      batch_.pop_front();
    }
    write_more();
  }

  void read_next() {
    if (ended_ || closing_) return;
    ws_.async_read(read_buffer_,
                   [self = shared_from_this()](const error_code& failed, std::size_t) {
                     self->on_read(failed);
                   });
  }

  void on_read(const error_code& failed) {
    if (ended_ || closing_) return;
    // A close from the page (answered by the stream), a reset, a protocol error, a message
    // over the stream's limit or a text that is not UTF-8.
    if (failed) return end();
    if (!ws_.got_text()) {
      read_buffer_.consume(read_buffer_.size());
      return read_next();
    }
    const auto bytes = read_buffer_.data();
    reply_ = answer_overlay_request(
        std::string_view(static_cast<const char*>(bytes.data()), bytes.size()),
        context_.server->request_link);
    read_buffer_.consume(read_buffer_.size());
    if (read_buffer_.capacity() > kKeptReadBuffer) read_buffer_ = beast::flat_buffer();
    write_more();
  }

  // Once the stream ends the connection: at most kPageCloseTime more.
  void bound_the_end() {
    close_timer_.expires_after(kPageCloseTime);
    close_timer_.async_wait([self = shared_from_this()](const error_code& cancelled) {
      if (!cancelled) self->end();
    });
  }

  // The Close frame without a code, on stop or once the client is closed.
  void close_page() {
    closing_ = true;
    // The page's own Close is being answered by the stream already: no second one.
    if (!ws_.is_open()) return end();
    ws_.async_close(websocket::close_reason{},
                    [self = shared_from_this()](const error_code&) { self->end(); });
  }

  // Every end leaves the hub. After a stop or a close by the hub the client is gone from it
  // already and this changes nothing, except for a session that joined after the stop emptied
  // the hub (a handshake done while the server stopped), which would stay there for good.
  void end() {
    if (!ended_) {
      ended_ = true;
      if (client_) overlay_hub_remove(context_.server->hub, *client_);
      batch_.clear();
      reply_.reset();
    }
    disarm();
    close_timer_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  ConnectionContext context_;
  websocket::stream<PageSocket> ws_;
  asio::steady_timer timer_;  // the write in flight
  asio::steady_timer close_timer_;
  std::uint64_t armed_ = 0;
  Upgrade request_;
  std::shared_ptr<OverlayClient> client_;
  std::shared_ptr<std::atomic<bool>> posted_ = std::make_shared<std::atomic<bool>>(false);
  std::deque<SharedText> batch_;
  std::optional<std::string> reply_;
  beast::flat_buffer read_buffer_;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

// The upgrade request as the stream's layer reads it; none when the bytes hold anything but
// one complete head without a body (nothing may come before our answer).
std::optional<Upgrade> parse_upgrade(std::string_view received) {
  const HeadScan scan = scan_head(received);
  if (scan.state != HeadState::Complete || scan.length != received.size()) return std::nullopt;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(kHeadLimit));
  error_code failed;
  const std::size_t used = parser.put(asio::buffer(received.data(), received.size()), failed);
  if (failed || used != received.size() || !parser.is_done()) return std::nullopt;
  return parser.release();
}

}  // namespace

void overlay_ws_session(ConnectionContext context, tcp::socket socket, std::string received,
                        std::optional<OverlayAccess> access) {
  auto request = parse_upgrade(received);
  if (!request) {
    error_code ignored;
    socket.close(ignored);
    return;
  }
  // An upgrade the stream's layer would refuse gets its answer from the layer, unlogged; the
  // Origin is looked at only for one it would take.
  if (websocket::is_upgrade(*request)) {
    const auto field = request->find(http::field::origin);
    const auto origin = visible_origin(field == request->end()
                                           ? std::nullopt
                                           : std::optional<std::string_view>(std::string_view(
                                                 field->value().data(), field->value().size())));
    if (!overlay_origin_allowed(origin, context.port, access ? &*access : nullptr)) {
      log::warn(kOverlayLogTarget, origin_refusal_line(origin));
      answer_and_close(std::move(socket), std::string(kOriginRefusal), {});
      return;
    }
  }
  std::make_shared<Session>(std::move(context), std::move(socket))->start(std::move(*request));
}

}  // namespace varnell_core::overlay

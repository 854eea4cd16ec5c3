#pragma once

// Boost.Asio's side of the overlay server, shared by the module's own .cpp files only: no
// other header includes this one, so no other module sees Boost.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/overlay_http.h"
#include "overlay/overlay_server.h"

namespace varnell_core::overlay {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;

// The overlay's one io_context, run by 4 threads named "gt7-overlay" from the first
// successful start until the process ends. Every accept, read, write and timer of every
// server and connection runs there; none of them blocks a thread waiting for a peer.
asio::io_context& overlay_pool();

// Holds one of a listener's kMaxOverlayConnections places while a connection is served.
class ConnectionPlace {
 public:
  explicit ConnectionPlace(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) {}
  ~ConnectionPlace() { count_->fetch_sub(1); }
  ConnectionPlace(const ConnectionPlace&) = delete;
  ConnectionPlace& operator=(const ConnectionPlace&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> count_;
};

// What a connection keeps for its whole life, the WebSocket session included.
struct ConnectionContext {
  SharedOverlayServer server;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<const std::string> key;
  std::uint16_t port = 0;
  bool on_this_computer = false;
  std::shared_ptr<const ConnectionPlace> place;
};

// Reads the head (within kHeadLimit bytes and kHeadTimeoutMs of the accept), decides, and
// answers and closes or hands over to overlay_ws_session. Runs on the socket's strand.
void serve_overlay_connection(tcp::socket socket, ConnectionContext context);

// Writes `head` and `body` within 5 s, drains what the peer still sends for 100 ms (so that
// closing with unread bytes, a reset, does not eat the answer on its way) and closes.
void answer_and_close(tcp::socket socket, std::string head, std::vector<std::uint8_t> body);

// The WebSocket session of one upgrade to "/ws": `received` holds the bytes already read,
// the upgrade request first.
void overlay_ws_session(ConnectionContext context, tcp::socket socket, std::string received,
                        std::optional<OverlayAccess> access);

}  // namespace varnell_core::overlay

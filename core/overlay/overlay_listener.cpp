// Starting, restarting and stopping the overlay server's listening socket, and its accept
// loop on the overlay's threads.

#include <pthread.h>

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <exception>
#include <thread>

#include "log/log.h"
#include "overlay/overlay_asio_private.h"

namespace varnell_core::overlay {

// The listening socket on its strand: the accept loop's handlers and the close run there.
struct OverlayListener {
  // release() takes the bound descriptor out of the caller's acceptor, so that acceptor's
  // io_context can go away while the socket lives on in the pool.
  explicit OverlayListener(tcp::acceptor bound)
      : strand(asio::make_strand(overlay_pool())),
        acceptor(strand, tcp::v4(), bound.release()),
        retry(strand) {}

  // Declared first because the acceptor and the retry timer are both built from it.
  Strand strand;
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  // Raised by the accept loop for each peer it can name, and shared with each connection's
  // ConnectionPlace.
  std::shared_ptr<std::atomic<int>> connections = std::make_shared<std::atomic<int>>(0);
};

namespace {

using namespace std::chrono_literals;

constexpr int kPoolThreads = 4;
constexpr int kFirstPortTries = 5;
constexpr auto kFirstPortPause = 60ms;
// With kEndedPause, a restart waits at most 50 x 20 ms = 1 s for the old listener to close.
constexpr int kEndedLooks = 50;
constexpr auto kEndedPause = 20ms;
constexpr auto kAcceptRetry = 100ms;
constexpr auto kStopWait = 100ms;
constexpr int kBacklog = 128;

// One try on one port. SO_REUSEADDR lets a restart take its port back over connections
// still in TIME_WAIT; on Linux a second listener on the same port still fails.
std::optional<tcp::acceptor> try_listen(asio::io_context& context, const asio::ip::address_v4& at,
                                        std::uint16_t port) {
  // Each step runs only if the one before succeeded; on failure the acceptor's destructor closes
  // the socket, so the next try starts with a new one.
  tcp::acceptor acceptor(context);
  boost::system::error_code failed;
  acceptor.open(tcp::v4(), failed);
  if (!failed) acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
  if (!failed) acceptor.bind(tcp::endpoint(at, port), failed);
  if (!failed) acceptor.listen(kBacklog, failed);
  if (failed) return std::nullopt;
  return acceptor;
}

// Five tries on the first port 60 ms apart, then each port above it below first + 10 (and
// below 65535) once.
std::optional<std::pair<tcp::acceptor, std::uint16_t>> listen_from(asio::io_context& context,
                                                                   const asio::ip::address_v4& at,
                                                                   std::uint16_t first) {
  for (int attempt = 0; attempt < kFirstPortTries; ++attempt) {
    // No pause before the first try, so a port that stays taken costs four pauses, 240 ms, before
    // the ports above it are tried.
    if (attempt > 0) std::this_thread::sleep_for(kFirstPortPause);
    if (auto bound = try_listen(context, at, first)) return std::pair{std::move(*bound), first};
  }
  // Computed in 32 bits so it cannot wrap: from 37850 the loop tries 37851 to 37859, from 65530
  // only 65531 to 65534, and from 65535 nothing.
  const std::uint32_t end = std::min<std::uint32_t>(first + 10u, 65535u);
  for (std::uint32_t port = first + 1u; port < end; ++port) {
    const auto candidate = static_cast<std::uint16_t>(port);
    if (auto bound = try_listen(context, at, candidate))
      return std::pair{std::move(*bound), candidate};
  }
  return std::nullopt;
}

// The test is given the raw address bytes, 4 for IPv4 and 16 for IPv6; a function set in `net`
// replaces peer_on_this_computer.
bool judged_on_this_computer(const OverlayServer& server, const tcp::endpoint& peer) {
  const asio::ip::address address = peer.address();
  if (address.is_v4()) {
    const auto bytes = address.to_v4().to_bytes();
    return server.net.on_this_computer ? server.net.on_this_computer(bytes)
                                       : peer_on_this_computer(bytes);
  }
  const auto bytes = address.to_v6().to_bytes();
  return server.net.on_this_computer ? server.net.on_this_computer(bytes)
                                     : peer_on_this_computer(bytes);
}

// What the accept handlers share. The pending handler holds it, so the listener and the server
// state outlive an accept still in flight.
struct AcceptLoop {
  std::shared_ptr<OverlayListener> listener;
  SharedOverlayServer server;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<std::atomic<bool>> ended;
  std::shared_ptr<const std::string> key;
  std::uint16_t port = 0;
};

// Must run on the listener's strand. One accept is pending at a time: its handler starts the next
// one, directly or after the retry pause, and the loop ends when a handler returns without doing
// so.
void accept_next(std::shared_ptr<AcceptLoop> loop) {
  OverlayListener& listener = *loop->listener;
  // The new strand is for the accepted socket, so connections don't serialize with each other; the
  // handler itself runs on the acceptor's strand.
  listener.acceptor.async_accept(
      asio::make_strand(overlay_pool()),
      [loop](const boost::system::error_code& failed, tcp::socket socket) mutable {
        OverlayListener& l = *loop->listener;
        // Checked before `failed`, because closing the acceptor also completes the accept with an
        // error, which must end the loop and not start a retry.
        if (loop->stop->load() || !l.acceptor.is_open()) return;  // closed by stop
        if (failed) {
          // Out of descriptors and the like: look again shortly, quietly.
          l.retry.expires_after(kAcceptRetry);
          // The close cancels this wait. If the wait had already run out, accept_next still runs
          // once, its accept fails on the closed socket, and the stop check above ends the loop.
          l.retry.async_wait([loop](const boost::system::error_code& cancelled) mutable {
            if (!cancelled) accept_next(std::move(loop));
          });
          return;
        }
        boost::system::error_code no_peer;
        const tcp::endpoint peer = socket.remote_endpoint(no_peer);
        // fetch_add answers the count before this peer: with 64 served it gives 64, so this one is
        // closed and its place given back. A peer already gone short-circuits the test and was
        // never counted.
        if (no_peer || l.connections->fetch_add(1) >= kMaxOverlayConnections) {
          if (!no_peer) l.connections->fetch_sub(1);
          boost::system::error_code ignored;
          socket.close(ignored);
        } else {
          ConnectionContext context{
              .server = loop->server,
              .stop = loop->stop,
              .key = loop->key,
              .port = loop->port,
              .on_this_computer = judged_on_this_computer(*loop->server, peer),
              .place = std::make_shared<const ConnectionPlace>(l.connections)};
          serve_overlay_connection(std::move(socket), std::move(context));
        }
        accept_next(std::move(loop));
      });
}

// Closes the listening socket on its strand, then marks the server ended (a restart that saw
// `ended` can bind the same port).
void close_listener(const std::shared_ptr<OverlayListener>& listener,
                    std::shared_ptr<std::atomic<bool>> ended) {
  // Posted because the acceptor and the timer may only be touched on the strand. `ended` is set
  // last, so whoever sees it true knows the descriptor is closed.
  asio::post(listener->strand, [listener, ended = std::move(ended)] {
    boost::system::error_code ignored;
    listener->retry.cancel();
    listener->acceptor.close(ignored);
    ended->store(true);
  });
}

// Takes the record out of the slot (the caller holds the slot's lock) and stops it.
std::optional<RunningOverlayServer> take_and_stop(OverlayServer& server) {
  std::optional<RunningOverlayServer> running;
  running.swap(server.server);
  if (running) {
    // Set before the close is posted, so the accept that the close aborts finds it set.
    running->stop->store(true);
    if (running->listener) close_listener(running->listener, running->ended);
  }
  return running;
}

bool same_key_or_none(const std::shared_ptr<const std::string>& running,
                      const std::optional<std::string>& given) {
  // A null pointer and an empty optional both mean no key: two absent keys match, one present and
  // one absent do not.
  if (!running || !given) return !running && !given;
  return *running == *given;
}

}  // namespace

// The first call builds the pool and starts its threads; later calls, from any thread, get the
// same context.
asio::io_context& overlay_pool() {
  // Never destroyed: its threads run until the process ends, past static destruction.
  static asio::io_context* const pool = [] {
    auto* context = new asio::io_context(kPoolThreads);
    // Held by a static, so the pool never runs out of work and the leak check sees it reachable.
    static const auto* const work =
        new asio::executor_work_guard<asio::io_context::executor_type>(context->get_executor());
    (void)work;
    for (int i = 0; i < kPoolThreads; ++i) {
      std::thread([context] {
        pthread_setname_np(pthread_self(), "gt7-overlay");
        // An exception from a handler leaves run() but does not stop the context, so the thread
        // can enter run() again without a restart. Without the catch it would end the process.
        while (true) {
          try {
            context->run();
            return;
          } catch (const std::exception& e) {
            log::error(kOverlayLogTarget, std::string("overlay task failed: ") + e.what());
          }
        }
      }).detach();
    }
    return context;
  }();
  return *pool;
}

void stop_overlay_server(OverlayServer& server) {
  std::optional<RunningOverlayServer> stopped;
  {
    // Held only to empty the slot, so overlay_port and overlay_lan_enabled don't block during the
    // wait below.
    std::lock_guard lock(server.server_mutex);
    stopped = take_and_stop(server);
  }
  // The close runs on the listener's strand within microseconds; waiting for it (at most
  // 100 ms) lets a start right after this one bind the same port on its first try.
  for (auto waited = 0ms; stopped && !stopped->ended->load() && waited < kStopWait; waited += 1ms)
    std::this_thread::sleep_for(1ms);
  overlay_hub_close_all(server.hub);
}

Result<std::uint16_t> start_overlay_server(OverlayServer& server, std::uint16_t port,
                                           std::optional<std::string> key) {
  // Checked before the lock and the slot, so a bad key leaves a running server as it was.
  if (key && !valid_lan_key(*key)) return fail("invalid key");
  // Held through the whole start, waits included, so two starts cannot both find the slot empty;
  // other users of the slot wait meanwhile.
  std::lock_guard lock(server.server_mutex);
  std::uint16_t first = port == 0 ? kOverlayDefaultPort : port;
  if (server.server) {
    if (same_key_or_none(server.server->key, key)) return server.server->port;
    // The running port wins over the `port` argument: a server on 37852 given a new key tries
    // 37852 first, even when asked for 0.
    first = server.server->port;
    // Copied first, since take_and_stop empties the slot and its returned record is dropped here.
    const auto ended = server.server->ended;
    take_and_stop(server);
    for (int look = 0; look < kEndedLooks && !ended->load(); ++look)
      std::this_thread::sleep_for(kEndedPause);
    overlay_hub_close_all(server.hub);
  }
  const bool lan = key.has_value();
  const std::string address_text = server.net.listen_address ? server.net.listen_address(lan)
                                   : lan                     ? "0.0.0.0"
                                                             : "127.0.0.1";
  boost::system::error_code bad_address;
  const auto at = asio::ip::make_address_v4(address_text, bad_address);
  if (bad_address) return fail("no free port from " + std::to_string(first));
  // Never run: opening, binding and listening are synchronous. It must be declared before `bound`,
  // whose acceptor has to be destroyed first.
  asio::io_context binding;
  auto bound = listen_from(binding, at, first);
  if (!bound) return fail("no free port from " + std::to_string(first));

  RunningOverlayServer running;
  running.port = bound->second;
  if (key) running.key = std::make_shared<const std::string>(std::move(*key));
  try {
    running.listener = std::make_shared<OverlayListener>(std::move(bound->first));
  } catch (const std::exception& e) {
    return fail(std::string(e.what()));
  }
  // Shares the flags with the record in the slot, which is how take_and_stop reaches the loop.
  // shared_from_this needs a server owned by a shared_ptr, as new_overlay_server makes it.
  auto loop = std::make_shared<AcceptLoop>(AcceptLoop{.listener = running.listener,
                                                      .server = server.shared_from_this(),
                                                      .stop = running.stop,
                                                      .ended = running.ended,
                                                      .key = running.key,
                                                      .port = running.port});
  // May run before the slot is filled below; the loop reads its own copies of the port, key and
  // flags, not the slot.
  asio::post(running.listener->strand, [loop] { accept_next(loop); });
  log::info(kOverlayLogTarget, "overlay server on port " + std::to_string(running.port) +
                                   (lan ? " (home network)" : " (this computer only)"));
  server.server = std::move(running);
  return server.server->port;
}

std::optional<std::string> lan_address_through(std::string_view ip, std::uint16_t port) {
  asio::io_context context;
  asio::ip::udp::socket probe(context);
  boost::system::error_code failed;
  const auto target = asio::ip::make_address_v4(std::string(ip), failed);
  if (!failed) probe.open(asio::ip::udp::v4(), failed);
  if (!failed) probe.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), 0), failed);
  if (!failed) probe.connect(asio::ip::udp::endpoint(target, port), failed);
  if (failed) return std::nullopt;
  const auto local = probe.local_endpoint(failed);
  if (failed || !local.address().is_v4()) return std::nullopt;
  const auto address = local.address().to_v4();
  if (address.is_unspecified() || address.to_bytes()[0] == 127) return std::nullopt;
  return address.to_string();
}

std::optional<std::string> lan_address() { return lan_address_through("192.0.2.1", 9); }

}  // namespace varnell_core::overlay

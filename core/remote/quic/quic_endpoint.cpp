// The endpoint's socket, timer and waits, and the public faces of connections and streams.

#include "remote/quic/quic_endpoint.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <ngtcp2/ngtcp2_crypto.h>
#include <pthread.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cstring>
#include <exception>

#include "log/log.h"
#include "remote/quic/quic_private.h"

namespace varnell_core::remote::quic {
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
// Runs one UDP socket with its own I/O thread and gives callers blocking calls on top. The
// thread's receive and timer handlers feed packets and expiries into the connections; application
// threads change the same state in the public methods. Both sides take the endpoint's lock, and a
// waiting call gives it up until a wake shows that its condition may hold. A blocking call must
// therefore not run on the I/O thread, which has to make the progress it waits for.
// Endpoint::close ends the connections, the socket and the timers, after which the thread can run
// out.
constexpr std::string_view kLogTarget = "gt7::remote";

// Keeps exactly one receive outstanding, since rx_buffer and rx_from are shared by all of them:
// the next starts only after on_datagram is done with the bytes. The handler holds the endpoint
// state alive. Closing the socket completes the receive with an error, and the chain stops.
void EndpointState::start_receive() {
  socket.async_receive_from(
      asio::buffer(rx_buffer), rx_from,
      [self = shared_from_this()](const boost::system::error_code& error, std::size_t size) {
        EndpointLock lock(*self);
        if (error || self->closed) return;
        sockaddr_in from{};
        if (self->rx_from.data()->sa_family == AF_INET)
          std::memcpy(&from, self->rx_from.data(), sizeof from);
        self->on_datagram(std::span(self->rx_buffer.data(), size), from);
        self->start_receive();
      });
}

// Past this, an expiry is the far timer's.
constexpr ngtcp2_tstamp kFarExpiry = NGTCP2_SECONDS;

// Makes sure a wait ends no later than the earliest expiry of the live connections. UINT64_MAX
// stands for no expiry, and in a timer's `at` for no wait, so with nothing live the function
// returns without arming.
void EndpointState::arm_timer() {
  if (closed) return;
  ngtcp2_tstamp next = UINT64_MAX;
  for (const auto& c : live)
    if (c->conn) next = std::min(next, ngtcp2_conn_get_expiry(c->conn));
  // A wait that ends no later than the next expiry is kept, early or not: moving it would
  // cancel it, and Asio completes a cancelled wait on a worker, a wake-up at every flush
  // (every packet moves the idle and loss timers). An early end finds nothing due and arms
  // again from there.
  if (next >= std::min(near_timer.at, far_timer.at)) return;
  // An expiry 25 ms away goes to the near timer, one 10 s away to the far timer. One already past
  // is armed with a wait of 0, so it is handled on the I/O thread rather than inside the caller's
  // flush.
  const ngtcp2_tstamp now = now_ts();
  // A packet's loss timer ends with its acknowledgement, so the near wait has often ended,
  // early, by the next packet: armed again then without a cancel. The far limits stay on
  // their own wait meanwhile.
  Wake& wake = next > now && next - now > kFarExpiry ? far_timer : near_timer;
  wake.at = next;
  wake.timer.expires_after(std::chrono::nanoseconds(next > now ? next - now : 0));
  // Arming a timer again cancels its earlier wait, which then arrives here with an error. It must
  // leave `at` alone, because that value already belongs to the newer wait. `wake` is a reference
  // into the endpoint state, which `self` keeps alive.
  wake.timer.async_wait([self = shared_from_this(), &wake](const boost::system::error_code& error) {
    if (error) return;
    EndpointLock lock(*self);
    // Cleared before on_timer, or arm_timer would take this finished wait for a running one and
    // arm nothing.
    wake.at = UINT64_MAX;
    self->on_timer();
  });
}

void EndpointState::on_timer() {
  if (closed) return;
  const ngtcp2_tstamp now = now_ts();
  // A copy, because end removes connections from `live` during the loop. It also keeps each
  // connection alive until its turn is over.
  const std::vector<std::shared_ptr<ConnectionState>> due(live.begin(), live.end());
  for (const auto& c : due) {
    if (c->ended || ngtcp2_conn_get_expiry(c->conn) > now) continue;
    // Lets ngtcp2 act on the expiry. The two time-outs end the connection without a packet to the
    // peer; otherwise flush sends what the expiry made due, such as a loss probe or a keep-alive.
    const int rv = ngtcp2_conn_handle_expiry(c->conn, now);
    if (rv == NGTCP2_ERR_IDLE_CLOSE) {
      end(*c, "timed out");
    } else if (rv == NGTCP2_ERR_HANDSHAKE_TIMEOUT) {
      end(*c, "timeout");
    } else if (rv != 0) {
      end(*c, std::string("connection failed: ") + ngtcp2_strerror(rv));
    } else {
      flush(*c);
    }
  }
  arm_timer();
}

// --- Incoming ---------------------------------------------------------------------------

Incoming::Incoming(std::shared_ptr<EndpointState> endpoint, std::unique_ptr<Pending> pending)
    : endpoint_(std::move(endpoint)), pending_(std::move(pending)) {}
// The move leaves the source with a null pending_, so the source's destructor refuses nothing.
Incoming::Incoming(Incoming&&) noexcept = default;
Incoming& Incoming::operator=(Incoming&&) noexcept = default;
// An attempt that was neither accepted nor refused is refused here, so the client gets an answer
// instead of waiting for its time-out.
Incoming::~Incoming() { refuse(); }

// Answers without creating a connection: the header is read again from the kept datagram and its
// two ids are swapped for the reply. Without a pending attempt it returns before taking the lock,
// which matters in Endpoint::accept, where a moved-from Incoming is destroyed while the lock is
// held.
void Incoming::refuse() {
  if (!pending_ || !endpoint_) return;
  EndpointLock lock(*endpoint_);
  auto& ep = *endpoint_;
  ep.pending_keys.erase(pending_->key);
  std::array<std::uint8_t, 1500> buffer{};
  ngtcp2_pkt_hd hd{};
  if (ngtcp2_accept(&hd, pending_->datagram.data(), pending_->datagram.size()) == 0) {
    const ngtcp2_ssize n =
        ngtcp2_crypto_write_connection_close(buffer.data(), buffer.size(), hd.version, &hd.scid,
                                             &hd.dcid, NGTCP2_CONNECTION_REFUSED, nullptr, 0);
    if (n > 0 && !ep.closed)
      ep.send_datagram(std::span(buffer.data(), static_cast<std::size_t>(n)), pending_->remote);
  }
  pending_.reset();
}

// Makes the server side of the attempt and waits up to `limit` for the handshake. The attempt is
// used up whatever the result: pending_ is moved out first, so a second call gives "no attempt"
// and the destructor sends no refusal.
Result<std::shared_ptr<Connection>> Incoming::accept(std::chrono::milliseconds limit) {
  if (!pending_ || !endpoint_) return fail("no attempt");
  auto pending = std::move(pending_);
  auto& ep = *endpoint_;
  EndpointLock lock(ep);
  ep.pending_keys.erase(pending->key);
  if (ep.closed) return fail("endpoint closed");
  // The header again, over the kept copy: the first one pointed into the socket's buffer.
  ngtcp2_pkt_hd hd{};
  if (ngtcp2_accept(&hd, pending->datagram.data(), pending->datagram.size()) != 0)
    return fail("not an initial packet");
  VARNELL_ASSIGN_OR_RETURN(auto c,
                           ep.start_connection(true, pending->remote, &hd, ep.options.alpn));
  // Replays the client's first packet. start_connection has just entered the id that packet is
  // addressed to, so on_datagram now finds the connection, and its flush sends the server's first
  // answer.
  ep.on_datagram(pending->datagram, pending->remote);
  const auto deadline = Clock::now() + limit;
  lock.wait_until(deadline, [&] { return c->handshake_done || c->ended; });
  if (c->handshake_done && !c->ended) return std::make_shared<Connection>(c);
  if (!c->ended) ep.close_with(*c, NGTCP2_CONNECTION_REFUSED, "", false);
  // "closed" here means that this side gave up: at the limit just above, or because the endpoint
  // was closed during the wait. Both are reported as "timeout"; other reasons pass through.
  return fail(c->end_reason == "closed" ? std::string("timeout") : c->end_reason);
}

// --- Streams ------------------------------------------------------------------------------

Result<std::size_t, wire::StreamFault> SendHalf::write_some(std::span<const std::uint8_t> bytes) {
  // Blocks while kSendBuffer or more bytes are unacknowledged, so a slow peer slows the writer
  // down instead of growing the queue. The result says how many bytes were queued, not that they
  // arrived.
  auto& c = *conn_;
  auto& ep = *c.ep;
  EndpointLock lock(ep);
  lock.wait([&] {
    return c.ended || c.tx_stopped || c.tx_reset || c.fin_wanted ||
           c.tx_end - c.tx_base < kSendBuffer;
  });
  if (c.tx_stopped) return fail(wire::StreamFault{wire::StreamEnd::Stopped, *c.tx_stopped});
  if (c.tx_reset || c.fin_wanted) return fail(wire::StreamFault{wire::StreamEnd::Closed, 0});
  if (c.ended) return fail(wire::StreamFault{wire::StreamEnd::ConnectionLost, 0});
  const std::size_t room = kSendBuffer - static_cast<std::size_t>(c.tx_end - c.tx_base);
  // At most 262144 bytes (256 << 10) go into one chunk. Room comes back only when a whole chunk is
  // acknowledged, so smaller chunks free it in steps. The bytes are copied, and the caller may
  // reuse its buffer at once.
  const std::size_t take = std::min({bytes.size(), room, std::size_t{256} << 10});
  c.tx.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
  c.tx_end += take;
  ep.flush(c);
  return take;
}

// Each round takes at least one byte, because write_some returns only with room in the buffer or
// with a fault. On a fault, the earlier parts may already have been sent.
Status<wire::StreamFault> SendHalf::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto written = write_some(bytes);
    if (!written) return fail(written.error());
    bytes = bytes.subspan(*written);
  }
  return Unit{};
}

// Marks the end of the stream after the bytes already queued and returns without waiting for
// delivery. Later writes get Closed. The Connection has to be kept until the peer has everything,
// as closing it drops what is unsent.
void SendHalf::finish() {
  auto& c = *conn_;
  EndpointLock lock(*c.ep);
  if (c.fin_wanted || c.tx_reset || c.ended) return;
  c.fin_wanted = true;
  c.ep->flush(c);
  c.ep->wake();
}

// Gives up the sending direction: flush offers no more stream bytes once tx_reset is set, and the
// flush here carries the reset with its code to the peer.
void SendHalf::reset(std::uint64_t code) {
  auto& c = *conn_;
  EndpointLock lock(*c.ep);
  if (c.tx_reset || c.ended || c.sid < 0) return;
  c.tx_reset = true;
  ngtcp2_conn_shutdown_stream_write(c.conn, c.sid, code);
  c.ep->flush(c);
  c.ep->wake();
}

// Returns between one byte and out.size() bytes as soon as some have arrived. Bytes already
// buffered come before any ending, so data that arrived ahead of a FIN, a reset or the loss of the
// connection is still delivered.
Result<std::size_t, wire::StreamFault> RecvHalf::read_some(std::span<std::uint8_t> out) {
  auto& c = *conn_;
  auto& ep = *c.ep;
  EndpointLock lock(ep);
  const auto ready = [&] {
    return !c.rx.empty() || c.rx_fin || c.rx_reset || c.ended || c.rx_stopped;
  };
  if (deadline_) {
    if (!lock.wait_until(*deadline_, ready)) {
      // A passed deadline gives the same fault as a lost connection; timed_out_ is what tells the
      // two apart.
      timed_out_ = true;
      return fail(wire::StreamFault{wire::StreamEnd::ConnectionLost, 0});
    }
  } else {
    lock.wait(ready);
  }
  if (!c.rx.empty()) {
    const std::size_t n = std::min(out.size(), c.rx.size());
    std::copy_n(c.rx.begin(), n, out.begin());
    c.rx.erase(c.rx.begin(), c.rx.begin() + static_cast<std::ptrdiff_t>(n));
    if (!c.ended) {
      // The windows move on by what the reader took, never by what merely arrived.
      ngtcp2_conn_extend_max_stream_offset(c.conn, c.sid, n);
      // The connection has a window of its own beside the stream's. Were it not widened as well,
      // the peer would stall once it had sent kConnectionWindow bytes in total. The flush then
      // sends both updates.
      ngtcp2_conn_extend_max_offset(c.conn, n);
      ep.flush(c);
    }
    return n;
  }
  if (c.rx_stopped) return fail(wire::StreamFault{wire::StreamEnd::Closed, 0});
  if (c.rx_reset) return fail(wire::StreamFault{wire::StreamEnd::Reset, *c.rx_reset});
  if (c.rx_fin) return fail(wire::StreamFault{wire::StreamEnd::Finished, 0});
  return fail(wire::StreamFault{wire::StreamEnd::ConnectionLost, 0});
}

// deadline_ is a point in time, so it covers the whole read and does not start again with each
// part. On a fault, the bytes already taken are in the caller's buffer and gone from the stream.
Status<wire::StreamFault> RecvHalf::read_exact(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    auto n = read_some(out);
    if (!n) return fail(n.error());
    out = out.subspan(*n);
  }
  return Unit{};
}

// Drops what is buffered and asks the peer to stop sending. A reader blocked in read_some wakes
// and gets Closed.
void RecvHalf::stop(std::uint64_t code) {
  auto& c = *conn_;
  EndpointLock lock(*c.ep);
  if (c.rx_stopped || c.ended || c.sid < 0) return;
  c.rx_stopped = true;
  c.rx.clear();
  ngtcp2_conn_shutdown_stream_read(c.conn, c.sid, code);
  c.ep->flush(c);
  c.ep->wake();
}

// --- Connection ---------------------------------------------------------------------------

// A connection nobody holds any more is closed (code 0), or keep-alive would hold it open.
Connection::~Connection() {
  EndpointLock lock(*state_->ep);
  // Does nothing if the connection has already ended. Otherwise queued bytes not yet sent are
  // lost, because flush returns at once for an ended connection. Stream halves still held stay
  // usable as objects: a reader gets the buffered bytes first and then ConnectionLost.
  state_->ep->close_with(*state_, 0, "", true);
}

// Works once per connection, since sid is never cleared. QUIC announces a stream with its first
// frame, so the peer's accept_bi returns only after something was written here.
Result<BiStream> Connection::open_bi() {
  auto& c = *state_;
  EndpointLock lock(*c.ep);
  if (c.ended) return fail(c.end_reason);
  if (c.sid >= 0) return fail("the stream is open already");
  std::int64_t sid = -1;
  const int rv = ngtcp2_conn_open_bidi_stream(c.conn, &sid, nullptr);
  if (rv != 0) return fail(std::string("cannot open a stream: ") + ngtcp2_strerror(rv));
  c.sid = sid;
  c.stream_opened_by_us = true;
  return BiStream{std::make_shared<SendHalf>(state_), std::make_shared<RecvHalf>(state_)};
}

Result<BiStream> Connection::accept_bi(std::chrono::milliseconds limit) {
  auto& c = *state_;
  EndpointLock lock(*c.ep);
  lock.wait_until(Clock::now() + limit, [&] { return c.sid >= 0 || c.ended; });
  // Looked at before `ended`: a peer may send its message and close at once, and the received
  // bytes are still worth reading.
  if (c.sid >= 0 && !c.stream_opened_by_us)
    return BiStream{std::make_shared<SendHalf>(state_), std::make_shared<RecvHalf>(state_)};
  if (c.ended) return fail(c.end_reason);
  return fail("timeout");
}

void Connection::close(std::uint64_t code, std::string_view reason) {
  EndpointLock lock(*state_->ep);
  state_->ep->close_with(*state_, code, reason, true);
}

std::string Connection::path() const {
  EndpointLock lock(*state_->ep);
  // This layer knows only direct addresses, so it never answers "relay".
  return state_->handshake_done ? "direct" : "connecting";
}

std::optional<std::string> Connection::close_reason() const {
  EndpointLock lock(*state_->ep);
  if (!state_->ended) return std::nullopt;
  return state_->end_reason;
}

// Set only when the peer closed with an application code. A driver closing with
// kCloseSharingStopped gives the pair 2 and "sharing stopped" here, while close_reason gives
// "closed by peer application with code 2".
std::optional<std::pair<std::uint64_t, std::string>> Connection::peer_application_close() const {
  EndpointLock lock(*state_->ep);
  return state_->peer_app_close;
}

// --- Endpoint -----------------------------------------------------------------------------

EndpointState::~EndpointState() {
  // The last holder may be the I/O thread itself, letting go once its context ran out.
  if (io_thread.joinable()) {
    // A thread that joins itself would fail with a deadlock error, so in that case it is let go.
    if (io_thread.get_id() == std::this_thread::get_id())
      io_thread.detach();
    else
      io_thread.join();
  }
}

// io_work keeps run() from returning while no operation is outstanding. The thread holds the
// endpoint state, so the state cannot go away before run() returns, and that needs close to
// release io_work. Linux limits a thread name to 15 characters; a longer one would be rejected
// whole, hence the cut.
void EndpointState::start_io(const std::string& thread_name) {
  io_work.emplace(io.get_executor());
  io_thread = std::thread([self = shared_from_this()] {
    try {
      self->io.run();
    } catch (const std::exception& error) {
      // Our handlers throw nothing; a failure of Asio itself ends the endpoint's I/O.
      log::error(kLogTarget, std::string("the endpoint's I/O stopped: ") + error.what());
    }
  });
  pthread_setname_np(io_thread.native_handle(), thread_name.substr(0, 15).c_str());
}

Result<std::shared_ptr<Endpoint>> Endpoint::bind(async::Runtime&, EndpointOptions options) {
  auto state = std::make_shared<EndpointState>();
  in_addr address{};
  if (::inet_pton(AF_INET, options.bind_address.c_str(), &address) != 1)
    return fail("not an IPv4 address: " + options.bind_address);
  VARNELL_ASSIGN_OR_RETURN(state->identity, make_identity());
  boost::system::error_code error;
  // inet_pton gives the address in network byte order and make_address_v4 expects host order,
  // hence the ntohl.
  const asio::ip::udp::endpoint where(asio::ip::make_address_v4(ntohl(address.s_addr)),
                                      options.port);
  state->socket.open(asio::ip::udp::v4(), error);
  if (!error) state->socket.bind(where, error);
  if (error) return fail(error.message());
  // Read back from the socket because a requested port of 0 lets the system choose one. port and
  // current_address report this value.
  const auto bound = state->socket.local_endpoint(error);
  if (error) return fail(error.message());
  std::memcpy(&state->local, bound.data(), sizeof state->local);
  state->options = std::move(options);
  {
    EndpointLock lock(*state);
    state->start_receive();
  }
  state->start_io(state->options.thread_name);
  return std::shared_ptr<Endpoint>(new Endpoint(std::move(state)));
}

// The join comes after close has released the lock, because the last handlers still need it to
// finish. Connections may outlive the Endpoint, since they hold the state, but they have ended by
// then.
Endpoint::~Endpoint() {
  close();
  if (state_->io_thread.joinable() && state_->io_thread.get_id() != std::this_thread::get_id())
    state_->io_thread.join();
}

std::uint16_t Endpoint::port() const { return ntohs(state_->local.sin_port); }

wire::EndpointAddress Endpoint::current_address() const {
  wire::EndpointAddress address;
  address.id = state_->identity->id;
  const std::uint16_t bound_port = port();
  auto add = [&](in_addr a) {
    wire::IpEntry entry;
    entry.family = 0;
    std::memcpy(entry.bytes.data(), &a.s_addr, 4);
    entry.port = bound_port;
    address.ips.push_back(entry);
  };
  // A socket bound to one address offers just that one. The wildcard address is no target for a
  // peer, so it is replaced by the IPv4 address of every interface, loopback included.
  if (state_->local.sin_addr.s_addr != htonl(INADDR_ANY)) {
    add(state_->local.sin_addr);
  } else if (ifaddrs* list = nullptr; ::getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next)
      if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
        add(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
    ::freeifaddrs(list);
  }
  wire::sort_entries(address);
  return address;
}

// Gives nothing both at the limit and on a closed endpoint; closed() tells the two apart. The
// handshake has not begun yet, and the caller decides with Incoming's accept or refuse.
std::optional<Incoming> Endpoint::accept(std::chrono::milliseconds limit) {
  EndpointLock lock(*state_);
  lock.wait_until(Clock::now() + limit, [&] { return state_->closed || !state_->pending.empty(); });
  if (state_->closed || state_->pending.empty()) return std::nullopt;
  auto pending = std::move(state_->pending.front());
  state_->pending.pop_front();
  return Incoming(state_, std::move(pending));
}

// Tries all IPv4 addresses at once under one common limit and keeps the first that completes its
// handshake with the pinned key. An unreachable address thus costs no extra time when another one
// works.
Result<std::shared_ptr<Connection>> Endpoint::connect(const wire::EndpointAddress& address,
                                                      std::string_view alpn,
                                                      std::chrono::milliseconds limit) {
  auto& ep = *state_;
  EndpointLock lock(ep);
  if (ep.closed) return fail("endpoint closed");
  std::vector<std::shared_ptr<ConnectionState>> attempts;
  for (const auto& entry : address.ips) {
    if (entry.family != 0) continue;  // the socket is IPv4
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr.s_addr, entry.bytes.data(), 4);
    to.sin_port = htons(entry.port);
    VARNELL_ASSIGN_OR_RETURN(auto c, ep.start_connection(false, to, nullptr, alpn));
    // Set before the flush below sends the first packet; the lock is held throughout, so no answer
    // can be checked before the key is in place.
    c->pinned = address.id;
    attempts.push_back(c);
    ep.flush(*c);
  }
  if (attempts.empty()) return fail("no direct address");
  auto winner = [&]() -> std::shared_ptr<ConnectionState> {
    for (const auto& c : attempts)
      if (c->handshake_done && !c->ended) return c;
    return nullptr;
  };
  const auto all_ended = [&] {
    return std::all_of(attempts.begin(), attempts.end(), [](const auto& c) { return c->ended; });
  };
  lock.wait_until(Clock::now() + limit, [&] { return winner() || all_ended(); });
  auto won = winner();
  // Closes the losers, and at the limit every attempt still running. Those get the reason
  // "closed", while attempts that failed earlier keep their own.
  for (const auto& c : attempts)
    if (c != won) ep.close_with(*c, 0, "", true);
  if (won) return std::make_shared<Connection>(won);
  // A wrong key is reported first, whichever address it came from, because it says more than a
  // time-out on another address.
  for (const auto& c : attempts)
    if (c->key_mismatch) return fail(c->end_reason);
  // Every attempt has ended by now, so the reason decides. If the first address was refused while
  // the second was still running at the limit, the result is "connection refused"; if the first
  // was cut off itself, it is "timeout".
  if (all_ended() && attempts.front()->end_reason != "closed")
    return fail(attempts.front()->end_reason);
  return fail("timeout");
}

// Handles the bytes as if they had come through the socket from the given port on the loopback
// address.
void Endpoint::feed_datagram(std::span<const std::uint8_t> datagram, std::uint16_t port) {
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  from.sin_port = htons(port);
  EndpointLock lock(*state_);
  if (!state_->closed) state_->on_datagram(datagram, from);
}

// Counts attempts still in the queue. One that Endpoint::accept has handed out is no longer
// included, even if it is undecided.
std::size_t Endpoint::pending_attempts() const {
  EndpointLock lock(*state_);
  return state_->pending.size();
}

std::size_t Endpoint::live_connections() const {
  EndpointLock lock(*state_);
  return state_->live.size();
}

bool Endpoint::closed() const {
  EndpointLock lock(*state_);
  return state_->closed;
}

// Repeated calls do nothing. The connections are closed while the socket is still open, or their
// close packets could not be sent; waiting attempts are dropped without an answer. `open` is a
// copy because close_with removes entries from `live`.
void Endpoint::close() {
  auto& ep = *state_;
  EndpointLock lock(ep);
  if (ep.closed) return;
  const std::vector<std::shared_ptr<ConnectionState>> open(ep.live.begin(), ep.live.end());
  for (const auto& c : open) ep.close_with(*c, 0, "", true);
  ep.pending.clear();
  ep.pending_keys.clear();
  ep.closed = true;
  boost::system::error_code ignored;
  ep.near_timer.timer.cancel();
  ep.far_timer.timer.cancel();
  ep.socket.close(ignored);
  // The cancelled waits complete, and then the I/O thread's context runs out.
  ep.io_work.reset();
  // Wakes the threads blocked in accept, connect, reads and writes, which now find the endpoint
  // closed or their connection ended.
  ep.wake();
}

}  // namespace varnell_core::remote::quic

#pragma once

// The peer link's QUIC endpoint: one UDP socket, a fresh Ed25519 identity at every bind, the
// link's one application protocol, and connections with one bidirectional stream each. Our
// layer over ngtcp2 and GnuTLS, whose types stay in this folder's .cpp files.
//
// Threads: the socket's reads and the connections' timers run on the endpoint's own I/O
// thread, from the bind until the close; the calls below may come from any other thread (a
// task of the link runtime, a blocking-pool job, a test) and wait with a limit.
//
// Only direct addresses are used: no relay servers, no discovery, no hole punching. 0-RTT is
// never offered.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "remote/wire/endpoint_ticket.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::async {
class Runtime;
}  // namespace varnell_core::async

namespace varnell_core::remote::quic {

// The link's application protocol identifier, required by the server side.
inline constexpr std::string_view kLinkAlpn = "orvane7/engineer/1";

// Flow-control windows: a stream's and a connection's, extended as the reader consumes.
inline constexpr std::uint64_t kStreamWindow = 2ull << 20;
inline constexpr std::uint64_t kConnectionWindow = 8ull << 20;
inline constexpr std::chrono::milliseconds kIdleTimeout{30'000};

struct EndpointOptions {
  std::string bind_address = "127.0.0.1";  // IPv4 text; "0.0.0.0" in the program
  std::uint16_t port = 0;                  // 0: any free port
  std::string alpn{kLinkAlpn};
  bool server = false;  // takes in connections (the share endpoint)
  std::chrono::milliseconds idle_timeout = kIdleTimeout;
  std::string thread_name = "gt7-remote-io";  // the I/O thread's, at most 15 bytes
  // A test seam for a lossy network: asked for every datagram before it is sent; false drops
  // it. Called with the endpoint's lock held, from any thread.
  std::function<bool(std::span<const std::uint8_t>)> send_filter;
};

class Connection;
class Endpoint;
struct EndpointState;
struct ConnectionState;

// An attempt to connect that the server has not taken in yet: only the client's first
// datagram is kept, no TLS state. Accept or refuse it once; dropping it unanswered refuses it.
class Incoming {
 public:
  Incoming(Incoming&&) noexcept;
  Incoming& operator=(Incoming&&) noexcept;
  ~Incoming();

  // Runs the handshake; the connection once it completed, or why not within `limit`.
  Result<std::shared_ptr<Connection>> accept(std::chrono::milliseconds limit);
  // Answers with CONNECTION_REFUSED at once.
  void refuse();

  struct Pending;

 private:
  friend class Endpoint;
  Incoming(std::shared_ptr<EndpointState> endpoint, std::unique_ptr<Pending> pending);
  std::shared_ptr<EndpointState> endpoint_;
  std::unique_ptr<Pending> pending_;
};

// The sending half of a connection's stream. One writer at a time.
class SendHalf final : public wire::LinkSendStream {
 public:
  explicit SendHalf(std::shared_ptr<ConnectionState> connection) : conn_(std::move(connection)) {}
  // Waits while the peer's window and our send buffer are full.
  Result<std::size_t, wire::StreamFault> write_some(std::span<const std::uint8_t> bytes) override;
  void finish() override;
  // Writes every byte or fails.
  Status<wire::StreamFault> write_all(std::span<const std::uint8_t> bytes);
  // Abandons the sending side with an application error code (the peer reads Reset).
  void reset(std::uint64_t code);

 private:
  std::shared_ptr<ConnectionState> conn_;
};

// The receiving half. One reader at a time.
class RecvHalf final : public wire::LinkReceiveStream {
 public:
  explicit RecvHalf(std::shared_ptr<ConnectionState> connection) : conn_(std::move(connection)) {}
  Result<std::size_t, wire::StreamFault> read_some(std::span<std::uint8_t> out) override;
  // Fills `out` whole, or fails.
  Status<wire::StreamFault> read_exact(std::span<std::uint8_t> out);
  // Asks the peer to stop sending (the peer's writes fail as Stopped with `code`).
  void stop(std::uint64_t code);
  // A limit for the reads from now on (none: the connection's idle time-out only); a read
  // still waiting at it fails as ConnectionLost and timed_out() turns true.
  void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
    deadline_ = deadline;
  }
  bool timed_out() const { return timed_out_; }

 private:
  std::shared_ptr<ConnectionState> conn_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool timed_out_ = false;
};

struct BiStream {
  std::shared_ptr<SendHalf> send;
  std::shared_ptr<RecvHalf> recv;
};

// One QUIC connection. Any thread; held by whoever uses it, closed (code 0) and freed with the
// last holder.
class Connection {
 public:
  explicit Connection(std::shared_ptr<ConnectionState> state) : state_(std::move(state)) {}
  ~Connection();

  // The client's one stream (the server refuses more than one).
  Result<BiStream> open_bi();
  // Waits for the peer's stream.
  Result<BiStream> accept_bi(std::chrono::milliseconds limit);
  // Closes with an application code and reason; never waits. Again: no further effect.
  void close(std::uint64_t code, std::string_view reason);
  // "connecting" until the handshake completed, then "direct".
  std::string path() const;
  // Why the connection ended ("closed by peer application with code N" when the peer's
  // application closed it), or nothing while it is open.
  std::optional<std::string> close_reason() const;
  // The peer's application close code and reason, when it closed it that way.
  std::optional<std::pair<std::uint64_t, std::string>> peer_application_close() const;

 private:
  friend struct EndpointTestAccess;  // quic_test_access.h
  std::shared_ptr<ConnectionState> state_;
};

class Endpoint {
 public:
  // Binds the socket and makes the identity; fails with the system's or TLS library's text.
  // The endpoint belongs to `runtime`'s part of the program, whose tasks use it; its I/O runs
  // on its own thread.
  static Result<std::shared_ptr<Endpoint>> bind(async::Runtime& runtime, EndpointOptions options);
  // Closes, and waits for the I/O thread to end.
  ~Endpoint();
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  // The endpoint id (the Ed25519 public key), each local IPv4 address with the bound port
  // (only the bind address when it is not 0.0.0.0) and no relays.
  wire::EndpointAddress current_address() const;
  std::uint16_t port() const;

  // Server: the next attempt to connect, or nothing after close() or when `limit` passed.
  std::optional<Incoming> accept(std::chrono::milliseconds limit);

  // Client: dials every direct entry of `address` at once; the first handshake completed with
  // the key the address names wins. Relay and custom entries are never dialled. Fails with
  // "timeout" past `limit`, else with the handshake's reason ("peer key does not match the
  // code", "connection refused", …).
  Result<std::shared_ptr<Connection>> connect(const wire::EndpointAddress& address,
                                              std::string_view alpn,
                                              std::chrono::milliseconds limit);

  // Graceful close: every connection closed (code 0), the socket shut; later accepts yield
  // nothing. Waits at most a moment for the closes to leave.
  void close();
  bool closed() const;

  // For tests and the fuzz target: a datagram handled as if it came from 127.0.0.1:`port`,
  // the attempts waiting for accept, the connections alive.
  void feed_datagram(std::span<const std::uint8_t> datagram, std::uint16_t port);
  std::size_t pending_attempts() const;
  std::size_t live_connections() const;

 private:
  friend struct EndpointTestAccess;  // quic_test_access.h
  explicit Endpoint(std::shared_ptr<EndpointState> state) : state_(std::move(state)) {}
  std::shared_ptr<EndpointState> state_;
};

}  // namespace varnell_core::remote::quic

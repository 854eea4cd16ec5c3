#pragma once

// The QUIC layer's shared state, for this folder's .cpp files only: the TLS identity and
// sessions, the endpoint and its connections. The endpoint's and connections' state is
// guarded by the endpoint's `mu`, taken through `EndpointLock`; `cv` wakes every waiter on any
// change, once `mu` is let go.

// clang-format off
#include <utility>  // before Asio 1.74, which uses std::exchange without it
// clang-format on
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "remote/quic/quic_endpoint.h"

namespace varnell_core::remote::quic {

// --- TLS: the endpoint's Ed25519 identity and the GnuTLS sessions ngtcp2 drives ---

// A fresh key pair and its certificate, made at every bind. Owned by its endpoint.
struct Identity {
  gnutls_certificate_credentials_t credentials = nullptr;
  wire::EndpointId id{};  // the raw Ed25519 public key
  Identity() = default;
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  ~Identity();
};

Result<std::unique_ptr<Identity>> make_identity();

// A server session presenting `identity`, requiring `alpn`; or a client session offering
// `alpn` whose certificate check is `verify` (GnuTLS's verify function). No tickets, no
// early data.
Result<gnutls_session_t> make_server_session(const Identity& identity, std::string_view alpn);
Result<gnutls_session_t> make_client_session(std::string_view alpn,
                                             gnutls_certificate_verify_function* verify);

// The peer's certificate key when it is an Ed25519 key, else nothing.
std::optional<wire::EndpointId> peer_ed25519_key(gnutls_session_t session);

// Whether the session settled on exactly `alpn`.
bool alpn_is(gnutls_session_t session, std::string_view alpn);

// --- QUIC ---

inline constexpr std::size_t kCidLength = 16;
// Attempts waiting to be accepted or refused, at most; more are dropped unanswered.
inline constexpr std::size_t kMaxPendingAttempts = 16;
// Bytes a writer may have in flight (sent or not, unacknowledged) on one stream.
inline constexpr std::size_t kSendBuffer = 1u << 20;

ngtcp2_tstamp now_ts();

struct Incoming::Pending {
  ngtcp2_pkt_hd hd{};
  std::vector<std::uint8_t> datagram;
  sockaddr_in remote{};
  std::string key;  // the client's destination id, as pending_keys holds it
};

struct ConnectionState {
  ngtcp2_crypto_conn_ref ref{};  // GnuTLS's way back to `conn` (user_data: this)
  std::shared_ptr<EndpointState> ep;
  ngtcp2_conn* conn = nullptr;
  gnutls_session_t tls = nullptr;
  bool server = false;
  sockaddr_in local{};
  sockaddr_in remote{};
  std::vector<std::string> cids;  // this connection's keys in the endpoint's table

  std::optional<wire::EndpointId> pinned;  // client: the key the peer must present
  bool key_mismatch = false;
  bool alpn_mismatch = false;
  bool handshake_done = false;
  bool ended = false;
  std::string end_reason;
  std::optional<std::pair<std::uint64_t, std::string>> peer_app_close;
  ngtcp2_tstamp armed_expiry = UINT64_MAX;

  // The one stream.
  std::int64_t sid = -1;
  bool stream_opened_by_us = false;
  std::deque<std::uint8_t> rx;
  bool rx_fin = false;
  std::optional<std::uint64_t> rx_reset;
  bool rx_stopped = false;
  std::deque<std::vector<std::uint8_t>> tx;  // unacknowledged chunks, oldest first
  std::uint64_t tx_base = 0;                 // stream offset of tx.front()[0]
  std::uint64_t tx_end = 0;                  // stream offset past the last byte queued
  std::uint64_t tx_sent = 0;                 // bytes handed to ngtcp2 so far
  bool fin_wanted = false;
  bool fin_sent = false;
  bool tx_reset = false;
  std::optional<std::uint64_t> tx_stopped;

  ConnectionState() = default;
  ConnectionState(const ConnectionState&) = delete;
  ConnectionState& operator=(const ConnectionState&) = delete;
  ~ConnectionState();
};

struct EndpointState : std::enable_shared_from_this<EndpointState> {
  EndpointState() : socket(io), near_timer(io), far_timer(io) {}
  ~EndpointState();
  EndpointState(const EndpointState&) = delete;
  EndpointState& operator=(const EndpointState&) = delete;

  // The socket's reads and the timers run on one thread of the endpoint's own (`io_thread`,
  // from the bind until the close): each datagram is then one wake-up, where the two workers
  // of a shared context hand its reactor to each other at every event, a wake-up more.
  boost::asio::io_context io{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> io_work;
  std::thread io_thread;

  std::mutex mu;
  std::condition_variable cv;
  EndpointOptions options;
  std::unique_ptr<Identity> identity;
  boost::asio::ip::udp::socket socket;
  // The connections' next expiry wakes one of two timers: the loss and acknowledgement
  // timers come and go with every packet (the near one, within a second), the keep-alive,
  // idle and handshake limits only move later (the far one, rarely moved again).
  struct Wake {
    explicit Wake(boost::asio::io_context& context) : timer(context) {}
    boost::asio::steady_timer timer;
    ngtcp2_tstamp at = UINT64_MAX;  // when its wait ends; none waiting: UINT64_MAX
  };
  Wake near_timer;
  Wake far_timer;
  sockaddr_in local{};
  bool closed = false;
  bool wake_pending = false;  // a change the waiters have not been told of yet

  std::map<std::string, std::shared_ptr<ConnectionState>> by_cid;
  std::set<std::shared_ptr<ConnectionState>> live;
  std::deque<std::unique_ptr<Incoming::Pending>> pending;
  std::set<std::string> pending_keys;

  std::array<std::uint8_t, 65536> rx_buffer{};
  boost::asio::ip::udp::endpoint rx_from;

  // With `mu` held.
  // The waiters are told when `mu` is let go: woken while the waker still held it, each would
  // only block again on the mutex.
  void wake() { wake_pending = true; }
  void on_datagram(std::span<const std::uint8_t> data, const sockaddr_in& from);
  void send_datagram(std::span<const std::uint8_t> data, const sockaddr_in& to);
  void flush(ConnectionState& c);
  void end(ConnectionState& c, std::string reason);
  void close_with(ConnectionState& c, std::uint64_t code, std::string_view reason,
                  bool application);
  void arm_timer();
  void on_timer();
  Result<std::shared_ptr<ConnectionState>> start_connection(bool server, const sockaddr_in& to,
                                                            const ngtcp2_pkt_hd* initial,
                                                            std::string_view alpn);
  void start_receive();
  // Starts `io_thread`, which holds the state until the close lets its context run out.
  void start_io(const std::string& thread_name);
};

// `mu` held for a scope. Waits and the end of the scope tell the waiters of what changed.
class EndpointLock {
 public:
  explicit EndpointLock(EndpointState& ep) : ep_(ep), lock_(ep.mu) {}
  ~EndpointLock() {
    const bool wake = std::exchange(ep_.wake_pending, false);
    lock_.unlock();
    if (wake) ep_.cv.notify_all();
  }
  EndpointLock(const EndpointLock&) = delete;
  EndpointLock& operator=(const EndpointLock&) = delete;

  template <typename Ready>
  void wait(Ready ready) {
    tell_waiters();
    ep_.cv.wait(lock_, ready);
  }
  template <typename Ready>
  bool wait_until(std::chrono::steady_clock::time_point deadline, Ready ready) {
    tell_waiters();
    return ep_.cv.wait_until(lock_, deadline, ready);
  }

 private:
  void tell_waiters() {
    if (std::exchange(ep_.wake_pending, false)) ep_.cv.notify_all();
  }
  EndpointState& ep_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace varnell_core::remote::quic

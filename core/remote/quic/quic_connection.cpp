// One QUIC connection on ngtcp2: its callbacks, its packets in and out, its end.

#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "remote/quic/quic_private.h"

namespace varnell_core::remote::quic {

// Drives the QUIC connections of an endpoint through ngtcp2. start_connection builds one and
// enters it in the endpoint's tables; on_datagram finds it again by connection id and feeds it the
// packet, and flush sends whatever has become due. While those calls run, ngtcp2 calls back into
// the functions here, which record the event in the ConnectionState and wake the threads waiting
// on the endpoint. end takes a connection out of the tables and keeps the reason text. Nothing
// here takes the endpoint's lock: the callers in the endpoint code hold it. Times are steady-clock
// nanoseconds, so a change of the wall clock moves no time-out.
ngtcp2_tstamp now_ts() {
  return static_cast<ngtcp2_tstamp>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Either handle can still be null when start_connection failed half-way, hence the two checks. The
// ngtcp2 connection goes first because it holds the TLS session as its native handle.
ConnectionState::~ConnectionState() {
  if (conn) ngtcp2_conn_del(conn);
  if (tls) gnutls_deinit(tls);
}

namespace {

// The pointer is the raw one that start_connection gave to ngtcp2. It stays valid in every
// callback because the ConnectionState owns the ngtcp2 connection that makes the call.
ConnectionState& state_of(void* user_data) { return *static_cast<ConnectionState*>(user_data); }

void random_bytes(std::uint8_t* out, std::size_t size) {
  // The system generator behind GnuTLS; it fails only when the system has none.
  if (gnutls_rnd(GNUTLS_RND_RANDOM, out, size) != 0) std::abort();
}

// ngtcp2 gives this callback no way to report a failure, so random_bytes has to fill the buffer or
// end the program.
void rand_cb(std::uint8_t* dest, std::size_t len, const ngtcp2_rand_ctx*) {
  random_bytes(dest, len);
}

// ngtcp2 asks for a further id that the peer may address us by. The id must lead on_datagram to
// this connection from then on, so it goes both into the endpoint's table and into the
// connection's own list, which end uses to clear the table.
int get_new_connection_id(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t cidlen,
                          void* user_data) {
  auto& c = state_of(user_data);
  random_bytes(cid->data, cidlen);
  cid->datalen = cidlen;
  random_bytes(token, NGTCP2_STATELESS_RESET_TOKENLEN);
  std::string key(reinterpret_cast<const char*>(cid->data), cidlen);
  // An id already in the table would send one connection's packets to another. The failure makes
  // the running ngtcp2 call return an error, and the connection ends.
  if (c.ep->by_cid.count(key)) return NGTCP2_ERR_CALLBACK_FAILURE;
  c.cids.push_back(key);
  // The table holds the connection, found again by the connection's own pointer.
  for (const auto& live : c.ep->live)
    if (live.get() == &c) c.ep->by_cid.emplace(key, live);
  return 0;
}

// The peer has retired this id. Table and list must lose it together: a table entry left behind
// would keep the connection alive through its shared pointer.
int remove_connection_id(ngtcp2_conn*, const ngtcp2_cid* cid, void* user_data) {
  auto& c = state_of(user_data);
  std::string key(reinterpret_cast<const char*>(cid->data), cid->datalen);
  c.ep->by_cid.erase(key);
  std::erase(c.cids, key);
  return 0;
}

// handshake_done is set only after the protocol name was checked, so a waiter in accept or connect
// never gets a connection that speaks something else. On a mismatch the callback error is a
// general one; the flag lets on_datagram give the precise reason.
int handshake_completed(ngtcp2_conn*, void* user_data) {
  auto& c = state_of(user_data);
  if (!alpn_is(c.tls, c.ep->options.alpn)) {
    c.alpn_mismatch = true;
    return NGTCP2_ERR_CALLBACK_FAILURE;
  }
  c.handshake_done = true;
  c.ep->wake();
  return 0;
}

// A connection carries one stream. The side that did not open it learns the id from the first
// event that names a stream, here or in stream_open, and data of any other stream is dropped.
int recv_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t stream_id, std::uint64_t,
                     const std::uint8_t* data, std::size_t datalen, void* user_data, void*) {
  auto& c = state_of(user_data);
  if (c.sid < 0) c.sid = stream_id;
  if (stream_id != c.sid) return 0;
  // The buffer stays bounded without a check here: read_some widens the flow-control windows only
  // by what the reader took, so the peer cannot have more than a window of unread bytes under way.
  if (!c.rx_stopped) c.rx.insert(c.rx.end(), data, data + datalen);
  if (flags & NGTCP2_STREAM_DATA_FLAG_FIN) c.rx_fin = true;
  c.ep->wake();
  return 0;
}

int stream_open(ngtcp2_conn*, std::int64_t stream_id, void* user_data) {
  auto& c = state_of(user_data);
  if (c.sid < 0) c.sid = stream_id;
  c.ep->wake();
  return 0;
}

// Frees sent chunks. ngtcp2 refers to the bytes until they are acknowledged, for retransmission,
// so a chunk must stay unmoved in the queue until then.
int acked_stream_data_offset(ngtcp2_conn*, std::int64_t stream_id, std::uint64_t offset,
                             std::uint64_t datalen, void* user_data, void*) {
  auto& c = state_of(user_data);
  if (stream_id != c.sid) return 0;
  // ngtcp2 reports the acknowledged bytes in order, from the start of the stream.
  const std::uint64_t acked = offset + datalen;
  // Only wholly acknowledged chunks go. With tx_base 0 and chunks of 100 and 50 bytes, an
  // acknowledgement up to 120 frees the first and moves tx_base to 100; the second ends at 150 and
  // stays. Freed room lets a blocked write_some go on.
  while (!c.tx.empty() && c.tx_base + c.tx.front().size() <= acked) {
    c.tx_base += c.tx.front().size();
    c.tx.pop_front();
  }
  c.ep->wake();
  return 0;
}

int stream_reset(ngtcp2_conn*, std::int64_t stream_id, std::uint64_t, std::uint64_t app_error_code,
                 void* user_data, void*) {
  auto& c = state_of(user_data);
  // After a FIN the reader already has the complete stream, so a late reset must not turn its
  // clean end into an error.
  if (stream_id == c.sid && !c.rx_fin) c.rx_reset = app_error_code;
  c.ep->wake();
  return 0;
}

// Gives the error code to each direction that has no ending yet. A direction that finished, was
// reset or was stopped earlier keeps its first outcome.
int stream_close(ngtcp2_conn*, std::uint32_t flags, std::int64_t stream_id,
                 std::uint64_t app_error_code, void* user_data, void*) {
  auto& c = state_of(user_data);
  if (stream_id == c.sid && (flags & NGTCP2_STREAM_CLOSE_FLAG_APP_ERROR_CODE_SET)) {
    if (!c.rx_fin && !c.rx_reset) c.rx_reset = app_error_code;
    if (!c.fin_sent && !c.tx_reset && !c.tx_stopped) c.tx_stopped = app_error_code;
  }
  c.ep->wake();
  return 0;
}

// Only wakes the waiters. The bytes held back by the window go out in the flush that on_datagram
// makes once the packet has been read.
int extend_max_stream_data(ngtcp2_conn*, std::int64_t, std::uint64_t, void* user_data, void*) {
  state_of(user_data).ep->wake();
  return 0;
}

ngtcp2_conn* get_conn(ngtcp2_crypto_conn_ref* ref) {
  return static_cast<ConnectionState*>(ref->user_data)->conn;
}

// The client's certificate check: the peer's key must be the one the code names; there is no
// certificate authority and no fallback.
int verify_pinned_key(gnutls_session_t session) {
  // GnuTLS passes only the session. Its user pointer is the connection reference that
  // start_connection stored, and that leads back to the ConnectionState.
  auto* ref = static_cast<ngtcp2_crypto_conn_ref*>(gnutls_session_get_ptr(session));
  if (!ref) return -1;
  auto& c = state_of(ref->user_data);
  const auto key = peer_ed25519_key(session);
  // Without a pinned key the check refuses, so connect must set the key before the first packet
  // goes out. key_mismatch is kept because the handshake error alone would not say why it failed.
  if (!c.pinned || !key || *key != *c.pinned) {
    c.key_mismatch = true;
    return -1;
  }
  return 0;
}

// The two sides differ only in how the first flight is handled: a server derives its initial keys
// from the client's packet, a client starts the handshake and may be told to retry. The rest is
// shared.
ngtcp2_callbacks make_callbacks(bool server) {
  ngtcp2_callbacks cb{};
  if (server) {
    cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  } else {
    cb.client_initial = ngtcp2_crypto_client_initial_cb;
    cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
  }
  cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  cb.encrypt = ngtcp2_crypto_encrypt_cb;
  cb.decrypt = ngtcp2_crypto_decrypt_cb;
  cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
  cb.update_key = ngtcp2_crypto_update_key_cb;
  cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  cb.rand = rand_cb;
  cb.get_new_connection_id = get_new_connection_id;
  cb.remove_connection_id = remove_connection_id;
  cb.handshake_completed = handshake_completed;
  cb.recv_stream_data = recv_stream_data;
  cb.stream_open = stream_open;
  cb.acked_stream_data_offset = acked_stream_data_offset;
  cb.stream_reset = stream_reset;
  cb.stream_close = stream_close;
  cb.extend_max_stream_data = extend_max_stream_data;
  return cb;
}

// The result points at the caller's address and copies nothing, so that address must outlive each
// use of the ngtcp2_addr. The same holds for path_of and the connection it is given.
ngtcp2_addr addr_of(const sockaddr_in& a) {
  return ngtcp2_addr{reinterpret_cast<ngtcp2_sockaddr*>(const_cast<sockaddr_in*>(&a)),
                     sizeof(sockaddr_in)};
}

ngtcp2_path path_of(ConnectionState& c) {
  return ngtcp2_path{addr_of(c.local), addr_of(c.remote), nullptr};
}

std::string key_of(const ngtcp2_cid& cid) {
  return std::string(reinterpret_cast<const char*>(cid.data), cid.datalen);
}

// Turns the peer's close into the text kept as end_reason. Codes 0x100 to 0x1ff carry a TLS alert
// in the low byte: 0x12a gives 0x12a - 0x100 = 42, so "TLS alert 42".
std::string peer_close_text(const ngtcp2_connection_close_error& e) {
  switch (e.type) {
    case NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION:
      return "closed by peer application with code " + std::to_string(e.error_code);
    case NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT_IDLE_CLOSE: return "timed out";
    default:
      if (e.error_code == NGTCP2_CONNECTION_REFUSED) return "connection refused";
      if (e.error_code >= 0x100 && e.error_code <= 0x1ff)
        return "handshake failed (TLS alert " + std::to_string(e.error_code - 0x100) + ")";
      return "closed by peer: error " + std::to_string(e.error_code);
  }
}

}  // namespace

// Makes a connection and registers it, but sends nothing; the caller triggers that with flush or
// on_datagram. A server needs `initial`, the header of the client's first packet, while a client
// passes null. On failure before registration the tables are untouched and the ConnectionState's
// destructor frees what was made.
Result<std::shared_ptr<ConnectionState>> EndpointState::start_connection(
    bool server, const sockaddr_in& to, const ngtcp2_pkt_hd* initial, std::string_view alpn) {
  auto c = std::make_shared<ConnectionState>();
  // The connection holds its endpoint and the endpoint's `live` set holds the connection. end
  // breaks this cycle, so a connection that never ended would keep both alive.
  c->ep = shared_from_this();
  c->server = server;
  c->local = local;
  c->remote = to;
  c->ref.get_conn = get_conn;
  c->ref.user_data = c.get();

  ngtcp2_cid scid{};
  // Our ids must all have this length: a short-header packet does not state the length of its id,
  // and on_datagram decodes it with kCidLength.
  scid.datalen = kCidLength;
  random_bytes(scid.data, kCidLength);
  ngtcp2_cid dcid{};

  ngtcp2_settings settings;
  ngtcp2_settings_default(&settings);
  settings.initial_ts = now_ts();
  settings.handshake_timeout = 20 * NGTCP2_SECONDS;
  ngtcp2_transport_params params;
  ngtcp2_transport_params_default(&params);
  params.initial_max_stream_data_bidi_local = kStreamWindow;
  params.initial_max_stream_data_bidi_remote = kStreamWindow;
  params.initial_max_stream_data_uni = 0;
  params.initial_max_data = kConnectionWindow;
  // Only the client opens the stream, and only one. A client therefore grants the server none, and
  // neither side allows unidirectional streams.
  params.initial_max_streams_bidi = server ? 1 : 0;
  params.initial_max_streams_uni = 0;
  params.max_idle_timeout =
      static_cast<ngtcp2_duration>(options.idle_timeout.count()) * NGTCP2_MILLISECONDS;

  const ngtcp2_callbacks callbacks = make_callbacks(server);
  const ngtcp2_path path = path_of(*c);
  int rv = 0;
  if (server) {
    // The server has to echo the id the client first sent to; the client compares it and gives up
    // the handshake when it differs.
    params.original_dcid = initial->dcid;
    rv = ngtcp2_conn_server_new(&c->conn, &initial->scid, &scid, &path, initial->version,
                                &callbacks, &settings, &params, nullptr, c.get());
  } else {
    // The client picks its first destination id at random. QUIC asks for at least 8 bytes here,
    // and 18 meets that.
    dcid.datalen = 18;
    random_bytes(dcid.data, dcid.datalen);
    rv = ngtcp2_conn_client_new(&c->conn, &dcid, &scid, &path, NGTCP2_PROTO_VER_V1, &callbacks,
                                &settings, &params, nullptr, c.get());
  }
  if (rv != 0) return fail(std::string("connection: ") + ngtcp2_strerror(rv));

  auto session =
      server ? make_server_session(*identity, alpn) : make_client_session(alpn, verify_pinned_key);
  if (!session) return fail(std::move(session).error());
  c->tls = *session;
  gnutls_session_set_ptr(c->tls, &c->ref);
  ngtcp2_conn_set_tls_native_handle(c->conn, c->tls);
  // Keep-alive well inside the idle time-out, so a quiet but present peer stays connected.
  ngtcp2_conn_set_keep_alive_timeout(
      c->conn,
      static_cast<ngtcp2_duration>(options.idle_timeout.count()) * NGTCP2_MILLISECONDS / 3);

  // Registration comes last, when nothing can fail any more, so `live` holds only connections with
  // a working ngtcp2 connection and TLS session.
  live.insert(c);
  c->cids.push_back(key_of(scid));
  by_cid.emplace(key_of(scid), c);
  if (server) {
    // The client sends to the id it chose until it learns ours.
    c->cids.push_back(key_of(initial->dcid));
    by_cid.emplace(key_of(initial->dcid), c);
  }
  return c;
}

// The result is ignored on purpose: a datagram dropped by the filter or by a full socket buffer
// looks to QUIC like network loss, and its loss recovery sends the content again.
void EndpointState::send_datagram(std::span<const std::uint8_t> data, const sockaddr_in& to) {
  if (options.send_filter && !options.send_filter(data)) return;
  // A plain send on the socket's descriptor: the sending side needs no completion, and the
  // one outstanding asynchronous receive is left alone.
  (void)::sendto(socket.native_handle(), data.data(), data.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Writes packets until ngtcp2 has nothing more to send now: stream bytes, acknowledgements, window
// updates, resets and probes. It has to follow whatever may give the connection something to send.
// It may end the connection, so callers check `ended` before they use it further.
void EndpointState::flush(ConnectionState& c) {
  if (c.ended || !c.conn) return;
  std::array<std::uint8_t, 1500> buffer{};
  bool stream_blocked = false;
  const ngtcp2_tstamp ts = now_ts();
  // The cap bounds how long one connection keeps the endpoint's lock. What is left waits for a
  // later flush.
  for (int packets = 0; packets < 256; ++packets) {
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info pi{};
    ngtcp2_vec vec{};
    std::int64_t sid = -1;
    std::uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_NONE;
    if (!stream_blocked && c.sid >= 0 && !c.tx_reset && !c.tx_stopped && !c.fin_sent &&
        (c.tx_sent < c.tx_end || c.fin_wanted)) {
      sid = c.sid;
      std::uint64_t at = c.tx_base;
      // Finds the first unsent byte. With tx_base 0, chunks of 100 and 50 bytes and tx_sent 120,
      // the first chunk ends at 100 and is passed over; in the second, skip is 20 and 30 bytes are
      // offered.
      for (auto& chunk : c.tx) {
        if (c.tx_sent < at + chunk.size()) {
          const auto skip = static_cast<std::size_t>(c.tx_sent - at);
          vec.base = chunk.data() + skip;
          vec.len = chunk.size() - skip;
          break;
        }
        at += chunk.size();
      }
      // FIN may go only with the last byte: in that example 120 + 30 equals a tx_end of 150. With
      // everything sent already, vec stays empty and the FIN goes out alone.
      if (c.fin_wanted && c.tx_sent + vec.len == c.tx_end) flags |= NGTCP2_WRITE_STREAM_FLAG_FIN;
    }
    ngtcp2_ssize accepted = -1;
    const ngtcp2_ssize n =
        ngtcp2_conn_writev_stream(c.conn, &ps.path, &pi, buffer.data(), buffer.size(), &accepted,
                                  flags, sid, sid >= 0 ? &vec : nullptr, sid >= 0 ? 1 : 0, ts);
    if (n < 0) {
      if (n == NGTCP2_ERR_STREAM_SHUT_WR && !c.tx_reset && !c.tx_stopped) {
        // The peer asked us to stop (STOP_SENDING); ngtcp2 0.12 reports its code only
        // when the whole stream closes (stream_close above).
        c.tx_stopped = 0;
        wake();
      }
      if (n == NGTCP2_ERR_STREAM_DATA_BLOCKED || n == NGTCP2_ERR_STREAM_SHUT_WR ||
          n == NGTCP2_ERR_STREAM_NOT_FOUND) {
        // The stream cannot go on, but the connection still may have acknowledgements or window
        // updates to send. The next rounds pass stream id -1 and write only those.
        stream_blocked = true;
        continue;
      }
      end(c, std::string("connection failed: ") + ngtcp2_strerror(static_cast<int>(n)));
      return;
    }
    // accepted is -1 when the packet took no stream data. If it took only a part, tx_sent stays
    // below tx_end, so fin_sent stays false and the FIN is offered again with the rest.
    if (accepted >= 0) {
      c.tx_sent += static_cast<std::uint64_t>(accepted);
      if ((flags & NGTCP2_WRITE_STREAM_FLAG_FIN) && c.tx_sent == c.tx_end) c.fin_sent = true;
    }
    if (n == 0) break;
    send_datagram(std::span(buffer.data(), static_cast<std::size_t>(n)), c.remote);
  }
  arm_timer();
}

// The first reason wins; later calls change nothing. Erasing from `live` may drop the last
// reference, so `c` is not touched after it, and a caller that needs the connection afterwards
// must hold its own pointer.
void EndpointState::end(ConnectionState& c, std::string reason) {
  if (c.ended) return;
  c.ended = true;
  c.end_reason = std::move(reason);
  for (const auto& key : c.cids) by_cid.erase(key);
  c.cids.clear();
  for (auto it = live.begin(); it != live.end(); ++it)
    if (it->get() == &c) {
      live.erase(it);
      break;
    }
  wake();
}

// Tells the peer with a single packet and forgets the connection at once, even if no packet could
// be written. The reason text "closed" marks an end made on this side: accept and connect compare
// against it to report a time-out.
void EndpointState::close_with(ConnectionState& c, std::uint64_t code, std::string_view reason,
                               bool application) {
  if (c.ended) return;
  ngtcp2_connection_close_error error;
  ngtcp2_connection_close_error_default(&error);
  if (application)
    ngtcp2_connection_close_error_set_application_error(
        &error, code, reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
  else
    ngtcp2_connection_close_error_set_transport_error(
        &error, code, reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
  std::array<std::uint8_t, 1500> buffer{};
  ngtcp2_path_storage ps;
  ngtcp2_path_storage_zero(&ps);
  ngtcp2_pkt_info pi{};
  const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(c.conn, &ps.path, &pi, buffer.data(),
                                                            buffer.size(), &error, now_ts());
  if (n > 0) send_datagram(std::span(buffer.data(), static_cast<std::size_t>(n)), c.remote);
  end(c, "closed");
}

// Takes one datagram, from the socket, from feed_datagram or replayed by Incoming::accept. A known
// id goes to its connection; an unknown one can at most become a waiting attempt. Unreadable
// datagrams are dropped without an answer.
void EndpointState::on_datagram(std::span<const std::uint8_t> data, const sockaddr_in& from) {
  // Debian's ngtcp2 keeps its assertions, and its header decoder asserts on an empty
  // datagram: anyone could stop the program with a zero-length UDP packet.
  if (data.empty()) return;
  ngtcp2_version_cid vc{};
  if (ngtcp2_pkt_decode_version_cid(&vc, data.data(), data.size(), kCidLength) != 0) return;
  const std::string key(reinterpret_cast<const char*>(vc.dcid), vc.dcidlen);
  if (auto it = by_cid.find(key); it != by_cid.end()) {
    const auto c = it->second;  // held: an end below drops the table's reference
    const ngtcp2_addr remote_addr = addr_of(from);
    const ngtcp2_path path{addr_of(c->local), remote_addr, nullptr};
    ngtcp2_pkt_info pi{};
    const int rv = ngtcp2_conn_read_pkt(c->conn, &path, &pi, data.data(), data.size(), now_ts());
    if (rv == 0) {
      flush(*c);
      return;
    }
    // Draining means that the peer has closed. The application code and reason are stored apart
    // from the text, so that callers can act on the number.
    if (rv == NGTCP2_ERR_DRAINING) {
      ngtcp2_connection_close_error received;
      ngtcp2_conn_get_connection_close_error(c->conn, &received);
      const ngtcp2_connection_close_error* e = &received;
      if (e->type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION)
        c->peer_app_close = std::make_pair(
            e->error_code, std::string(reinterpret_cast<const char*>(e->reason), e->reasonlen));
      end(*c, peer_close_text(*e));
      return;
    }
    // The two flags are looked at first because rv names only a failed callback or handshake in
    // those cases, not its cause.
    std::string reason = c->key_mismatch    ? "peer key does not match the code"
                         : c->alpn_mismatch ? "the peer speaks another protocol"
                         : rv == NGTCP2_ERR_CRYPTO
                             ? "handshake failed (TLS alert " +
                                   std::to_string(ngtcp2_conn_get_tls_alert(c->conn)) + ")"
                             : std::string("connection failed: ") + ngtcp2_strerror(rv);
    ngtcp2_connection_close_error error;
    ngtcp2_connection_close_error_default(&error);
    if (rv == NGTCP2_ERR_CRYPTO)
      ngtcp2_connection_close_error_set_transport_error_tls_alert(
          &error, ngtcp2_conn_get_tls_alert(c->conn), nullptr, 0);
    else
      ngtcp2_connection_close_error_set_transport_error_liberr(&error, rv, nullptr, 0);
    std::array<std::uint8_t, 1500> buffer{};
    ngtcp2_path_storage ps;
    ngtcp2_path_storage_zero(&ps);
    ngtcp2_pkt_info out_pi{};
    const ngtcp2_ssize n = ngtcp2_conn_write_connection_close(
        c->conn, &ps.path, &out_pi, buffer.data(), buffer.size(), &error, now_ts());
    if (n > 0) send_datagram(std::span(buffer.data(), static_cast<std::size_t>(n)), c->remote);
    end(*c, std::move(reason));
    return;
  }
  // An unknown id: only a valid Initial to a server becomes an attempt, and nothing but the
  // datagram itself is kept for it.
  if (!options.server || closed) return;
  // A client repeats its first packet until it is answered. The key stays in pending_keys until
  // the attempt is accepted or refused, even after Endpoint::accept took it from the queue, so a
  // repeat makes no second attempt. The size limit bounds the memory that unanswered attempts can
  // take.
  if (pending_keys.count(key) || pending.size() >= kMaxPendingAttempts) return;
  ngtcp2_pkt_hd hd{};
  if (ngtcp2_accept(&hd, data.data(), data.size()) != 0) return;
  auto attempt = std::make_unique<Incoming::Pending>();
  attempt->hd = hd;
  attempt->datagram.assign(data.begin(), data.end());
  attempt->remote = from;
  attempt->key = key;
  pending_keys.insert(key);
  pending.push_back(std::move(attempt));
  wake();
}

}  // namespace varnell_core::remote::quic

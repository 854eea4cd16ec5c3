// Two endpoints on 127.0.0.1 in one process, through the real QUIC and TLS stack.

#include "remote/quic/quic_endpoint.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "remote/quic/quic_test_access.h"

namespace varnell_core::remote::quic {

namespace {

using namespace std::chrono_literals;

// The two endpoints of a test on one runtime. The runtime is declared first and so destroyed last,
// after the endpoints that were bound to it.
struct Pair {
  std::unique_ptr<async::Runtime> runtime;
  std::shared_ptr<Endpoint> server;
  std::shared_ptr<Endpoint> client;

  explicit Pair(EndpointOptions server_options = {}, EndpointOptions client_options = {}) {
    auto started = async::Runtime::start({.thread_name = "quic-test"});
    EXPECT_TRUE(started.ok());
    runtime = std::move(started).value();
    // Set over whatever the caller passed, so a test names just the options it changes.
    server_options.server = true;
    auto s = Endpoint::bind(*runtime, std::move(server_options));
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error());
    server = *s;
    auto c = Endpoint::bind(*runtime, std::move(client_options));
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error());
    client = *c;
  }
  // Both endpoints are closed and released while the runtime still runs. A test may have closed
  // the server already, so this can be its second close.
  ~Pair() {
    client->close();
    server->close();
    client.reset();
    server.reset();
  }
};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The server side of a test: takes in one attempt and its stream in the background.
struct Acceptor {
  // These fields are written by the thread without a lock, so a test reads them only after
  // `join()`. On failure `error` names the step that ended the attempt, and what came before it
  // stays set: a connection without a stream means that `accept_bi` failed.
  std::shared_ptr<Connection> connection;
  std::optional<BiStream> stream;
  std::string error;
  std::thread thread;
  // Accepting needs a thread of its own because `connect` blocks the test's thread until the
  // handshake is over, and the handshake needs the server to answer meanwhile. The endpoint is
  // captured by reference and must outlive the thread.
  explicit Acceptor(Endpoint& server, bool want_stream = true) {
    thread = std::thread([this, &server, want_stream] {
      auto incoming = server.accept(10s);
      if (!incoming) {
        error = "no attempt";
        return;
      }
      auto accepted = incoming->accept(10s);
      if (!accepted) {
        error = accepted.error();
        return;
      }
      connection = *accepted;
      // A test that opens no stream passes false; otherwise the thread would sit in `accept_bi`
      // for its full 10 s and end with an error.
      if (!want_stream) return;
      auto bi = connection->accept_bi(10s);
      if (!bi) {
        error = bi.error();
        return;
      }
      stream = *bi;
    });
  }
  void join() {
    // The check lets a test join early to read the results and the destructor join again without
    // harm.
    if (thread.joinable()) thread.join();
  }
  ~Acceptor() { join(); }
};

// A connected pair whose client opened the stream and wrote one byte that the server's
// acceptor saw the stream by: `client` and `server` are the two ends of it.
struct Linked {
  std::shared_ptr<Connection> connection;
  BiStream client;
  BiStream server;
  std::shared_ptr<Connection> server_connection;
};

// Builds the connection and one stream, or returns none after a failed step. A return before the
// join still waits for the acceptor's thread, through its destructor.
std::optional<Linked> link_up(Pair& p) {
  Acceptor acceptor(*p.server);
  auto connected = p.client->connect(p.server->current_address(), kLinkAlpn, 10s);
  EXPECT_TRUE(connected.ok()) << connected.error();
  if (!connected) return std::nullopt;
  auto bi = (*connected)->open_bi();
  // Opening a stream sends nothing by itself in QUIC; the peer learns of it from the first data.
  // This byte is left unread, so a test that reads on the server's end gets "x" first.
  if (!bi || !bi->send->write_all(bytes_of("x")).ok()) return std::nullopt;
  acceptor.join();
  EXPECT_TRUE(acceptor.stream) << acceptor.error;
  if (!acceptor.stream) return std::nullopt;
  return Linked{*connected, *bi, *acceptor.stream, acceptor.connection};
}

TEST(QuicEndpoint, AddressIsTheBoundLoopbackPortAndTheKey) {
  Pair p;
  const auto address = p.server->current_address();
  ASSERT_EQ(address.ips.size(), 1u);
  EXPECT_EQ(address.ips[0].port, p.server->port());
  EXPECT_EQ(address.ips[0].bytes[0], 127);
  EXPECT_TRUE(address.relays.empty());
  EXPECT_NE(address.id, p.client->current_address().id) << "a fresh identity at every bind";
}

TEST(QuicEndpoint, HandshakeThenBytesBothWaysAndFinish) {
  Pair p;
  Acceptor acceptor(*p.server);
  auto connected = p.client->connect(p.server->current_address(), kLinkAlpn, 10s);
  ASSERT_TRUE(connected.ok()) << connected.error();
  auto connection = *connected;
  EXPECT_EQ(connection->path(), "direct");
  auto bi = connection->open_bi();
  ASSERT_TRUE(bi.ok()) << bi.error();
  ASSERT_TRUE(bi->send->write_all(bytes_of("hello driver")).ok());
  acceptor.join();
  ASSERT_TRUE(acceptor.stream) << acceptor.error;
  // Twelve bytes is the exact length of "hello driver"; `read_exact` would wait for more if the
  // buffer were longer.
  std::vector<std::uint8_t> got(12);
  ASSERT_TRUE(acceptor.stream->recv->read_exact(got).ok());
  EXPECT_EQ(std::string(got.begin(), got.end()), "hello driver");
  EXPECT_EQ(acceptor.connection->path(), "direct");

  ASSERT_TRUE(acceptor.stream->send->write_all(bytes_of("welcome")).ok());
  acceptor.stream->send->finish();
  std::vector<std::uint8_t> answer(7);
  ASSERT_TRUE(bi->recv->read_exact(answer).ok());
  EXPECT_EQ(std::string(answer.begin(), answer.end()), "welcome");
  // The seven bytes of "welcome" are used up, so all that is left on the stream is its finish. The
  // read reports that as a fault of kind `Finished`, not as a read of zero bytes.
  std::uint8_t more = 0;
  auto end = bi->recv->read_some(std::span(&more, 1));
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error().end, wire::StreamEnd::Finished);
}

// connect() hands a connection out only once its handshake completed, so the half-made one is
// started here as connect() starts each of its attempts.
TEST(QuicConnection, PathIsConnectingUntilTheHandshakeCompletedThenDirect) {
  Pair p;
  Acceptor acceptor(*p.server, /*want_stream=*/false);
  // The attempt is made but its first packet is held until `send` below, so the "connecting" state
  // can be checked without racing the handshake.
  auto started = EndpointTestAccess::start_attempt(*p.client, p.server->current_address());
  ASSERT_TRUE(started.ok()) << started.error();
  Connection& connection = **started;
  EXPECT_EQ(connection.path(), "connecting") << "no packet has left yet";
  EndpointTestAccess::send(connection);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // Nothing here blocks until the handshake is done, so the path is polled. The 5 s deadline turns
  // a handshake that never completes into a failed check below instead of a hang.
  while (connection.path() == "connecting" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(connection.path(), "direct");
  EXPECT_EQ(connection.close_reason(), std::nullopt);
  acceptor.join();
  EXPECT_TRUE(acceptor.connection) << acceptor.error;
}

TEST(QuicEndpoint, AnotherKeyFailsTheHandshakeBeforeAnyByte) {
  Pair p;
  std::atomic<bool> stream_seen{false};
  std::thread server([&] {
    auto incoming = p.server->accept(5s);
    if (!incoming) return;
    auto accepted = incoming->accept(5s);
    // The server's own `accept` may end either way, since it is the client that finds the wrong
    // key; what counts is that no stream arrives.
    if (accepted.ok() && (*accepted)->accept_bi(1s).ok()) stream_seen = true;
  });
  auto address = p.server->current_address();
  // The IP address and port stay those of the server, so the packets do arrive and only the key
  // comparison can fail.
  address.id = p.client->current_address().id;  // a valid key, but not the server's
  auto connected = p.client->connect(address, kLinkAlpn, 5s);
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "peer key does not match the code");
  // Waits out the server's `accept_bi`, so that a late stream would still be seen by the check
  // that follows.
  server.join();
  EXPECT_FALSE(stream_seen);
}

TEST(QuicEndpoint, AnotherProtocolNeverConnects) {
  Pair p;
  std::string server_error;
  std::thread server([&] {
    auto incoming = p.server->accept(5s);
    if (!incoming) return;
    auto accepted = incoming->accept(5s);
    // The attempt has to reach the server and fail in its handshake. If none arrived,
    // `server_error` would stay empty and the last check would fail.
    if (!accepted) server_error = accepted.error();
  });
  // The address and key are right and only the protocol name differs, so the failure comes from
  // the protocol negotiation.
  auto connected = p.client->connect(p.server->current_address(), "orvane7/other/1", 5s);
  EXPECT_FALSE(connected.ok());
  server.join();
  EXPECT_FALSE(server_error.empty()) << "the server takes in no connection";
}

TEST(QuicEndpoint, RefusedAtOnce) {
  Pair p;
  std::thread server([&] {
    auto incoming = p.server->accept(5s);
    if (incoming) incoming->refuse();
  });
  const auto start = std::chrono::steady_clock::now();
  auto connected = p.client->connect(p.server->current_address(), kLinkAlpn, 5s);
  // Joined before the assertion: a failed `ASSERT` returns from the test, and destroying a thread
  // that is still joinable ends the whole program.
  server.join();
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "connection refused");
  // Well under the 5 s limit of `connect`, which shows that the refusal itself ended the call and
  // not its timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(QuicEndpoint, NobodyListeningIsATimeout) {
  Pair p;
  // The address is taken while the server is still open; after the close nothing answers at that
  // port.
  auto address = p.server->current_address();
  p.server->close();
  auto connected = p.client->connect(address, kLinkAlpn, 300ms);
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "timeout");
}

TEST(QuicEndpoint, CloseCodesAndReasonsReachThePeer) {
  struct Case {
    std::uint64_t code;
    std::string reason;
  };
  for (const Case& c :
       {Case{0, ""}, Case{1, "bye"}, Case{2, "sharing stopped"}, Case{3, "too far behind"}}) {
    // A new pair for each case, since a closed connection cannot carry the next code.
    Pair p;
    auto l = link_up(p);
    ASSERT_TRUE(l);
    l->server_connection->close(c.code, c.reason);
    std::uint8_t byte = 0;
    // The read blocks until the close has arrived, so the close reason and the peer's code are
    // known by the time they are checked.
    auto read = l->client.recv->read_some(std::span(&byte, 1));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().end, wire::StreamEnd::ConnectionLost);
    // This text carries the code but not the peer's words: for code 3 it ends in "code 3", and
    // "too far behind" comes from `peer_application_close` alone.
    EXPECT_EQ(l->connection->close_reason(),
              "closed by peer application with code " + std::to_string(c.code));
    auto peer = l->connection->peer_application_close();
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->first, c.code);
    EXPECT_EQ(peer->second, c.reason);
  }
}

TEST(QuicEndpoint, ResetReachesThePeer) {
  Pair p;
  auto l = link_up(p);
  ASSERT_TRUE(l);
  std::uint8_t byte = 0;
  // Takes the byte that `link_up` wrote, so the next read can meet nothing but the reset.
  ASSERT_TRUE(l->server.recv->read_exact(std::span(&byte, 1)).ok());

  l->client.send->reset(7);
  auto read = l->server.recv->read_some(std::span(&byte, 1));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().end, wire::StreamEnd::Reset);
  EXPECT_EQ(read.error().code, 7u);
  EXPECT_EQ(wire::stream_fault_text(read.error(), 0), "stream reset by peer: error 7");
}

TEST(QuicEndpoint, StopSendingFailsThePeersWrites) {
  Pair p;
  auto l = link_up(p);
  ASSERT_TRUE(l);
  l->client.recv->stop(9);
  const std::vector<std::uint8_t> chunk(1000, 1);
  // Starts as a success of zero bytes so that the loop is entered. Writes go on succeeding until
  // the peer's stop has crossed over, hence up to 400 tries 5 ms apart, about 2 s in all.
  Result<std::size_t, wire::StreamFault> written = std::size_t{0};
  for (int i = 0; i < 400 && written.ok(); ++i) {
    written = l->server.send->write_some(chunk);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().end, wire::StreamEnd::Stopped);
  // `rfind` from position 0 tests for a prefix, so the error number after it is left open.
  EXPECT_EQ(wire::stream_fault_text(written.error(), 0).rfind("sending stopped by peer: error ", 0),
            0u);
}

TEST(QuicEndpoint, FortyMegabytesUnderTenPercentLossAndReordering) {
  // Drops one datagram in ten and holds none back: ngtcp2's loss recovery resends.
  auto lossy = [](std::uint32_t seed) {
    // The generator sits behind a pointer because the lambda's call is const, and copies of the
    // filter then continue one sequence. Fixed seeds give each side its own repeatable series of
    // drops; a filter that returns false drops the datagram.
    auto rng = std::make_shared<std::minstd_rand>(seed);
    return [rng](std::span<const std::uint8_t>) { return (*rng)() % 10 != 0; };
  };
  EndpointOptions server_options;
  server_options.send_filter = lossy(1);
  EndpointOptions client_options;
  client_options.send_filter = lossy(2);
  Pair p(std::move(server_options), std::move(client_options));
  Acceptor acceptor(*p.server);
  auto connected = p.client->connect(p.server->current_address(), kLinkAlpn, 10s);
  ASSERT_TRUE(connected.ok()) << connected.error();
  auto bi = (*connected)->open_bi();
  constexpr std::size_t kSize = 40u << 20;
  std::vector<std::uint8_t> message(kSize);
  // `i * 7` alone repeats every 256 bytes, so the second term adds one for each 8192 bytes: byte 0
  // is 0 and byte 8192 is 1. Data put back at the wrong block offset therefore shows up in the
  // comparison.
  for (std::size_t i = 0; i < kSize; ++i) message[i] = static_cast<std::uint8_t>(i * 7 + (i >> 13));
  // The writer must be running before the acceptor is joined, because the server sees the stream
  // only when its first bytes arrive. Writing and reading side by side also spares the connection
  // from having to hold all 40 MiB at once.
  std::thread writer([&] {
    EXPECT_TRUE(bi->send->write_all(message).ok());
    bi->send->finish();
  });
  acceptor.join();
  ASSERT_TRUE(acceptor.stream) << acceptor.error;
  std::vector<std::uint8_t> got(kSize);
  auto read = acceptor.stream->recv->read_exact(got);
  writer.join();
  ASSERT_TRUE(read.ok()) << wire::stream_fault_text(read.error(), 0);
  EXPECT_TRUE(got == message);
}

TEST(QuicEndpoint, CloseEndsAccept) {
  Pair p;
  std::thread closer([&] {
    std::this_thread::sleep_for(100ms);
    p.server->close();
  });
  const auto start = std::chrono::steady_clock::now();
  // The wait is already under way when the close comes after 100 ms, and it has to end far short
  // of its 10 s. The last check covers the other order, an accept that starts on a closed
  // endpoint.
  EXPECT_FALSE(p.server->accept(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  closer.join();
  EXPECT_FALSE(p.server->accept(10ms));
}

TEST(QuicEndpoint, GarbageAndShortDatagramsKeepNoAttempt) {
  Pair p;
  const auto port = p.server->port();
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Regression: an empty datagram reached ngtcp2's header decoder, whose assertion stopped
  // the program.
  ::sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  // The same empty datagram again, handed over directly, so the case is covered even if the
  // socket's copy does not arrive.
  p.server->feed_datagram({}, 4433);
  // A fixed seed makes every run send the same junk, with lengths from 1 to 1400 bytes, so that
  // `junk[0]` exists.
  std::minstd_rand rng(5);
  for (int i = 0; i < 200; ++i) {
    std::vector<std::uint8_t> junk(static_cast<std::size_t>(rng() % 1400) + 1);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    if (i % 2 == 0) junk[0] |= 0xc0;  // a long header, mostly with an unknown version
    ::sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  ::close(fd);
  // The 300 ms also give the endpoint time to work through datagrams still queued in the socket.
  EXPECT_FALSE(p.server->accept(300ms)) << "no datagram here is a valid Initial";
}

}  // namespace
}  // namespace varnell_core::remote::quic

namespace varnell_core::remote::quic {
namespace {

TEST(QuicEndpoint, AnInitialIsOneAttemptHoweverOftenItComes) {
  // The client's datagrams are caught instead of sent, then handed to the server by hand.
  auto captured = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
  EndpointOptions client_options;
  client_options.send_filter = [captured](std::span<const std::uint8_t> datagram) {
    captured->emplace_back(datagram.begin(), datagram.end());
    // False drops every datagram, so `connect` has to fail; its 1500 ms leave room for at least
    // one resend of the Initial.
    return false;
  };
  Pair p({}, std::move(client_options));
  EXPECT_FALSE(p.client->connect(p.server->current_address(), kLinkAlpn, 1500ms).ok());
  ASSERT_GE(captured->size(), 2u) << "the first Initial and a resend";
  // Each resend belongs to the same connection attempt, so however many were caught, the server
  // must count one.
  for (const auto& datagram : *captured) p.server->feed_datagram(datagram, 4433);
  EXPECT_EQ(p.server->pending_attempts(), 1u);
  auto truncated = captured->front();
  truncated.resize(truncated.size() / 2);
  // In a long header, byte 5 follows the flags byte and the four version bytes and gives the
  // length of the destination id. Flipping its lowest bit turns a length of 8 into 9, for example,
  // so the server cannot match the datagram to the attempt it already holds.
  truncated[5] ^= 1;  // another destination id, cut short: no valid Initial
  p.server->feed_datagram(truncated, 4433);
  EXPECT_EQ(p.server->pending_attempts(), 1u);
  // No waiting is needed, because the attempt is already pending.
  auto incoming = p.server->accept(0ms);
  ASSERT_TRUE(incoming);
  incoming->refuse();
  // A refusal must clear the attempt without leaving a connection behind, so both counts are
  // checked.
  EXPECT_EQ(p.server->pending_attempts(), 0u);
  EXPECT_EQ(p.server->live_connections(), 0u);
}

}  // namespace
}  // namespace varnell_core::remote::quic

namespace varnell_core::remote::quic {
namespace {

// Regression: a connection whose last handle was dropped stayed open for good, its keep-alive
// pings answering each other; now the drop closes it with code 0.
TEST(QuicEndpoint, ADroppedConnectionIsClosed) {
  Pair p;
  auto l = link_up(p);
  ASSERT_TRUE(l);
  l->connection.reset();
  // The stream halves are released along with the connection handle; the client's side must hold
  // nothing more for the drop to count as the last one.
  l->client = {};
  // Without a deadline, a close that never came would leave the second read blocked for good.
  // `timed_out()` below then tells the peer's close from a read that merely ran out of time.
  l->server.recv->set_deadline(std::chrono::steady_clock::now() + 5s);
  std::uint8_t byte = 0;
  auto read = l->server.recv->read_some(std::span(&byte, 1));
  ASSERT_TRUE(read.ok());  // the byte link_up wrote
  read = l->server.recv->read_some(std::span(&byte, 1));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().end, wire::StreamEnd::ConnectionLost);
  EXPECT_FALSE(l->server.recv->timed_out());
  EXPECT_EQ(l->server_connection->close_reason(), "closed by peer application with code 0");
  EXPECT_EQ(p.client->live_connections(), 0u);
}

}  // namespace
}  // namespace varnell_core::remote::quic

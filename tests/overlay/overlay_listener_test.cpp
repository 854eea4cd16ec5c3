/*
 * Starts real servers on loopback ports and speaks HTTP to them over plain sockets, so listening,
 * limits, timeouts and access rules are tested together. A typical test takes a free port, starts
 * a server through a helper that returns the port really bound, sends one request per connection
 * and reads until the server closes. An empty answer therefore means closed without a response,
 * while a connection that fails is reported as a word of its own. Hooks on the server replace the
 * listen address and the peer check, so local-network rules can be tested from loopback. One test
 * runs its own program again inside a private network namespace to use the real bind address.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "overlay/loopback_socket.h"
#include "overlay/overlay_http.h"
#include "overlay/overlay_server.h"
#include "overlay/overlay_ws.h"

namespace varnell_core::overlay {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kPage = "<!doctype html><title>overlay</title>";
// 24 letters, inside the accepted range of 16 to 64, and still valid when a test appends one more
// character to get a different key.
const std::string kLanKey = "abcdefghijklmnopqrstuvwx";

SharedOverlayServer loopback_server(bool lan_peers = false) {
  auto server = new_overlay_server(
      [](std::string_view path) -> std::optional<OverlayAsset> {
        // A request for "/" arrives here as "index.html"; other paths have no asset.
        if (path != "index.html") return std::nullopt;
        return OverlayAsset{{kPage.begin(), kPage.end()}, "text/html"};
      },
      nullptr, [] {});
  // With a key too the listener stays on loopback; a test may play a local-network peer.
  server->net.listen_address = [](bool) { return std::string("127.0.0.1"); };
  // Reports every peer as coming from another machine, so the key is demanded even though the
  // connection is made over loopback.
  if (lan_peers) server->net.on_this_computer = [](std::span<const std::uint8_t>) { return false; };
  return server;
}

// A listening socket on 127.0.0.1:port (0: any), or -1.
int hold_port(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  // Port 0 lets the kernel choose a free port; bound_port then tells which one it was.
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A port already in use fails here. The descriptor is closed before giving up, so a caller that
  // gets -1 has nothing to release.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The kernel fills in the address really bound, which is the only way to learn the number after
// asking for port 0. It is stored in network byte order, hence the conversion.
std::uint16_t bound_port(int fd) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  return ntohs(at.sin_port);
}

// A port the system just handed out and took back: free now, almost surely.
std::uint16_t some_free_port() {
  // Another program may take the port between the close here and the server's own bind. The server
  // then moves up, so tests go on with the port that started returns and not with this one.
  const int fd = hold_port(0);
  const std::uint16_t port = bound_port(fd);
  ::close(fd);
  return port;
}

int connect_to(std::uint16_t port) { return test_sockets::connect_loopback(port, 10); }

// A send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL keeps a
// server that closes early from killing the test program with SIGPIPE. A failed send just returns,
// and the test judges by what it reads back.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Everything until the server closes (or 10 s pass).
std::string read_to_end(int fd) {
  std::string got;
  char chunk[4096];
  while (true) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero is an orderly close and a negative value a timeout or a reset. Both end the loop, so
    // the caller gets what had arrived and cannot tell the cases apart.
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

// Tells two failures apart: "refused" when no connection could be made, and an empty text when the
// server accepted and then closed without answering.
std::string talk(std::uint16_t port, std::string_view request) {
  const int fd = connect_to(port);
  if (fd < 0) return "refused";
  send_all(fd, request);
  std::string got = read_to_end(fd);
  ::close(fd);
  return got;
}

// Header lines passed in extra must each bring their own line end, because only the blank line
// that finishes the head is added after them. Without a host the request names the loopback
// address and the port, as a page on this computer would.
std::string get(std::uint16_t port, std::string_view target, std::string_view method = "GET",
                std::string_view host = {}, std::string_view extra = {}) {
  const std::string host_value =
      host.empty() ? "127.0.0.1:" + std::to_string(port) : std::string(host);
  return talk(port, std::string(method) + " " + std::string(target) +
                        " HTTP/1.1\r\nHost: " + host_value + "\r\n" + std::string(extra) + "\r\n");
}

// Gives the port really bound, which can be above the one asked for. A failed start is recorded as
// a test failure and returned as 0, which is no usable port.
std::uint16_t started(OverlayServer& server, std::uint16_t port,
                      std::optional<std::string> key = std::nullopt) {
  auto result = start_overlay_server(server, port, std::move(key));
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
  return result.ok() ? *result : 0;
}

TEST(OverlayListener, ServesGetHeadAndRefusalsOverLoopback) {
  auto server = loopback_server();
  const std::uint16_t port = started(*server, some_free_port());
  ASSERT_NE(port, 0);
  EXPECT_EQ(overlay_port(*server), port);
  EXPECT_FALSE(overlay_lan_enabled(*server));
  // Built with the server's own response function, so the answers can be compared whole. HEAD has
  // to send this same head, made for the full page size, and nothing after it.
  const std::string head =
      overlay_http_response("200 OK", "text/html", kPage.size(), port, nullptr);
  EXPECT_EQ(get(port, "/"), head + kPage);
  EXPECT_EQ(get(port, "/", "HEAD"), head);
  // The Host is compared with its case, so the upper-case name is refused although it means the
  // same machine.
  const std::string refused = get(port, "/", "GET", "LOCALHOST:" + std::to_string(port));
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 403 Forbidden\r\n")) << refused;
  EXPECT_TRUE(refused.ends_with("\r\n\r\nforbidden"));
  // A request body left unread is drained, so no reset eats the answer.
  const std::string posted =
      get(port, "/", "POST", {}, "Content-Length: 20000\r\n\r\n" + std::string(20000, 'x'));
  EXPECT_TRUE(posted.starts_with("HTTP/1.1 405 Method Not Allowed\r\n")) << posted;
  EXPECT_TRUE(posted.ends_with("method not allowed"));
  // An upgrade to /ws is handed to the session, which refuses a page without an Origin.
  EXPECT_EQ(get(port, "/ws", "GET", {}, "Upgrade: websocket\r\nConnection: Upgrade\r\n"),
            kOriginRefusal);
  stop_overlay_server(*server);
  EXPECT_FALSE(overlay_port(*server));
}

TEST(OverlayListener, HeadsUpToTheLimitAreServedAndLongerOnesClosed) {
  auto server = loopback_server();
  const std::uint16_t port = started(*server, some_free_port());
  const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX: ";
  // The 4 leaves room for the two line ends that close the head, so the request is exactly
  // kHeadLimit bytes long.
  const std::string at_limit = start + std::string(kHeadLimit - start.size() - 4, 'a') + "\r\n\r\n";
  ASSERT_EQ(at_limit.size(), kHeadLimit);
  EXPECT_TRUE(talk(port, at_limit).starts_with("HTTP/1.1 200 OK\r\n"));
  // One more letter in the padding header makes the head a single byte too long; the connection is
  // then closed without any status line.
  const std::string over = start + "a" + at_limit.substr(start.size());
  ASSERT_EQ(over.size(), kHeadLimit + 1);
  EXPECT_EQ(talk(port, over), "");
  stop_overlay_server(*server);
}

TEST(OverlayListener, SilentAndStalledClientsAreClosedUnansweredAtFiveSeconds) {
  auto server = loopback_server();
  const std::uint16_t port = started(*server, some_free_port());
  // Read before connecting, so the measured time cannot come out shorter than the server's own
  // wait.
  const auto begin = Clock::now();
  const int silent = connect_to(port);
  const int stalled = connect_to(port);
  ASSERT_GE(silent, 0);
  ASSERT_GE(stalled, 0);
  // The head breaks off inside the Host line: some bytes have arrived, but no request is complete.
  send_all(stalled, "GET / HTTP/1.1\r\nHost: 127.0.0.1:");
  std::string silent_got;
  // Both sockets are read at the same time, one of them on this thread, so both closes fall inside
  // the one measured span.
  std::thread reader([&] { silent_got = read_to_end(silent); });
  const std::string stalled_got = read_to_end(stalled);
  reader.join();
  const auto waited = Clock::now() - begin;
  EXPECT_EQ(silent_got, "");
  EXPECT_EQ(stalled_got, "");
  EXPECT_GE(waited, 4900ms);
  // The upper limit is what proves that the server closed. read_to_end would also return an empty
  // text after its own ten seconds, but that is past the seven allowed here.
  EXPECT_LT(waited, 7s);
  ::close(silent);
  ::close(stalled);
  stop_overlay_server(*server);
}

TEST(OverlayListener, The65thConnectionIsClosedAtAccept) {
  auto server = loopback_server();
  const std::uint16_t port = started(*server, some_free_port());
  std::vector<int> held;
  // These connections send nothing, so each holds its slot until the five-second limit for heads.
  // The rest of the test has to be done before then, or slots would free themselves.
  for (int i = 0; i < kMaxOverlayConnections; ++i) {
    held.push_back(connect_to(port));
    ASSERT_GE(held.back(), 0);
  }
  std::this_thread::sleep_for(300ms);  // all 64 accepted and waiting for their heads
  const auto begin = Clock::now();
  // The connection itself succeeds and is closed afterwards, so the answer is empty and not
  // "refused".
  EXPECT_EQ(get(port, "/"), "");
  // Under two seconds rules out the five-second head timeout as the cause of the close.
  EXPECT_LT(Clock::now() - begin, 2s);
  ::close(held.back());
  held.pop_back();
  // Gives the server time to notice that the last held connection has gone and to free its slot.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(get(port, "/").starts_with("HTTP/1.1 200 OK\r\n"));
  for (const int fd : held) ::close(fd);
  stop_overlay_server(*server);
}

TEST(OverlayListener, KeysOfSixteenToSixtyFourLettersAndDigitsOnly) {
  // Both ends of the range are tried from either side. The keys with a dash, an underscore or a
  // space are 16 characters long, so only the odd character can be the reason for refusing them.
  const struct {
    std::string key;
    bool valid;
  } cases[] = {
      {std::string(15, 'a'), false},       {std::string(16, 'a'), true},
      {std::string(64, 'Z'), true},        {std::string(65, '9'), false},
      {std::string(15, 'a') + "-", false}, {std::string(15, 'a') + "_", false},
      {std::string(15, 'a') + " ", false}, {"0123456789abcdefXYZ", true},
  };
  for (const auto& c : cases) {
    auto server = loopback_server();
    auto result = start_overlay_server(*server, some_free_port(), c.key);
    EXPECT_EQ(result.ok(), c.valid) << c.key;
    if (!result.ok()) {
      EXPECT_EQ(result.error(), "invalid key") << c.key;
    }
    // A refused key must not leave a server running with local-network access, and an accepted one
    // must turn that access on.
    EXPECT_EQ(overlay_lan_enabled(*server), c.valid) << c.key;
    stop_overlay_server(*server);
  }
}

TEST(OverlayListener, RestartsKeepThePortAndAnInvalidKeyTouchesNothing) {
  auto server = loopback_server();
  const std::uint16_t port = started(*server, some_free_port(), kLanKey);
  ASSERT_NE(port, 0);
  // The same key: the running port, whatever port is asked for.
  EXPECT_EQ(started(*server, 2000, kLanKey), port);
  EXPECT_TRUE(overlay_lan_enabled(*server));
  // The key is checked before the running server is touched, so this failed start leaves it
  // serving with its old key.
  EXPECT_FALSE(start_overlay_server(*server, 0, "short").ok());
  EXPECT_TRUE(overlay_lan_enabled(*server));
  // A new key and then no key: restarted on the same port over the old one's close.
  EXPECT_EQ(started(*server, 0, std::string(kLanKey) + "2"), port);
  EXPECT_EQ(started(*server, 0), port);
  EXPECT_FALSE(overlay_lan_enabled(*server));
  EXPECT_TRUE(get(port, "/").starts_with("HTTP/1.1 200 OK\r\n"));
  stop_overlay_server(*server);
  // The listener is closed at once: connections are refused, and a new start takes the port.
  const auto begin = Clock::now();
  while (connect_to(port) >= 0 && Clock::now() - begin < 1s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(get(port, "/"), "refused");
  // The port has to be taken again although connections just closed on it may linger. A server
  // that moved up instead would return another number and fail here.
  EXPECT_EQ(started(*server, port), port);
  stop_overlay_server(*server);
}

TEST(OverlayListener, BusyPortsMoveUpToNineOnThenFail) {
  // A run of ten ports from an ephemeral one; skipped when another program holds one.
  const std::uint16_t first = some_free_port();
  // 65525 + 9 is 65534, the highest port that a run of ten may reach.
  if (first > 65525) GTEST_SKIP() << "ephemeral port too high for a run of ten";
  std::vector<int> held;
  for (int i = 0; i < 10; ++i) {
    const int fd = hold_port(static_cast<std::uint16_t>(first + i));
    if (fd < 0) {
      // Skipping returns from the test at once, so the ports held so far are released first.
      for (const int h : held) ::close(h);
      GTEST_SKIP() << "port " << first + i << " in use";
    }
    held.push_back(fd);
  }
  auto server = loopback_server();
  auto full = start_overlay_server(*server, first, std::nullopt);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "no free port from " + std::to_string(first));
  EXPECT_FALSE(overlay_port(*server));
  ::close(held[7]);
  // The seven ports before it are still held, so the search has to pass over them and stop at the
  // eighth.
  EXPECT_EQ(started(*server, first), first + 7);
  stop_overlay_server(*server);
  for (const int fd : held) ::close(fd);
}

TEST(OverlayListener, TheLastPortsTryOnlyThoseBelow65535) {
  // Starting at 65530 leaves five candidates instead of ten, because a search does not move up
  // into 65535. That port is tried only when it is the one asked for.
  const struct {
    std::uint16_t first;
    std::vector<std::uint16_t> tried;
  } cases[] = {{65530, {65530, 65531, 65532, 65533, 65534}}, {65535, {65535}}};
  for (const auto& c : cases) {
    std::vector<int> held;
    bool free = true;
    for (const std::uint16_t port : c.tried) {
      const int fd = hold_port(port);
      // Stays true only while every port could be held. A failed one is stored as -1, and the
      // closing loop passes over it.
      free = free && fd >= 0;
      held.push_back(fd);
    }
    auto server = loopback_server();
    // With one of the ports held by another program the outcome would depend on that program, so
    // the server is started only when this test holds them all.
    if (free) {
      auto result = start_overlay_server(*server, c.first, std::nullopt);
      ASSERT_FALSE(result.ok()) << c.first << " took " << *result;
      EXPECT_EQ(result.error(), "no free port from " + std::to_string(c.first));
    }
    for (const int fd : held)
      if (fd >= 0) ::close(fd);
    // Comes after the sockets are closed because it leaves the test, and any case still to come
    // with it.
    if (!free) GTEST_SKIP() << "a port from " << c.first << " in use";
  }
}

TEST(OverlayListener, LocalNetworkPeersProveTheKeyByQueryThenCookie) {
  auto server = loopback_server(true);
  const std::uint16_t port = started(*server, some_free_port(), kLanKey);
  // Only the Host header carries this address; the connection still goes to loopback, and the peer
  // hook makes it count as remote.
  const std::string host = "192.168.1.5:" + std::to_string(port);
  EXPECT_TRUE(get(port, "/", "GET", host).starts_with("HTTP/1.1 403 Forbidden\r\n"));
  // 403 before 405 without the key.
  EXPECT_TRUE(get(port, "/", "POST", host).starts_with("HTTP/1.1 403 Forbidden\r\n"));
  const std::string by_query = get(port, "/?key=" + kLanKey, "GET", host);
  EXPECT_TRUE(by_query.starts_with("HTTP/1.1 200 OK\r\n")) << by_query;
  EXPECT_NE(by_query.find("\r\nSet-Cookie: vn=" + kLanKey + "; Path=/; HttpOnly;"),
            std::string::npos);
  // The page's policy must allow the socket address under the Host that the browser used, or the
  // page could not open its session.
  EXPECT_NE(by_query.find(" ws://" + host + "; object-src"), std::string::npos);
  // The cookie alone is enough, and since the browser has it already it is not set again.
  const std::string by_cookie = get(port, "/", "GET", host, "Cookie: vn=" + kLanKey + "\r\n");
  EXPECT_TRUE(by_cookie.starts_with("HTTP/1.1 200 OK\r\n")) << by_cookie;
  EXPECT_EQ(by_cookie.find("Set-Cookie"), std::string::npos);
  // The right key does not help under a host name: the same cookie passed above with an address as
  // Host.
  EXPECT_TRUE(
      get(port, "/", "GET", "myhost:" + std::to_string(port), "Cookie: vn=" + kLanKey + "\r\n")
          .starts_with("HTTP/1.1 403 Forbidden\r\n"));
  stop_overlay_server(*server);
  // Without a key nothing from the local network passes.
  const std::uint16_t local = started(*server, port);
  EXPECT_TRUE(get(local, "/?key=" + kLanKey, "GET", "192.168.1.5:" + std::to_string(local))
                  .starts_with("HTTP/1.1 403 Forbidden\r\n"));
  stop_overlay_server(*server);
}

TEST(OverlayListener, TheAddressProbeGivesNoneForLoopback) {
  // The probe toward loopback picks a 127 address: not a local-network one.
  EXPECT_FALSE(lan_address_through("127.0.0.1", 9));
  EXPECT_FALSE(lan_address_through("not an address", 9));
}

// Inside a private network namespace holding only `lo` (down at first): the probe has no
// route, and a server with a key binds every interface of the namespace.
void run_inside_namespace() {
  // Each step ends the child with a number of its own, so the exit status tells which one failed.
  // This one runs before the interface is up, while there is no route at all.
  if (lan_address_through("127.0.0.1", 9)) std::_Exit(2);
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq lo{};
  std::snprintf(lo.ifr_name, IFNAMSIZ, "lo");
  // A new namespace starts with its loopback interface down. Until it is up, the request further
  // below could not connect.
  lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  if (::ioctl(fd, SIOCSIFFLAGS, &lo) != 0) std::_Exit(3);
  ::close(fd);
  // Built here and not with loopback_server, which replaces the listen address: the server's own
  // choice of address is what this test needs.
  auto server = new_overlay_server(
      [](std::string_view) -> std::optional<OverlayAsset> {
        return OverlayAsset{{kPage.begin(), kPage.end()}, "text/html"};
      },
      nullptr, [] {});
  auto port = start_overlay_server(*server, 0, kLanKey);
  // With no server running before, port 0 means the default port, and nothing else in this fresh
  // namespace can hold it.
  if (!port.ok() || *port != kOverlayDefaultPort || !overlay_lan_enabled(*server)) std::_Exit(4);
  // No key is sent. The peer check is left as it is here, so a loopback peer counts as this
  // computer and is served without one.
  if (!get(*port, "/").starts_with("HTTP/1.1 200 OK\r\n")) std::_Exit(5);
  stop_overlay_server(*server);
  std::_Exit(42);  // not 0: a child that ran no test at all does not pass
}

TEST(OverlayListener, BindsEveryInterfaceOnlyInsideAPrivateNamespace) {
  // The variable marks the child process. The call does not return, so the child never starts
  // another one.
  if (std::getenv("VARNELL_OVERLAY_NETNS")) run_inside_namespace();
  if (std::system("unshare -rn true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no private network namespace here";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The filter repeats this test's own name and has to follow it when it changes. Otherwise the
  // child matches no test and the status check below fails.
  const std::string command = "unshare -rn env VARNELL_OVERLAY_NETNS=1 '" + self +
                              "' --gtest_filter=OverlayListener.BindsEveryInterfaceOnlyInside"
                              "APrivateNamespace >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
}

}  // namespace
}  // namespace varnell_core::overlay

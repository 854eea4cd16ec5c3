// The WebSocket session over loopback, with Beast's client as the page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "log/log.h"
#include "overlay/loopback_socket.h"
#include "overlay/overlay_server.h"
#include "overlay/overlay_ws.h"

namespace varnell_core::overlay {
namespace ws_session_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

// Rig gives this to the server only when built with lan set; the LAN test sends the same text back
// as the key in its request target.
const std::string kLanKey = "abcdefghijklmnopqrstuvwx";
const std::string kLanHost = "192.168.1.20";

// The request link of the tests: "games" answers a list and, while `hold` is set, waits for
// the test to let it go, so that texts can be published while the session is busy answering.
struct Link {
  std::mutex mutex;
  // Serves both directions: the handler signals that it is inside, release signals that hold is
  // cleared. Both waits have a predicate, so a wake meant for the other side does no harm.
  std::condition_variable changed;
  bool hold = false;
  bool inside = false;
  // Holds each method that reaches the link, including those it then leaves unhandled, so a test
  // can tell what the server answered without asking it.
  std::vector<std::string> calls;

  // The returned function keeps a bare pointer to this Link, so the Link must outlive the server's
  // use of it. Rig sees to that by stopping the server in its destructor body, before its members
  // go.
  RequestLink request_link() {
    return [this](std::string_view method, const json::Value&) {
      std::unique_lock lock(mutex);
      calls.emplace_back(method);
      if (method != "games") return bridge::BridgeOutcome::not_handled();
      // Set under the mutex, which is given up only by the wait below. When wait_inside returns
      // with hold set, the handler is therefore parked and cannot answer until release.
      inside = true;
      changed.notify_all();
      changed.wait(lock, [this] { return !hold; });
      inside = false;
      return bridge::BridgeOutcome::answer(json::Value::array({"gt7"}));
    };
  }
  // An ASSERT in a helper returns from the helper only, so after a timeout the test is marked
  // failed but still goes on to its next line.
  void wait_inside() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [this] { return inside; }));
  }
  void release() {
    std::lock_guard lock(mutex);
    hold = false;
    changed.notify_all();
  }
};

// A running server for one test, started by the constructor and stopped by the destructor. With
// lan set it also has a key and treats its loopback callers as coming from another computer.
struct Rig {
  std::shared_ptr<Link> link = std::make_shared<Link>();
  SharedOverlayServer server;
  std::uint16_t port = 0;

  explicit Rig(
      bool lan = false, ClientConnectedHandler handler = [] {}) {
    server = new_overlay_server(nullptr, link->request_link(), std::move(handler));
    // Ignores its argument, so the LAN rig listens on loopback too and a test run opens no port to
    // the network. Both hooks have to be in place before the start below.
    server->net.listen_address = [](bool) { return std::string("127.0.0.1"); };
    if (lan) server->net.on_this_computer = [](std::span<const std::uint8_t>) { return false; };
    // Port 0 lets the system choose a free port, so test runs cannot collide; the port really
    // taken comes back in the result.
    auto started = start_overlay_server(*server, 0, lan ? std::optional(kLanKey) : std::nullopt);
    EXPECT_TRUE(started.ok());
    if (started.ok()) port = *started;
  }
  ~Rig() { stop_overlay_server(*server); }

  std::string origin() const { return "http://localhost:" + std::to_string(port); }
  std::size_t clients() {
    // Sessions join and leave the hub while the test thread runs, so the count is taken under the
    // hub's own mutex.
    std::lock_guard lock(server->hub.mutex);
    return server->hub.clients.size();
  }
  // Waits up to 2 s for the hub to hold `count` clients.
  bool clients_become(std::size_t count) {
    const auto end = Clock::now() + 2s;
    while (clients() != count && Clock::now() < end) std::this_thread::sleep_for(1ms);
    // Counts afresh after the loop, so a change just at the deadline still passes. It says nothing
    // about the count staying that way.
    return clients() == count;
  }
};

// One page: a client stream on an io_context of its own, run only inside its calls.
struct Page {
  // Declared before the stream, which is built on it and must be destroyed first.
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  // Filled by the control callback, which Beast calls only while a read is in progress; a pong
  // that has arrived stays unseen until the next read.
  std::vector<std::string> pongs;

  // A timeout leaves the error code clear, so a caller that wants to know whether a message came
  // has to look at both fields.
  struct Message {
    error_code failed;
    bool timed_out = false;
    bool text = false;
    std::string data;
  };

  // Within `limit`: the next message, or what ended the read.
  Message read(std::chrono::milliseconds limit = 5000ms) {
    beast::flat_buffer buffer;
    std::optional<error_code> done;
    ws.async_read(buffer, [&](const error_code& failed, std::size_t) { done = failed; });
    // A context that ran out of work stays stopped. Without the restart, run_for would return at
    // once from the second read on and report a timeout.
    io.restart();
    io.run_for(limit);
    Message message;
    if (!done) {
      message.timed_out = true;
      error_code ignored;
      // The pending handler refers to buffer and done on this stack frame. Cancelling and then
      // running the context to its end makes it finish before they are gone. The tests expect a
      // timeout only from their last read on a page.
      beast::get_lowest_layer(ws).cancel(ignored);
      io.restart();
      io.run();
      return message;
    }
    message.failed = *done;
    message.text = ws.got_text();
    message.data = beast::buffers_to_string(buffer.data());
    return message;
  }
  std::string read_text() {
    const Message message = read();
    EXPECT_FALSE(message.failed) << message.failed.message();
    EXPECT_FALSE(message.timed_out);
    return message.data;
  }
  // Goes out as text or binary, whichever the stream is set to, and throws if the write fails.
  void send(std::string_view text) { ws.write(asio::buffer(text)); }
};

// Connects and shakes hands with this Origin (none: no header) and Host; throws when refused.
std::unique_ptr<Page> open_page(std::uint16_t port, std::optional<std::string> origin,
                                std::string host = {}, std::string target = "/ws",
                                int receive_buffer = 0) {
  // Held by pointer because the page must stay where it is: the stream refers to the context
  // beside it and the pong callback keeps the page's address.
  auto page = std::make_unique<Page>();
  tcp::socket& socket = page->ws.next_layer();
  // Opened by hand instead of by connect, so that the receive buffer can be set first; TCP settles
  // its window scaling while connecting, and a small buffer has to be known by then.
  socket.open(tcp::v4());
  if (receive_buffer > 0) socket.set_option(asio::socket_base::receive_buffer_size(receive_buffer));
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  if (host.empty()) host = "127.0.0.1:" + std::to_string(port);
  page->ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
    if (origin) request.set(beast::http::field::origin, *origin);
  }));
  page->ws.control_callback(
      [raw = page.get()](websocket::frame_type kind, beast::string_view data) {
        if (kind == websocket::frame_type::pong) raw->pongs.emplace_back(data.data(), data.size());
      });
  page->ws.handshake(host, target);
  return page;
}

// Raw bytes of one upgrade request and everything answered until the close (or 5 s).
std::string raw_upgrade(
    std::uint16_t port, std::string_view origin_line, std::string_view host = {},
    std::string_view target = "/ws",
    std::string_view key_line = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n") {
  const int fd = test_sockets::connect_loopback(port, 5);
  // This text matches neither an HTTP status line nor the refusal, so a failed connection fails
  // the caller's comparison.
  if (fd < 0) return "refused";
  // The key and Origin lines bring their own line ends, so an empty one leaves the header out
  // altogether and one string can carry two Origin headers. The last line end closes the request
  // head.
  const std::string request =
      std::string("GET ") + std::string(target) + " HTTP/1.1\r\nHost: " +
      (host.empty() ? "127.0.0.1:" + std::to_string(port) : std::string(host)) +
      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + std::string(key_line) +
      "Sec-WebSocket-Version: 13\r\n" + std::string(origin_line) + "\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  char chunk[4096];
  // Ends on a close (0) as well as on an error or timeout (-1). The answer may come in pieces, so
  // it is gathered until then.
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
    got.append(chunk, static_cast<std::size_t>(n));
    // An accepted page stays open: its answer's head is all there is to see.
    if (got.starts_with("HTTP/1.1 101") && got.find("\r\n\r\n") != std::string::npos) break;
  }
  ::close(fd);
  return got;
}

std::vector<std::string> warnings(const log::Capture& capture) {
  return capture.messages(kOverlayLogTarget, log::Level::Warn);
}

// Sends each Origin line as raw bytes, since a client library might tidy up the odd ones. One
// server takes all the cases, and an accepted page leaves when raw_upgrade closes its socket.
TEST(OverlayPageOrigin, RefusedOriginsGetTheExactAnswerAndTheWarning) {
  Rig rig;
  const std::string port = std::to_string(rig.port);
  // The sum is an int, so even port 65535 gives a different text, 65536.
  const std::string other_port = std::to_string(rig.port + 1);
  const struct {
    std::string origin_line;
    std::string warning;  // empty: accepted
    const char* why;
  } cases[] = {
      {"Origin: http://127.0.0.1:" + port + "\r\n", "", "this computer by address"},
      {"Origin: http://localhost:" + port + "\r\n", "", "this computer by name"},
      {"origin: http://localhost:" + port + "\r\n", "", "the field's name in any case"},
      {"Origin: http://localhost:" + other_port + "\r\n",
       "overlay: refused a page from Some(\"http://localhost:" + other_port + "\")",
       "another port"},
      {"Origin: http://LOCALHOST:" + port + "\r\n",
       "overlay: refused a page from Some(\"http://LOCALHOST:" + port + "\")", "capitals"},
      {"Origin: https://localhost:" + port + "\r\n",
       "overlay: refused a page from Some(\"https://localhost:" + port + "\")", "https"},
      {"Origin: http://localhost:" + port + "/\r\n",
       "overlay: refused a page from Some(\"http://localhost:" + port + "/\")", "a trailing slash"},
      {"", "overlay: refused a page from None", "no Origin"},
      {"Origin: http://local\thost:" + port + "\r\n",
       "overlay: refused a page from Some(\"http://local\\thost:" + port + "\")", "a tab inside"},
      {"Origin: http://localhost:" + port + "\xc3\xa9\r\n", "overlay: refused a page from None",
       "a byte above 126"},
      {"Origin: http://evil.example\r\nOrigin: http://localhost:" + port + "\r\n",
       "overlay: refused a page from Some(\"http://evil.example\")", "the first Origin counts"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so a warning from an earlier row cannot count for this one.
    log::Capture capture;
    const std::string answer = raw_upgrade(rig.port, c.origin_line);
    if (c.warning.empty()) {
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << c.why << answer;
      EXPECT_TRUE(warnings(capture).empty()) << c.why;
    } else {
      EXPECT_EQ(answer, kOriginRefusal) << c.why;
      EXPECT_EQ(warnings(capture), std::vector<std::string>{c.warning}) << c.why;
    }
  }
  EXPECT_TRUE(rig.clients_become(0)) << "the accepted pages left when they hung up";
}

TEST(OverlayPageOrigin, ALanPageNeedsTheOriginOfTheHostItUsed) {
  Rig rig(true);
  const std::string host = kLanHost + ":" + std::to_string(rig.port);
  const std::string target = "/ws?key=" + kLanKey;
  log::Capture capture;
  EXPECT_TRUE(raw_upgrade(rig.port, "Origin: http://" + host + "\r\n", host, target)
                  .starts_with("HTTP/1.1 101 Switching Protocols\r\n"));
  // Origins that a page on this computer may use are refused here, because the request came in
  // under the LAN host and counts as coming from elsewhere.
  for (const std::string loopback : {"http://127.0.0.1:", "http://localhost:"}) {
    const std::string origin = loopback + std::to_string(rig.port);
    EXPECT_EQ(raw_upgrade(rig.port, "Origin: " + origin + "\r\n", host, target), kOriginRefusal)
        << origin;
  }
  // One warning for each loopback origin; the accepted upgrade before them added none.
  EXPECT_EQ(warnings(capture).size(), 2u);
  // Without the key the front refuses first, with its own 403.
  EXPECT_TRUE(raw_upgrade(rig.port, "Origin: http://" + host + "\r\n", host, "/ws")
                  .ends_with("\r\n\r\nforbidden"));
}

// The Origin is a good one, so the request passes that check and fails only for its missing
// Sec-WebSocket-Key.
TEST(OverlayPageOrigin, AnUpgradeTheLayerRefusesIsAnsweredByItUnlogged) {
  Rig rig;
  log::Capture capture;
  const std::string answer =
      raw_upgrade(rig.port, "Origin: " + rig.origin() + "\r\n", {}, "/ws", /*key_line=*/"");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 Bad Request\r\n")) << answer;
  EXPECT_TRUE(warnings(capture).empty());
  EXPECT_EQ(rig.clients(), 0u);
}

TEST(OverlayPageSession, TheSnapshotArrivesWithoutARequest) {
  // As the shell's handler asks the engine, which publishes its state to every client.
  std::weak_ptr<OverlayServer> weak;
  // The handler needs the server, which exists only once the Rig is built, so it captures a
  // variable that is filled in afterwards. A weak pointer keeps the server from owning itself
  // through its own handler.
  Rig rig(false, [&weak] {
    const auto server = weak.lock();
    for (const char* type : {"session", "tracks", "meta", "status"})
      overlay_publish(*server, std::string(R"({"t":")") + type + R"(","d":{}})", false);
  });
  // Has to come before the first page connects, or the handler would lock an empty pointer.
  weak = rig.server;
  auto page = open_page(rig.port, rig.origin());
  for (const char* type : {"session", "tracks", "meta", "status"})
    EXPECT_EQ(page->read_text(), std::string(R"({"t":")") + type + R"(","d":{}})");
  EXPECT_EQ(rig.clients(), 1u);
}

TEST(OverlayPageSession, RequestsAreAnsweredOverTheSocket) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  page->send(R"({"id":7,"method":"log"})");
  EXPECT_EQ(page->read_text(), R"({"id":7,"ok":true,"result":null,"t":"reply"})");
  page->send(R"({"id":"a","method":"games"})");
  EXPECT_EQ(page->read_text(), R"({"id":"a","ok":true,"result":["gt7"],"t":"reply"})");
  page->send(R"({"id":4,"method":"engine_command"})");
  EXPECT_EQ(
      page->read_text(),
      R"({"error":"engine_command is not available in the overlay","id":4,"ok":false,"t":"reply"})");
  std::lock_guard lock(rig.link->mutex);
  // Three requests were sent but only one is listed: log and engine_command were answered without
  // asking the link.
  EXPECT_EQ(rig.link->calls, std::vector<std::string>{"games"});
}

TEST(OverlayPageSession, BinaryAndPongGetNothingAndAPingItsPong) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  page->ws.binary(true);
  // If this were answered, its reply with id 1 would arrive ahead of the one with id 2 and fail
  // the first read.
  page->send(R"({"id":1,"method":"log"})");
  page->ws.text(true);
  page->ws.pong("unasked");
  page->ws.ping("p1");
  page->send(R"({"id":2,"method":"log"})");
  // The first message back is the reply to the text: the binary one and the pong got none.
  EXPECT_EQ(page->read_text(), R"({"id":2,"ok":true,"result":null,"t":"reply"})");
  // The pong is picked up during the read above, because the ping was sent ahead of the text. Only
  // the ping's payload comes back, not "unasked".
  EXPECT_EQ(page->pongs, std::vector<std::string>{"p1"});
  EXPECT_TRUE(page->read(100ms).timed_out);
}

TEST(OverlayPageSession, AClosingPageLeavesTheHubAtOnce) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  auto other = open_page(rig.port, rig.origin());
  ASSERT_TRUE(rig.clients_become(2));
  page->ws.close(websocket::close_code::normal);
  // The session leaves once the stream has answered the Close and seen the connection end.
  EXPECT_TRUE(rig.clients_become(1));
  overlay_publish(*rig.server, R"({"t":"notice","d":{}})", false);
  EXPECT_EQ(other->read_text(), R"({"t":"notice","d":{}})");
  EXPECT_EQ(rig.clients(), 1u);
}

TEST(OverlayPageSession, EventsInOrderThenOnlyTheNewestFrame) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  ASSERT_TRUE(rig.clients_become(1));
  // Set before the request goes out, so the handler is sure to find it and park.
  rig.link->hold = true;
  page->send(R"({"id":1,"method":"games"})");
  rig.link->wait_inside();  // the session is busy: what is published now waits in its outbox
  overlay_publish(*rig.server, "e1", false);
  overlay_publish(*rig.server, "f1", true);
  overlay_publish(*rig.server, "e2", false);
  overlay_publish(*rig.server, "f2", true);
  overlay_publish(*rig.server, "e3", false);
  rig.link->release();
  EXPECT_EQ(page->read_text(), R"({"id":1,"ok":true,"result":["gt7"],"t":"reply"})");
  // f2 comes last although it was published before e3: waiting events go out ahead of the waiting
  // frame, and f2 has taken the place of f1.
  for (const char* text : {"e1", "e2", "e3", "f2"}) EXPECT_EQ(page->read_text(), text);
  EXPECT_TRUE(page->read(100ms).timed_out) << "f1 was replaced";
}

TEST(OverlayPageSession, A2001stUnreadEventClosesThePageInsteadOfSendingThe2000) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  ASSERT_TRUE(rig.clients_become(1));
  rig.link->hold = true;
  page->send(R"({"id":1,"method":"games"})");
  rig.link->wait_inside();
  // Runs one time more than the bound: the last event is the one that no longer fits.
  for (std::size_t i = 0; i <= kClientQueueBound; ++i) overlay_publish(*rig.server, "e", false);
  // Checked without waiting while the session is still parked in the link, so it is the
  // overflowing publish itself that takes the client out of the hub.
  EXPECT_EQ(rig.clients(), 0u);
  rig.link->release();
  EXPECT_EQ(page->read_text(), R"({"id":1,"ok":true,"result":["gt7"],"t":"reply"})");
  const Page::Message next = page->read();
  EXPECT_EQ(next.failed, websocket::error::closed) << next.data;
  // The read's closed error means that a Close frame did arrive; none means that it carried no
  // status code.
  EXPECT_EQ(page->ws.reason().code, websocket::close_code::none);
}

TEST(OverlayPageSession, StopSendsEveryPageACloseFrameWithin100Ms) {
  Rig rig;
  std::vector<std::unique_ptr<Page>> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(open_page(rig.port, rig.origin()));
  ASSERT_TRUE(rig.clients_become(3));
  // Each read blocks, so each page gets a thread, and the time is taken there. Taken after get, it
  // would include the wait for the pages before it.
  std::vector<std::future<std::pair<Page::Message, Clock::time_point>>> closes;
  for (auto& page : pages)
    closes.push_back(std::async(std::launch::async, [&page] {
      Page::Message message = page->read();
      return std::pair{std::move(message), Clock::now()};
    }));
  std::this_thread::sleep_for(50ms);  // every page waiting in its read
  // Taken before the call, so the 100 ms cover the stop itself and not just the way to the page.
  const auto stopped = Clock::now();
  stop_overlay_server(*rig.server);
  for (auto& close : closes) {
    const auto [message, at] = close.get();
    EXPECT_EQ(message.failed, websocket::error::closed);
    EXPECT_LT(at - stopped, 100ms);
  }
  for (auto& page : pages) EXPECT_EQ(page->ws.reason().code, websocket::close_code::none);
}

TEST(OverlayPageSession, AMessageOverSixteenMebibytesEndsTheSession) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  ASSERT_TRUE(rig.clients_become(1));
  // Just under the limit is a request like any other.
  const std::string large =
      R"({"id":1,"method":"log","params":")" + std::string((16u << 20) - 64, 'a') + "\"}";
  // The JSON around the letters takes 35 bytes, so the message has 16777216 - 64 + 35 = 16777187
  // bytes, 29 below 16 MiB.
  page->send(large);
  EXPECT_EQ(page->read_text(), R"({"id":1,"ok":true,"result":null,"t":"reply"})");
  error_code failed;
  // The server may hang up while these 17 MiB are still being written. The error is taken instead
  // of thrown and not checked, since the write can end either way.
  page->ws.write(asio::buffer(std::string(17u << 20, 'a')), failed);
  EXPECT_TRUE(rig.clients_become(0));
  EXPECT_TRUE(page->read().failed);
}

TEST(OverlayPageSession, TextThatIsNotUtf8EndsTheSession) {
  Rig rig;
  auto page = open_page(rig.port, rig.origin());
  ASSERT_TRUE(rig.clients_become(1));
  error_code failed;
  // The byte 0xff occurs nowhere in valid UTF-8.
  page->ws.write(asio::buffer(std::string("{\"id\":\xff}")), failed);
  EXPECT_TRUE(rig.clients_become(0));
}

// A page that stops reading: its writes stall once the buffers are full, and 10 s later its
// session ends and leaves the hub, while another page keeps receiving every frame.
TEST(OverlayStalledPage, EndsTenSecondsIntoItsStalledWriteWhileOthersKeepTheirRate) {
  Rig rig;
  // Never read from again; the 4096-byte receive buffer makes the server's writes to it stall
  // early.
  auto stalled = open_page(rig.port, rig.origin(), {}, "/ws", 4096);
  auto reading = open_page(rig.port, rig.origin());
  ASSERT_TRUE(rig.clients_become(2));
  std::atomic<bool> publishing{true};
  std::atomic<int> published{0};
  const std::string frame(64 * 1024, 'f');
  std::thread publisher([&] {
    while (publishing) {
      // Published as frames, which replace one another in the outbox, so the stalled page cannot
      // be dropped for too many waiting events and only the write's time limit can end it.
      overlay_publish(*rig.server, frame, true);
      ++published;
      std::this_thread::sleep_for(5ms);
    }
  });
  const auto begin = Clock::now();
  int received = 0;
  std::optional<Clock::duration> left;
  while (Clock::now() - begin < 14s) {
    const Page::Message message = reading->read(1000ms);
    ASSERT_FALSE(message.failed || message.timed_out);
    ++received;
    // Looked at once per received frame and kept the first time only.
    if (!left && rig.clients() == 1) left = Clock::now() - begin;
  }
  publishing = false;
  publisher.join();
  ASSERT_TRUE(left) << "the stalled page never left";
  EXPECT_GE(*left, 10s);
  EXPECT_LT(*left, 13s);
  // Frames are coalesced, so a reader that keeps up sees nearly all of them.
  EXPECT_GT(received, published.load() * 9 / 10);
}

}  // namespace ws_session_test
}  // namespace varnell_core::overlay

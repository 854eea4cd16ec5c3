// The share endpoint and an engineer's connect over real QUIC on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "async/runtime.h"
#include "remote/driver_connect.h"
#include "remote/share_endpoint.h"
#include "remote/wire/hello_check.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/registry_hash.h"

namespace varnell_core::remote {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// What a driver's handlers share with the test; held by each running handler.
struct DriverState {
  // Copied from the bound endpoint by Driver; a hello is checked against it unless `answer` is
  // set.
  wire::ShareSecret secret{};
  std::optional<std::pair<std::uint8_t, std::string>> answer;  // unset: by the secret alone
  bool silent = false;
  bool hold = false;  // handlers keep their permit until released
  // `handled` counts accepted connections and `hellos` the first messages read, so a test can tell
  // an engineer that only connected from one that spoke. Both are atomic because handlers raise
  // them while the test reads.
  std::atomic<int> hellos{0};
  std::atomic<int> handled{0};
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;

  // The local is destroyed as this function returns, whereas the moment a by-value parameter dies
  // is left to the implementation. What the handler holds is thus gone before the call is over.
  void run(quic::Incoming incoming) {
    quic::Incoming held = std::move(incoming);
    handle(held);
  }

  // The driver's side of one handshake: accept, take the engineer's stream, read one message,
  // answer it. A step that fails ends the handler without an answer.
  void handle(quic::Incoming& incoming) {
    auto connection = incoming.accept(10s);
    if (!connection) return;
    ++handled;
    if (hold) {
      std::unique_lock lock(mu);
      // The limit keeps a test that never releases its handlers from hanging for good.
      cv.wait_for(lock, 20s, [&] { return release; });
      return;
    }
    auto stream = (*connection)->accept_bi(10s);
    if (!stream) return;
    auto first = wire::read_link_message(*stream->recv, wire::kHandshakeLimit);
    if (!first) return;
    ++hellos;
    if (silent) {
      // Outlasts the 500 ms answer limit of the silent-driver test, so the engineer gives up on an
      // open connection and not on a lost one.
      std::this_thread::sleep_for(2s);
      return;
    }
    std::vector<std::uint8_t> framed;
    // A fixed answer goes out whatever the hello said, which lets a test send kinds and payloads
    // that the real check would not produce.
    if (answer) {
      framed = wire::encode_link_message(answer->first, bytes_of(answer->second));
    } else {
      const auto verdict = wire::check_engineer_hello(*first, secret, wire::registry_hash(), 0);
      const std::string payload = verdict.reject ? wire::write_hello_reject(*verdict.reject)
                                                 : wire::write_hello_accept("Car 7");
      framed = wire::encode_link_message(
          verdict.reject ? wire::LinkKind::Reject : wire::LinkKind::Accept, bytes_of(payload));
    }
    (void)wire::write_link_message(*stream->send, framed);
    // Returning at once would drop the connection while the answer may still be on its way.
    std::this_thread::sleep_for(200ms);
  }
};

// A driver on 127.0.0.1 whose handlers answer as its state says.
struct Driver {
  // Declared first so that it is destroyed last, after the endpoint and the loop that run on it.
  std::unique_ptr<async::Runtime> runtime;
  ShareEndpoint share;
  std::unique_ptr<AcceptLoop> loop;
  std::shared_ptr<DriverState> s = std::make_shared<DriverState>();

  explicit Driver(bool hold_permits = false) {
    s->hold = hold_permits;
    runtime = async::Runtime::start({.thread_name = "share-test"}).value();
    auto bound =
        bind_share_endpoint(*runtime, {.bind_address = "127.0.0.1", .relay_enabled = false});
    EXPECT_TRUE(bound.ok()) << (bound.ok() ? "" : bound.error());
    share = std::move(bound).value();
    s->secret = share.secret;
  }
  // Separate from the constructor so that a test can first set `answer` or `silent`: handlers read
  // these plain fields without a lock, so they must not change once accepting has begun.
  void start() {
    // The handler copies the shared pointer, so the state lives as long as any handler needs it.
    // The unnamed permit is held until the handler returns.
    loop = accept_engineers(
        share.endpoint, async::CountingSemaphore::create(kConnectionPermits),
        [state = s](quic::Incoming incoming, async::Permit) { state->run(std::move(incoming)); });
  }
  // The order matters: resetting the loop waits for its handlers, so those on hold must be
  // released first or the wait could last their full 20 s. A driver that was never started has a
  // null loop, for which the reset does nothing.
  ~Driver() {
    {
      std::lock_guard lock(s->mu);
      s->release = true;
    }
    s->cv.notify_all();
    share.endpoint->close();
    loop.reset();
  }
};

struct Engineer {
  // Declared before the endpoint so that it outlives it.
  std::unique_ptr<async::Runtime> runtime =
      async::Runtime::start({.thread_name = "eng-test"}).value();
  std::shared_ptr<quic::Endpoint> endpoint = *quic::Endpoint::bind(*runtime, {});
  ~Engineer() { endpoint->close(); }
};

TEST(ShareSecret, AVersionFourUuidThatDiffersEveryTime) {
  std::set<wire::ShareSecret> seen;
  for (int i = 0; i < 64; ++i) {
    auto secret = make_share_secret();
    ASSERT_TRUE(secret.ok());
    // The masks pick out the UUID's fixed bits: the high half of byte 6 is the version, so 0x4A
    // gives 0x40, and the top two bits of byte 8 are the variant, so 0x80 to 0xBF all give 0x80.
    EXPECT_EQ((*secret)[6] & 0xF0, 0x40);
    EXPECT_EQ((*secret)[8] & 0xC0, 0x80);
    seen.insert(*secret);
  }
  // The set drops duplicates, so 64 entries mean that no two secrets were equal.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(ShareEndpoint, CodeCarriesOnlyTheLoopbackPortAndAFreshId) {
  // Two drivers at once, so that the secret and the endpoint id can be shown to differ between
  // binds.
  Driver a, b;
  auto code = wire::parse_engineer_code(a.share.code);
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(code->secret, a.share.secret);
  ASSERT_EQ(code->address.ips.size(), 1u);
  EXPECT_EQ(code->address.ips[0].port, a.share.endpoint->port());
  EXPECT_EQ(code->address.ips[0].bytes[0], 127);
  EXPECT_TRUE(code->address.relays.empty());
  EXPECT_NE(a.share.secret, b.share.secret);
  EXPECT_NE(code->address.id, wire::parse_engineer_code(b.share.code)->address.id);
}

TEST(ShareEndpoint, RelaysOnWaitsTheOnlineLimitFromTheBind) {
  auto runtime = async::Runtime::start({.thread_name = "share-test"}).value();
  const auto start = std::chrono::steady_clock::now();
  auto bound = bind_share_endpoint(*runtime, {.bind_address = "127.0.0.1", .relay_enabled = true});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(bound.ok());
  // The bind has to use up the online limit and still succeed. The upper bound shows that the
  // limit is spent only once.
  EXPECT_GE(took, kOnlineWait);
  EXPECT_LT(took, kOnlineWait + 1s);
  bound->endpoint->close();
}

TEST(ShareEndpoint, ABindThatFailsSaysSo) {
  auto runtime = async::Runtime::start({.thread_name = "share-test"}).value();
  // The address is from a range reserved for documentation, so no local interface is expected to
  // have it and the bind fails.
  auto bound =
      bind_share_endpoint(*runtime, {.bind_address = "203.0.113.9", .relay_enabled = false});
  ASSERT_FALSE(bound.ok());
  // rfind with position 0 matches only at the start, which makes this a prefix check; the rest of
  // the text is left open.
  EXPECT_EQ(bound.error().rfind("cannot open the connection: ", 0), 0u) << bound.error();
}

TEST(ConnectToDriver, HelloAnsweredWithTheDriversName) {
  Driver driver;
  driver.start();
  Engineer engineer;
  const auto code = *wire::parse_engineer_code(driver.share.code);
  auto connected = connect_to_driver(*engineer.endpoint, code.address, code.secret, "Desk 2");
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_EQ(connected->driver, "Car 7");
  EXPECT_EQ(connection_path_text(*connected->connection), "direct");
  EXPECT_EQ(driver.s->hellos, 1);
}

// Kind 3 gives its reason if that is a string, and "rejected" otherwise. Kind 2 admits the
// engineer even when the payload cannot be read, and then the driver's name stays empty. The other
// kinds tried are an "unexpected answer".
TEST(ConnectToDriver, AnswersAndTheirTexts) {
  struct Case {
    std::uint8_t kind;
    std::string payload;
    std::string error;  // empty: accepted
    std::string why;
  };
  const Case cases[] = {
      {3, R"({"reason":"full"})", "full", "a reject's reason verbatim"},
      {3, R"({"reason":"badCode"})", "badCode", "the reason the session ends on"},
      {3, "{}", "rejected", "a reject without a reason"},
      {3, R"({"reason":7})", "rejected", "a reason that is no string"},
      {5, "", "unexpected answer", "telemetry first"},
      {1, "{}", "unexpected answer", "a hello back"},
      {2, "not json", "", "an accept whose payload is no JSON still admits"},
  };
  for (const Case& c : cases) {
    // A new driver and engineer for each case, so that no connection or state carries over.
    Driver driver;
    driver.s->answer = std::make_pair(c.kind, c.payload);
    driver.start();
    Engineer engineer;
    const auto code = *wire::parse_engineer_code(driver.share.code);
    auto connected = connect_to_driver(*engineer.endpoint, code.address, code.secret, "Desk 2");
    if (c.error.empty()) {
      ASSERT_TRUE(connected.ok()) << c.why << ": " << connected.error();
      EXPECT_EQ(connected->driver, "") << c.why;
    } else {
      ASSERT_FALSE(connected.ok()) << c.why;
      EXPECT_EQ(connected.error(), c.error) << c.why;
    }
  }
}

TEST(ConnectToDriver, AnotherEndpointIdIsUnreachableAndSendsNoHello) {
  Driver driver;
  driver.start();
  Engineer engineer;
  auto code = *wire::parse_engineer_code(driver.share.code);
  // The engineer's own id is well formed but belongs to another key. The address still leads to
  // the driver, so the attempt fails on the key and not on the route.
  code.address.id = engineer.endpoint->current_address().id;
  auto connected = connect_to_driver(*engineer.endpoint, code.address, code.secret, "Desk 2");
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "unreachable: peer key does not match the code");
  // Gives a hello that was sent by mistake time to be read and counted.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(driver.s->hellos, 0);
}

TEST(ConnectToDriver, ASilentDriverTimesOutAfterTheAnswerLimit) {
  Driver driver;
  driver.s->silent = true;
  driver.start();
  Engineer engineer;
  const auto code = *wire::parse_engineer_code(driver.share.code);
  const auto start = std::chrono::steady_clock::now();
  // The connect limit is ten times the answer limit, so a run that ends soon after 500 ms was
  // ended by the latter.
  auto connected = connect_to_driver(*engineer.endpoint, code.address, code.secret, "Desk 2",
                                     {.connect = 5s, .answer = 500ms});
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  // The hello did arrive, so the timeout belongs to the missing answer and not to the connect.
  EXPECT_EQ(driver.s->hellos, 1);
}

TEST(ConnectToDriver, NobodyListeningIsATimeout) {
  Engineer engineer;
  // Never started, and closed before the connect: its code still names the port, but nobody
  // answers there.
  Driver gone;
  const auto code = *wire::parse_engineer_code(gone.share.code);
  gone.share.endpoint->close();
  auto connected = connect_to_driver(*engineer.endpoint, code.address, code.secret, "Desk 2",
                                     {.connect = 400ms});
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "timeout");
}

TEST(AcceptEngineers, ANinthAttemptIsRefusedWhileEightAreHandled) {
  // Each handler keeps its permit, so the eight connects below use up all of them.
  Driver driver(/*hold_permits=*/true);
  driver.start();
  const auto code = *wire::parse_engineer_code(driver.share.code);
  std::vector<std::unique_ptr<Engineer>> engineers;
  std::vector<std::shared_ptr<quic::Connection>> held;
  for (std::size_t i = 0; i < kConnectionPermits; ++i) {
    engineers.push_back(std::make_unique<Engineer>());
    auto connected = engineers.back()->endpoint->connect(code.address, quic::kLinkAlpn, 5s);
    ASSERT_TRUE(connected.ok()) << i << ": " << connected.error();
    // Kept so that the eight connections stay open while the ninth is tried.
    held.push_back(*connected);
  }
  Engineer ninth;
  auto connected = ninth.endpoint->connect(code.address, quic::kLinkAlpn, 5s);
  ASSERT_FALSE(connected.ok());
  // The ninth is turned away and does not wait for a permit; the count of 8 shows that it never
  // reached a handler.
  EXPECT_EQ(connected.error(), "connection refused");
  EXPECT_EQ(driver.s->handled, 8);
}

TEST(AcceptEngineers, EndsOnceTheEndpointCloses) {
  Driver driver;
  driver.start();
  const auto start = std::chrono::steady_clock::now();
  driver.share.endpoint->close();
  driver.loop.reset();  // joins the loop's thread
  // Closing the endpoint must be enough to end the loop's wait for the next engineer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// The loop's end once left the handlers running: a handler still holding its connection
// after the test had freed the endpoint's runtime touched the freed timer service.
TEST(AcceptEngineers, ItsEndWaitsForTheHandlersAndWhatTheyHold) {
  // Built without Driver, whose destructor would hide the order under test: close the endpoint,
  // end the loop, then look at what the handler left behind.
  auto runtime = async::Runtime::start({.thread_name = "share-test"}).value();
  auto share =
      bind_share_endpoint(*runtime, {.bind_address = "127.0.0.1", .relay_enabled = false}).value();
  struct Seen {
    std::mutex mu;
    std::condition_variable cv;
    // Weak, so that the test can watch the connection without keeping it alive itself.
    std::weak_ptr<quic::Connection> connection;
    std::atomic<bool> returned{false};
  };
  auto seen = std::make_shared<Seen>();
  auto loop = accept_engineers(share.endpoint, async::CountingSemaphore::create(kConnectionPermits),
                               [seen](quic::Incoming incoming, async::Permit) {
                                 auto connection = incoming.accept(5s);
                                 if (!connection) return;
                                 {
                                   std::lock_guard lock(seen->mu);
                                   seen->connection = *connection;
                                 }
                                 seen->cv.notify_all();
                                 // Still busy well after the endpoint closed.
                                 std::this_thread::sleep_for(300ms);
                                 seen->returned = true;
                               });
  Engineer engineer;
  const auto code = *wire::parse_engineer_code(share.code);
  auto connected = engineer.endpoint->connect(code.address, quic::kLinkAlpn, 5s);
  ASSERT_TRUE(connected.ok()) << connected.error();
  {
    std::unique_lock lock(seen->mu);
    // Going on only once the handler has its connection makes sure that it is busy when the
    // endpoint closes.
    ASSERT_TRUE(seen->cv.wait_for(lock, 5s, [&] { return !seen->connection.expired(); }));
  }
  share.endpoint->close();
  loop.reset();
  // The handler sets this after its 300 ms sleep, so a reset that did not wait would find it
  // false.
  EXPECT_TRUE(seen->returned);
  // The flag is set while the handler still holds the connection, so this also checks that its
  // locals are gone.
  EXPECT_TRUE(seen->connection.expired()) << "the handler's connection outlived the loop";
}

TEST(AcceptEngineers, AHandlerMayEndItsOwnLoop) {
  Driver driver;
  std::promise<void> ended;
  auto ended_future = ended.get_future();
  // The handler learns of the loop through the engineer's packets, which the thread sanitizer
  // cannot see as an ordering: the mutex makes the hand-over one it sees.
  std::mutex loop_mutex;
  // Locked before accepting starts, so a handler that runs early blocks on it until `driver.loop`
  // has been assigned.
  std::unique_lock published(loop_mutex);
  driver.loop = accept_engineers(
      driver.share.endpoint, async::CountingSemaphore::create(kConnectionPermits),
      [&](quic::Incoming incoming, async::Permit) {
        (void)incoming.accept(5s);
        driver.share.endpoint->close();
        std::lock_guard held(loop_mutex);
        driver.loop.reset();  // waits for the loop's thread and the other handlers, not this one
        // Comes after the reset, so a ready future means that the handler got through ending its
        // own loop. A reset that waited for its own caller would never get here, and the wait
        // below would time out.
        ended.set_value();
      });
  published.unlock();
  Engineer engineer;
  const auto code = *wire::parse_engineer_code(driver.share.code);
  (void)engineer.endpoint->connect(code.address, quic::kLinkAlpn, 5s);
  EXPECT_EQ(ended_future.wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace varnell_core::remote

/*
 * Runs voice sessions against a fake voice server on loopback and checks how they connect, retry,
 * resume and end. A session reports through two callbacks that store its results in an Outcome,
 * while the server passes each line it logs to an observer that keeps it with its time. Both write
 * under a mutex, as the test's thread reads the same data. The tests wait on the Outcome, then
 * compare its result with the session's counts, the server's connections and the logged lines.
 * Several checks that nothing more happens sleep first, since a late retry or callback would
 * otherwise be missed.
 */
#include "discord/voice/connection/voice_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "async/runtime.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "support/eventually.h"

namespace async = varnell_core::async;
namespace connection = varnell_discord::voice::connection;
namespace crypto = varnell_discord::voice::crypto;
namespace fake = varnell_discord::testing::fake_voice;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The fake is started with these two values and logs "ok" in place of each one that matches,
// "wrong" otherwise, so the expected lines hold neither of them.
constexpr const char* kSession = "voice-session-1";
constexpr const char* kToken = "voice-token-1";

// What a session reported, waited for from the test's thread.
struct Outcome {
  // Guards both optionals, which the callbacks fill while the test's thread waits for them.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<varnell_core::Result<connection::VoiceEstablished>> established;
  std::optional<std::string> ended;

  // Both callbacks capture this, so the Outcome must stay where it is for as long as the session
  // may still call back.
  connection::VoiceSessionEvents events() {
    return {[this](varnell_core::Result<connection::VoiceEstablished> r) {
              std::lock_guard lock(mutex);
              established.emplace(std::move(r));
              changed.notify_all();
            },
            [this](std::string cause) {
              std::lock_guard lock(mutex);
              ended = std::move(cause);
              changed.notify_all();
            }};
  }
  // True means that a result came, be it success or failure, so callers still have to test
  // *established; false means that the limit passed. The predicate also covers a result stored
  // before the wait began.
  bool wait_established(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return established.has_value(); });
  }
  bool wait_ended(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return ended.has_value(); });
  }
};

// Each line of the fake with when it came.
struct Lines {
  std::mutex mutex;
  std::vector<std::pair<Clock::time_point, std::string>> seen;
  fake::FakeVoiceServer::Observer observer() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex);
      // The time is taken while the lock is held, so the entries stand in order of time and the
      // difference of two neighbours is never negative.
      seen.emplace_back(Clock::now(), line);
    };
  }
  // Matches any line that contains the part, so a short word such as "identify" is enough. The
  // times are returned as a copy, which the caller can read without the lock while the server goes
  // on logging.
  std::vector<Clock::time_point> times_of(std::string_view part) {
    std::lock_guard lock(mutex);
    std::vector<Clock::time_point> out;
    for (const auto& [at, line] : seen)
      if (line.find(part) != std::string::npos) out.push_back(at);
    return out;
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& [at, line] : seen) out.push_back(line);
    return out;
  }
};

class VoiceSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest builds a new fixture for each test, so each one gets its own runtime and starts
    // with empty lines_ and outcome_.
    runtime_ = async::Runtime::start({.thread_name = "test-voice", .workers = 2}).value();
  }

  // Uses EXPECT and returns null on failure because an ASSERT can only stand in a function that
  // returns void. Callers must therefore assert the pointer before they use it.
  std::unique_ptr<fake::FakeVoiceServer> serve(fake::FakeVoiceScenario scenario) {
    auto started =
        fake::FakeVoiceServer::start(std::move(scenario), kSession, kToken, lines_.observer());
    EXPECT_TRUE(started) << (started ? "" : started.error());
    return started ? std::move(*started) : nullptr;
  }

  // Gives the session the fake's own CA, without which the TLS handshake would fail, and sends its
  // reports to outcome_. A second session started this way in one test would write over the first
  // one's result.
  std::shared_ptr<connection::VoiceSession> connect(const fake::FakeVoiceServer& server,
                                                    connection::VoiceRetryPolicy policy = {}) {
    connection::VoiceSessionOptions options;
    options.policy = policy;
    options.extra_ca = server.ca_pem();
    options.loopback_only = true;
    return connection::VoiceSession::start(
        *runtime_, {server.endpoint(), {100, 99, kSession, kToken}}, options, outcome_.events());
  }

  std::unique_ptr<async::Runtime> runtime_;
  Lines lines_;
  Outcome outcome_;
};

using varnell_test::eventually;

}  // namespace

TEST_F(VoiceSessionTest, HandshakeChoosesTheModeTheServerOffers) {
  struct Case {
    std::vector<std::string> offered;
    crypto::VoiceMode mode;
    const char* line;
  };
  // The first case offers XChaCha20 ahead of AES-GCM and still expects AES-GCM, so the choice
  // follows the session's preference and not the server's order. The second leaves XChaCha20 as
  // the only one. The 74 is the size in bytes of an IP discovery packet.
  const Case cases[] = {
      {{"aead_xchacha20_poly1305_rtpsize", "aead_aes256_gcm_rtpsize"},
       crypto::VoiceMode::Aes256Gcm,
       R"({"voice":{"connected":{"discovery":74,"mode":"aead_aes256_gcm_rtpsize"}}})"},
      {{"aead_xchacha20_poly1305_rtpsize"},
       crypto::VoiceMode::XChaCha20Poly1305,
       R"({"voice":{"connected":{"discovery":74,"mode":"aead_xchacha20_poly1305_rtpsize"}}})"},
  };
  for (const Case& c : cases) {
    // Each case needs its own Lines and Outcome: in the fixture's, the second case would find the
    // first one's result already set and its lines still in the list.
    Lines lines;
    Outcome outcome;
    fake::FakeVoiceScenario scenario;
    scenario.modes = c.offered;
    auto server = fake::FakeVoiceServer::start(scenario, kSession, kToken, lines.observer());
    ASSERT_TRUE(server);
    connection::VoiceSessionOptions options;
    options.extra_ca = (*server)->ca_pem();
    options.loopback_only = true;
    auto session = connection::VoiceSession::start(
        *runtime_, {(*server)->endpoint(), {100, 99, kSession, kToken}}, options, outcome.events());
    ASSERT_TRUE(outcome.wait_established(5s)) << c.line;
    ASSERT_TRUE(*outcome.established) << outcome.established->error();
    const auto& stood = outcome.established->value();
    EXPECT_EQ(stood.mode, c.mode) << c.line;
    EXPECT_EQ(stood.ssrc, 4242u);
    EXPECT_EQ(std::vector<std::uint8_t>(stood.key.begin(), stood.key.end()),
              fake::fake_voice_key());
    EXPECT_EQ(stood.external.address, "127.0.0.1");
    // The port belongs to the session's own UDP socket and can't be known beforehand, so the test
    // only checks that one was found.
    EXPECT_NE(stood.external.port, 0);
    // Compares the whole list, so an extra line, such as a second identify, fails the test as
    // well.
    EXPECT_EQ(
        lines.all(),
        (std::vector<std::string>{
            R"({"voice":{"identify":{"server_id":"100","session_id":"ok","token":"ok","user_id":"99"}}})",
            c.line}));
    session->close();
  }
}

TEST_F(VoiceSessionTest, NoCommonModeFailsAtOnceWithoutRetry) {
  fake::FakeVoiceScenario scenario;
  // The second name is an accepted mode without its "_rtpsize" ending, so this also shows that a
  // mode must match by its whole name.
  scenario.modes = {"xsalsa20_poly1305", "aead_aes256_gcm"};
  auto server = serve(scenario);
  ASSERT_TRUE(server);
  const auto start = Clock::now();
  auto session = connect(*server);
  ASSERT_TRUE(outcome_.wait_established(5s));
  ASSERT_FALSE(*outcome_.established);
  EXPECT_EQ(outcome_.established->error(), connection::kNoCommonMode);
  // Rules out a full round of retries: the default waits of 250, 500, 1000, 2000 and 4000 ms add
  // up to 7.75 s, far past this bound.
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(session->counts().attempts, 1u);
  // The default policy's first retry would come about 250 ms after the failure, 275 ms with the
  // jitter, so 400 ms is long enough to see it.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(server->connections(), 1u) << "no retry";
}

TEST_F(VoiceSessionTest, FinalClosesAtOnceFailWithoutRetry) {
  for (const std::uint16_t code : {4014, 4017, 4006}) {
    Outcome outcome;
    fake::FakeVoiceScenario scenario;
    // With no close_after set, the close comes before the session is established, so the failure
    // arrives as the established result and not through the ended callback.
    scenario.close_code = code;
    auto server = fake::FakeVoiceServer::start(scenario, kSession, kToken);
    ASSERT_TRUE(server);
    connection::VoiceSessionOptions options;
    options.extra_ca = (*server)->ca_pem();
    options.loopback_only = true;
    auto session = connection::VoiceSession::start(
        *runtime_, {(*server)->endpoint(), {100, 99, kSession, kToken}}, options, outcome.events());
    ASSERT_TRUE(outcome.wait_established(5s)) << code;
    ASSERT_FALSE(*outcome.established) << code;
    // The close code must appear in the error as decimal digits, so that whoever reads the error
    // can tell which close it was.
    EXPECT_NE(outcome.established->error().find(std::to_string(code)), std::string::npos)
        << outcome.established->error();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ((*server)->connections(), 1u) << code << ": no retry";
  }
}

// Each attempt closed by the server (a code that may be retried): five retries after waits
// that double from the first within the jitter, then the connection fails. The waits are the
// default policy's scaled down by ten, so the test takes about a second.
TEST_F(VoiceSessionTest, ClosedAttemptsRetryFiveTimesWithinTheJitteredBackOff) {
  fake::FakeVoiceScenario scenario;
  scenario.close_every_attempt = true;
  auto server = serve(scenario);
  ASSERT_TRUE(server);
  connection::VoiceRetryPolicy policy;
  policy.first = 25ms;
  // The cap is not reached here: the waits are 25, 50, 100, 200 and 400 ms, about 775 ms in all.
  policy.longest = 1000ms;
  connection::VoiceSessionOptions options;
  auto session = connect(*server, policy);
  ASSERT_TRUE(outcome_.wait_established(10s));
  ASSERT_FALSE(*outcome_.established);
  EXPECT_NE(outcome_.established->error().find(connection::kRetriesSpent), std::string::npos)
      << outcome_.established->error();
  // Each attempt gets as far as one identify before the close, so these times mark the attempts,
  // and the gap between two of them holds one wait and one reconnect.
  const auto identifies = lines_.times_of("identify");
  ASSERT_EQ(identifies.size(), 6u) << "one attempt and five retries";
  for (std::size_t i = 1; i < identifies.size(); ++i) {
    // The shift doubles the wait with each retry. For i = 3 it is 25 * 4 = 100 ms, so a gap from
    // 90 to 510 ms passes.
    const double base_ms = 25.0 * (1 << (i - 1));
    const double gap_ms =
        std::chrono::duration<double, std::milli>(identifies[i] - identifies[i - 1]).count();
    EXPECT_GE(gap_ms, base_ms * 0.9) << "retry " << i;
    // The reconnect itself (TCP, TLS, WebSocket, Hello) on top, generously for a loaded machine.
    EXPECT_LE(gap_ms, base_ms * 1.1 + 400) << "retry " << i;
  }
}

TEST_F(VoiceSessionTest, WithheldReadyTimesOutEachAttempt) {
  fake::FakeVoiceScenario scenario;
  scenario.withhold_ready = true;
  auto server = serve(scenario);
  ASSERT_TRUE(server);
  connection::VoiceRetryPolicy policy;
  policy.attempt_timeout = 300ms;
  policy.first = 10ms;
  // One retry makes two attempts, which is what the 600 ms and the count of 2 below rest on.
  policy.max_retries = 1;
  const auto start = Clock::now();
  auto session = connect(*server, policy);
  ASSERT_TRUE(outcome_.wait_established(10s));
  ASSERT_FALSE(*outcome_.established);
  EXPECT_NE(outcome_.established->error().find(connection::kAttemptTimedOut), std::string::npos)
      << outcome_.established->error();
  EXPECT_GE(Clock::now() - start, 600ms) << "two attempts of 300 ms each";
  EXPECT_EQ(session->counts().attempts, 2u);
  // Checked on a default policy, since the one used above replaces the limit with 300 ms to keep
  // the test short.
  EXPECT_EQ(connection::VoiceRetryPolicy{}.attempt_timeout, 10s) << "the bot's own limit";
}

TEST_F(VoiceSessionTest, ADropInTheCallResumesTheSameSession) {
  fake::FakeVoiceScenario scenario;
  scenario.drop_after = 200ms;
  // Short enough for two more heartbeats to come well within the 3 s allowed at the end.
  scenario.heartbeat_interval_ms = 100;
  auto server = serve(scenario);
  ASSERT_TRUE(server);
  auto session = connect(*server);
  ASSERT_TRUE(outcome_.wait_established(5s));
  ASSERT_TRUE(*outcome_.established);
  // The Outcome is told nothing of a resume, so the session's count is polled instead.
  ASSERT_TRUE(eventually([&] { return session->counts().resumes == 1; }, 5s));
  EXPECT_EQ(server->connections(), 2u);
  EXPECT_EQ(lines_.times_of(R"({"voice":{"resume":true}})").size(), 1u);
  EXPECT_EQ(lines_.times_of("connected").size(), 1u) << "no second handshake";
  // Heartbeats go on over the resumed connection.
  const unsigned before = server->heartbeats();
  EXPECT_TRUE(eventually([&] { return server->heartbeats() >= before + 2; }, 3s));
  // The session is still running and could write to ended, so the lock is needed for this read.
  std::lock_guard lock(outcome_.mutex);
  EXPECT_FALSE(outcome_.ended);
}

TEST_F(VoiceSessionTest, AFinalCloseInTheCallEndsTheSession) {
  fake::FakeVoiceScenario scenario;
  scenario.close_code = 4014;
  // Delays the close until the call stands. The same code that fails a handshake must here leave
  // the established result a success and arrive through the ended callback instead.
  scenario.close_after = 150ms;
  auto server = serve(scenario);
  ASSERT_TRUE(server);
  auto session = connect(*server);
  ASSERT_TRUE(outcome_.wait_established(5s));
  ASSERT_TRUE(*outcome_.established);
  ASSERT_TRUE(outcome_.wait_ended(5s));
  EXPECT_NE(outcome_.ended->find("4014"), std::string::npos) << *outcome_.ended;
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(server->connections(), 1u) << "neither a resume nor a new connection";
}

TEST_F(VoiceSessionTest, WrongCredentialsAreToldAsWrongAndCloseEndsQuietly) {
  auto server = serve({});
  ASSERT_TRUE(server);
  connection::VoiceSessionOptions options;
  options.extra_ca = server->ca_pem();
  options.loopback_only = true;
  auto session = connection::VoiceSession::start(
      *runtime_, {server->endpoint(), {100, 99, "other", "other"}}, options, outcome_.events());
  // Only waits for some result and doesn't ask which: the test is about the logged identify and
  // the silence after close.
  ASSERT_TRUE(outcome_.wait_established(5s));
  EXPECT_EQ(
      lines_.all().front(),
      R"({"voice":{"identify":{"server_id":"100","session_id":"wrong","token":"wrong","user_id":"99"}}})");
  session->close();
  // Gives a late callback time to arrive, as its absence can't be waited for directly.
  std::this_thread::sleep_for(300ms);
  std::lock_guard lock(outcome_.mutex);
  EXPECT_FALSE(outcome_.ended) << "no callback after close";
}

TEST_F(VoiceSessionTest, AnotherAuthorityOrANameOffLoopbackIsRefused) {
  auto server = serve({});
  ASSERT_TRUE(server);
  connection::VoiceRetryPolicy policy;
  policy.first = 5ms;
  // A single retry after 5 ms keeps the failing connection from going through the default policy's
  // long waits.
  policy.max_retries = 1;
  connection::VoiceSessionOptions options;
  options.policy = policy;
  options.loopback_only = true;  // and no CA of the fake's: its certificate is not trusted
  auto session = connection::VoiceSession::start(
      *runtime_, {server->endpoint(), {100, 99, kSession, kToken}}, options, outcome_.events());
  ASSERT_TRUE(outcome_.wait_established(5s));
  EXPECT_FALSE(*outcome_.established);
  // TLS fails before the WebSocket opens, so no identify is sent and the session id and token
  // never leave the client.
  EXPECT_TRUE(lines_.all().empty()) << "nothing reached the voice gateway";

  // A second Outcome is needed because outcome_ already holds a result, and waiting on it would
  // return at once.
  Outcome named;
  // With the CA now given, a missing certificate authority can no longer be the cause, and the
  // host name alone must bring the refusal.
  options.extra_ca = server->ca_pem();
  auto by_name = connection::VoiceSession::start(
      *runtime_, {"voice.example:443", {100, 99, kSession, kToken}}, options, named.events());
  ASSERT_TRUE(named.wait_established(5s));
  ASSERT_FALSE(*named.established);
  EXPECT_EQ(named.established->error(), connection::kBadEndpoint);
}

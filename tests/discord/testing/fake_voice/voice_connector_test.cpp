/*
 * Joins voice channels through a VoiceManager with the real connector plugged in, against a fake
 * voice server on loopback, and checks when a join completes or fails, when its connection is
 * kept, lost or replaced, and that a played clip arrives. A test calls start() first, which builds
 * runtime, server, connector and manager, and then join(), which plays the gateway by feeding the
 * manager its two voice updates. What happened is read back from the fake's report lines, its
 * counters, and two promises fulfilled when a connection is lost.
 */
#include "discord/voice/connection/voice_connector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/testing/fake_voice/fake_voice.h"
#include "discord/voice/call.h"
#include "discord/voice/connection/bot_voice_connector.h"
#include "discord/voice/voice_manager.h"
#include "json/json.h"
#include "support/tone_mp3.h"

namespace async = varnell_core::async;
namespace connection = varnell_discord::voice::connection;
namespace fake = varnell_discord::testing::fake_voice;
namespace gateway = varnell_discord::gateway;
namespace voice = varnell_discord::voice;
using namespace std::chrono_literals;

namespace {

// The manager is created for this id and join() sends the voice state under it too, which makes
// that state the bot's own.
constexpr std::uint64_t kBot = 99;
constexpr std::uint64_t kGuild = 100;

// What the connector's `lost` option reports. The on_lost handler gets the guild and channel
// alone, so the cause can be checked only here.
struct Lost {
  std::uint64_t guild = 0;
  std::uint64_t channel = 0;
  std::string cause;
};

// The voice manager of the bot with the connector plugged in, the gateway's answers given by
// hand and the voice server the fake's.
class VoiceConnectorTest : public ::testing::Test {
 protected:
  // `bots`: the runners' connector, on a runtime of its own, in place of one on the test's.
  void start(fake::FakeVoiceScenario scenario, voice::VoiceSettings settings = {},
             bool bots = false) {
    runtime_ = async::Runtime::start({.thread_name = "test-voice", .workers = 2}).value();
    // "sess" and "tok" have to match the session and token that join() puts into its gateway
    // updates.
    auto served = fake::FakeVoiceServer::start(std::move(scenario), "sess", "tok",
                                               [this](const std::string& line) {
                                                 std::lock_guard lock(mutex_);
                                                 lines_.push_back(line);
                                               });
    ASSERT_TRUE(served);
    server_ = std::move(*served);
    queue_ = std::make_shared<gateway::CommandQueue>();
    auto shards = std::make_shared<voice::ShardMap>();
    shards->emplace(0, gateway::CommandSender(queue_));
    connection::VoiceConnectorOptions options;
    // The fake's certificate authority is handed to the connector, so the server must be running
    // before the options are filled.
    options.extra_ca = server_->ca_pem();
    options.loopback_only = true;
    // A promise takes one value, and a second set_value throws; a scenario may therefore lose one
    // connection per test, no more.
    options.lost = [this](std::uint64_t guild, std::uint64_t channel, const std::string& cause) {
      lost_.set_value({guild, channel, cause});
    };
    // The runners' connector is not given runtime_, which is how a test can watch it start threads
    // of its own.
    auto connector = bots ? connection::make_bot_voice_connector(options)
                          : connection::make_voice_connector(*runtime_, options);
    connector->on_lost([this](std::uint64_t guild, std::uint64_t channel) {
      told_.set_value({guild, channel});
    });
    manager_ = voice::VoiceManager::create(*runtime_, std::move(shards), kBot, settings, connector);
  }

  // Asks for `channel` and waits for the outcome. The callback shares ownership of the promise, so
  // an answer that comes after the wait has run out still has somewhere to go. A timeout is
  // returned as Dropped and cannot be told from a join that really ended that way.
  voice::JoinResult join(std::uint64_t channel, std::chrono::milliseconds limit = 15s) {
    auto promise = std::make_shared<std::promise<voice::JoinResult>>();
    auto future = promise->get_future();
    manager_->join(kGuild, channel,
                   [promise](voice::JoinResult result) { promise->set_value(std::move(result)); });
    // Sent after the request, as Discord would answer it: the voice state brings the session id,
    // the server update the token and endpoint, and a voice connection needs both.
    manager_->process_event(gateway::VoiceStateUpdate{kBot, kGuild, channel, "sess"});
    manager_->process_event(gateway::VoiceServerUpdate{kGuild, "tok", server_->endpoint()});
    if (future.wait_for(limit) != std::future_status::ready)
      return varnell_core::fail(voice::JoinError::Dropped);
    return future.get();
  }

  // Counts lines, not occurrences: a line that holds `part` twice adds one. It takes the mutex
  // itself, so a caller must not hold it.
  std::size_t lines_with(std::string_view part) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& line : lines_) n += line.find(part) != std::string::npos;
    return n;
  }

  // Members are destroyed in reverse order, so being declared first keeps the runtime alive until
  // the manager, which was given a reference to it, is released.
  std::unique_ptr<async::Runtime> runtime_;
  std::unique_ptr<fake::FakeVoiceServer> server_;
  std::shared_ptr<gateway::CommandQueue> queue_;
  std::shared_ptr<voice::VoiceManager> manager_;
  std::promise<Lost> lost_;
  std::promise<std::pair<std::uint64_t, std::uint64_t>> told_;  // through on_lost
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace

TEST_F(VoiceConnectorTest, AJoinCompletesWhenTheConnectionStands) {
  start({});
  const auto joined = join(200);
  ASSERT_TRUE(joined) << voice::join_error_reason(joined.error());
  // The cast gives null both for a missing connection and for one of another type, so the
  // assertion covers the two at once.
  const auto standing =
      std::dynamic_pointer_cast<connection::SessionConnection>((*joined)->current_connection());
  ASSERT_TRUE(standing) << "current_connection is set at the Session Description";
  // The default scenario offers both modes, so this pins which of them the connector picks.
  EXPECT_EQ(standing->established().mode, varnell_discord::voice::crypto::VoiceMode::Aes256Gcm);
  EXPECT_EQ(lines_with(R"("connected":{"discovery":74,"mode":"aead_aes256_gcm_rtpsize"})"), 1u);
}

TEST_F(VoiceConnectorTest, AMoveWithinTheGuildKeepsTheOneConnection) {
  start({});
  const auto first = join(200);
  ASSERT_TRUE(first);
  const auto standing = (*first)->current_connection();
  // Session, token and endpoint are the same as in the first join; only the channel differs, so
  // nothing calls for a new connection.
  const auto moved = join(201);
  ASSERT_TRUE(moved) << voice::join_error_reason(moved.error());
  EXPECT_EQ((*moved)->current_connection(), standing) << "the same connection, moved";
  EXPECT_EQ((*moved)->channel_id(), 201u);
  EXPECT_EQ(server_->connections(), 1u);
  EXPECT_EQ(lines_with("connected"), 1u);
}

TEST_F(VoiceConnectorTest, SpentRetriesFailTheJoinAsEstablishingConnectionFailed) {
  fake::FakeVoiceScenario scenario;
  scenario.close_every_attempt = true;
  voice::VoiceSettings settings;
  settings.retry.first = 5ms;  // the bot's 0.25 s, shortened
  start(scenario, settings);
  const auto joined = join(200);
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error(), voice::JoinError::ConnectionFailed);
  EXPECT_EQ(
      std::string(voice::kJoinFailedPrefix) + std::string(voice::join_error_reason(joined.error())),
      "failed to join voice channel: establishing connection failed");
  EXPECT_EQ(server_->connections(), 6u) << "one attempt and five retries";
}

TEST_F(VoiceConnectorTest, NoCommonModeFailsTheJoinAtOnce) {
  fake::FakeVoiceScenario scenario;
  // A mode the connector cannot agree to. Trying again could not change the offer, so a single
  // connection and a quick failure are expected, without the retries of the test before.
  scenario.modes = {"xsalsa20_poly1305"};
  start(scenario);
  const auto started = std::chrono::steady_clock::now();
  const auto joined = join(200);
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error(), voice::JoinError::ConnectionFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(server_->connections(), 1u);
}

// The mended fault: a connection that ends for good in the call (4014: the bot was removed)
// used to leave the call looking connected. It leaves the call without a connection and tells
// the bot which guild and channel lost it.
TEST_F(VoiceConnectorTest, AFinalCloseInTheCallLeavesNoConnectionAndIsTold) {
  fake::FakeVoiceScenario scenario;
  scenario.close_code = 4014;
  scenario.close_after = 200ms;
  start(scenario);
  const auto joined = join(200);
  ASSERT_TRUE(joined);
  // The future may be taken after the loss has happened, since the promise keeps its value until
  // then.
  auto lost = lost_.get_future();
  ASSERT_EQ(lost.wait_for(5s), std::future_status::ready);
  const Lost told = lost.get();
  EXPECT_EQ(told.guild, kGuild);
  EXPECT_EQ(told.channel, 200u);
  EXPECT_NE(told.cause.find("4014"), std::string::npos) << told.cause;
  auto bot_told = told_.get_future();
  ASSERT_EQ(bot_told.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(bot_told.get(), std::make_pair(kGuild, std::uint64_t{200}));
  // Read without waiting: the connection has to be gone from the call by the time the bot is told.
  EXPECT_FALSE((*joined)->current_connection());
  EXPECT_EQ(lines_with(R"({"voice":{"close":{"code":4014}}})"), 1u);
  // A later join (the owner's next voice state) makes a new connection, which stands.
  const auto again = join(200);
  ASSERT_TRUE(again) << voice::join_error_reason(again.error());
  // Twice close_after, so if the fake closed this second connection as it did the first, it would
  // show by now.
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE((*again)->current_connection());
  EXPECT_EQ(server_->connections(), 2u);
  EXPECT_EQ(lines_with("connected"), 2u);
}

TEST_F(VoiceConnectorTest, RemovingTheCallEndsItsConnection) {
  start({});
  const auto joined = join(200);
  ASSERT_TRUE(joined);
  ASSERT_TRUE(manager_->remove(kGuild));
  EXPECT_FALSE((*joined)->current_connection());
  // The session closed its WebSocket: the fake stops counting heartbeats from it.
  std::this_thread::sleep_for(300ms);
  // Taken after the pause, so that a heartbeat still under way at the removal is in this count and
  // not mistaken for a later one.
  const unsigned heartbeats = server_->heartbeats();
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(server_->heartbeats(), heartbeats);
}

// Counts this process's threads by the name Linux keeps for them in /proc. The kernel cuts that
// name to 15 characters, so a longer `name` would match nothing. A thread that ends between the
// listing and the read adds nothing, as getline then fails.
std::size_t threads_named(const std::string& name) {
  std::size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string seen;
    n += std::getline(comm, seen) && seen == name;
  }
  return n;
}

// The runners' connector: no voice thread until the first join, then its own runtime; the
// bot's handler set before that join is still told of a final close.
TEST_F(VoiceConnectorTest, TheBotsConnectorStartsItsRuntimeAtTheFirstJoin) {
  fake::FakeVoiceScenario scenario;
  scenario.close_code = 4014;
  scenario.close_after = 300ms;
  start(scenario, {}, true);
  // The test's own runtime names its threads "test-voice", so its two workers do not count here.
  EXPECT_EQ(threads_named(connection::kVoiceThreadName), 0u);
  const auto joined = join(200);
  ASSERT_TRUE(joined) << voice::join_error_reason(joined.error());
  EXPECT_TRUE((*joined)->current_connection());
  EXPECT_EQ(threads_named(connection::kVoiceThreadName), 2u) << "its two workers";
  auto bot_told = told_.get_future();
  ASSERT_EQ(bot_told.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(bot_told.get(), std::make_pair(kGuild, std::uint64_t{200}));
  EXPECT_FALSE((*joined)->current_connection());
}

// Pins the numbers a failing join depends on. Five retries after the first attempt make six, so
// with 10 s allowed for each, timeouts alone can take 60 s, with the pauses between attempts on
// top.
TEST(VoiceRetryPolicyOf, TakesTheBotsSettings) {
  const auto policy = connection::retry_policy_of(voice::kBotVoiceSettings);
  EXPECT_EQ(policy.attempt_timeout, 10s);
  EXPECT_EQ(policy.first, 250ms);
  EXPECT_EQ(policy.longest, 10s);
  EXPECT_DOUBLE_EQ(policy.jitter, 0.1);
  EXPECT_EQ(policy.max_retries, 5u);
}

// The call's tracks go out once the connection stands: speaking first, then the clip sealed
// under the call's key, and the burst ends with five silence frames.
TEST_F(VoiceConnectorTest, APlayedClipReachesTheVoiceServerAsOneBurst) {
  start({});
  const auto joined = join(200);
  ASSERT_TRUE(joined) << voice::join_error_reason(joined.error());
  const auto clip = varnell_test::tone_mp3(22050, 0.5, 440.0, 0.5);
  (*joined)->tracks().play(clip);
  // The fake's report is polled for, as nothing signals its arrival; the deadline turns a lost
  // burst into a failed assertion instead of a hang.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (lines_with(R"({"voice":{"received")") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  std::string burst;
  {
    // lines_ is still open to the fake's callback, so the scan holds the mutex; the last matching
    // line wins.
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
      if (line.find("received") != std::string::npos) burst = line;
  }
  ASSERT_FALSE(burst.empty()) << "no burst reached the fake";
  const auto report = *varnell_core::json::parse(burst);
  const auto& received = report.at("voice").at("received");
  // Half a second of sound plus LAME's delay and padding: 25 to 30 frames of 20 ms.
  EXPECT_GE(received.at("packets").get<int>(), 25) << burst;
  EXPECT_LE(received.at("packets").get<int>(), 30) << burst;
  EXPECT_EQ(received.at("silenceFrames"), 5) << burst;
  EXPECT_EQ(received.at("speaking"), true) << burst;
  // A sine of amplitude 0.5 has an rms of 0.5 / √2, about 0.35; the lower bound leaves room for
  // the clip's quiet padding.
  EXPECT_GT(received.at("rms").get<double>(), 0.2) << burst;
  // One 20 ms frame at 48 kHz is 960 samples for each of two channels, 1920 values, so the decoded
  // sound must be whole frames.
  EXPECT_EQ(server_->heard().size() % 1920, 0u);
}

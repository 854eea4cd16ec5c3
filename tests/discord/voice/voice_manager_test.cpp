/*
 * Drives VoiceManager without Discord: a command queue takes the gateway's place, and the tests
 * feed in the events that would answer it. A join queues an op 4 text, then waits for the bot's
 * own voice state and a voice server with an endpoint, and ends through its callback with a call
 * or a JoinError. Tests therefore call join() first, answer() next, and read the future last.
 * ScriptedConnector plays the voice connection where one is wanted, and the last tests check Call
 * and the bot's settings by themselves.
 */
#include "discord/voice/voice_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "async/runtime.h"
#include "discord/gateway/command_sender.h"
#include "discord/gateway/gateway_events.h"
#include "discord/voice/call.h"

namespace varnell_discord::voice {
namespace {

namespace async = varnell_core::async;
namespace gateway = varnell_discord::gateway;
using namespace std::chrono_literals;

constexpr std::uint64_t kBot = 99;
constexpr std::uint64_t kGuild = 100;

// Gives each test a fresh runtime, queue and manager. No connector is passed, so a join succeeds
// as soon as both gateway answers are in.
class VoiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = async::Runtime::start({.thread_name = "test-voice", .workers = 2}).value();
    // The fixture keeps one end of the queue while the manager writes to it through a
    // CommandSender, so a test can read exactly what would go to the gateway.
    queue_ = std::make_shared<gateway::CommandQueue>();
    auto shards = std::make_shared<ShardMap>();
    shards->emplace(0, gateway::CommandSender(queue_));
    VoiceSettings settings = kBotVoiceSettings;
    // The short limit binds the tests too: after join() the answers have to arrive within 300 ms,
    // or the join ends as GatewayTimedOut.
    settings.gateway_timeout = 300ms;  // the 10 s of the bot's own set, shortened
    manager_ = VoiceManager::create(*runtime_, std::move(shards), kBot, settings);
  }

  // Turns the callback into a future. The promise is shared because the callback outlives this
  // method, and a lambda that owned a std::promise outright could not be copied. A second call of
  // the callback would throw in set_value, so a join has to end exactly once.
  std::future<JoinResult> join(std::uint64_t guild, std::uint64_t channel) {
    auto promise = std::make_shared<std::promise<JoinResult>>();
    auto future = promise->get_future();
    manager_->join(guild, channel,
                   [promise](JoinResult result) { promise->set_value(std::move(result)); });
    return future;
  }
  // Empties the queue: each call returns only what was queued since the last one, in order.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    while (auto text = queue_->take()) out.push_back(*text);
    return out;
  }
  // The two events that complete a join. The first brings the channel and the session id and
  // counts only for the bot's own user id; the second brings the token and the endpoint.
  void answer(std::uint64_t guild, std::uint64_t channel) {
    manager_->process_event(gateway::VoiceStateUpdate{kBot, guild, channel, "sess"});
    manager_->process_event(gateway::VoiceServerUpdate{guild, "tok", "127.0.0.1:1"});
  }

  // Members are destroyed in reverse order, so the manager's pointer is released before the
  // runtime it was created on. Keep the runtime first.
  std::unique_ptr<async::Runtime> runtime_;
  std::shared_ptr<gateway::CommandQueue> queue_;
  std::shared_ptr<VoiceManager> manager_;
};

TEST_F(VoiceManagerTest, JoinSendsOp4AndCompletesOnBothAnswers) {
  auto joined = join(kGuild, 200);
  EXPECT_EQ(sent(), std::vector<std::string>{gateway::voice_state_text(kGuild, 200, false, false)});
  // Another user's state and a server without an endpoint complete nothing.
  manager_->process_event(gateway::VoiceStateUpdate{42, kGuild, 200, "other"});
  manager_->process_event(gateway::VoiceServerUpdate{kGuild, "tok", std::nullopt});
  // Shows that nothing completed by waiting a little. The 50 ms must stay well below the 300 ms
  // limit, as the real answers still have to come in time.
  EXPECT_EQ(joined.wait_for(50ms), std::future_status::timeout);
  answer(kGuild, 200);
  ASSERT_EQ(joined.wait_for(2s), std::future_status::ready);
  auto result = joined.get();
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)->guild_id(), kGuild);
  EXPECT_EQ((*result)->channel_id(), 200U);
  EXPECT_FALSE((*result)->current_connection());  // no connector: no connection stands
  // The manager hands out the very call the join returned, not a second one for the same guild.
  EXPECT_EQ(manager_->get(kGuild), *result);
}

TEST_F(VoiceManagerTest, WithheldAnswersTimeOut) {
  // Taken before the join, so the time measured covers the whole limit and cannot come out below
  // 300 ms.
  const auto started = std::chrono::steady_clock::now();
  auto joined = join(kGuild, 200);
  // Only half of the answer: without the voice server event the join must not complete.
  manager_->process_event(gateway::VoiceStateUpdate{kBot, kGuild, 200, "sess"});
  ASSERT_EQ(joined.wait_for(5s), std::future_status::ready);
  auto result = joined.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), JoinError::GatewayTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(join_error_reason(result.error()), "gateway response from Discord timed out");
}

TEST_F(VoiceManagerTest, AMoveInTheGuildKeepsTheCallAndDropsTheOlderJoin) {
  auto first = join(kGuild, 200);
  auto second = join(kGuild, 201);
  // The first join ends as soon as the second replaces it, before any gateway answer. Had it
  // simply run out of time, the error would be GatewayTimedOut.
  ASSERT_EQ(first.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(first.get().error(), JoinError::Dropped);
  answer(kGuild, 201);
  auto result = second.get();
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)->channel_id(), 201U);
  // A copy of the shared pointer, kept so that the next move can be compared by identity.
  const auto call = *result;
  auto third = join(kGuild, 200);
  answer(kGuild, 200);
  EXPECT_EQ(*third.get(), call);  // moved, the same call
  // The queue has not been read before in this test, so this count covers all three joins.
  EXPECT_EQ(sent().size(), 3U);   // three op 4, no leave between
}

// Each join's joiner attaches a pair of handlers, and a move keeps the call: before, after a
// move both joins' handlers received every event (the owner's speech reached Max twice).
TEST_F(VoiceManagerTest, AJoinOnAnExistingCallClearsItsHandlersFirst) {
  auto first = join(kGuild, 200);
  answer(kGuild, 200);
  const auto call = *first.get();
  int earlier = 0;
  call->add_global_event(CallEventKind::VoiceTick, [&earlier](const CallEvent&) { ++earlier; });
  call->add_global_event(CallEventKind::SpeakingStateUpdate,
                         [&earlier](const CallEvent&) { ++earlier; });
  auto moved = join(kGuild, 201);
  // Until the move completes, the handlers stand.
  call->dispatch(VoiceTick{});
  // The count is read straight after dispatch, which therefore has to run the handlers before it
  // returns.
  EXPECT_EQ(earlier, 1);
  answer(kGuild, 201);
  // Waiting for the future matters here: the handlers are cleared by the time the join reports, so
  // the counts below may only be read afterwards.
  ASSERT_EQ(*moved.get(), call);
  EXPECT_EQ(call->handler_count(CallEventKind::VoiceTick), 0U);
  EXPECT_EQ(call->handler_count(CallEventKind::SpeakingStateUpdate), 0U);
  int later = 0;
  call->add_global_event(CallEventKind::VoiceTick, [&later](const CallEvent&) { ++later; });
  call->dispatch(VoiceTick{});
  // Still 1 from the tick before the move completed; the last tick reached the new handler alone.
  EXPECT_EQ(earlier, 1);
  EXPECT_EQ(later, 1);
}

TEST_F(VoiceManagerTest, RemoveLeavesAndDropsTheCallWithItsHandlers) {
  auto joined = join(kGuild, 200);
  answer(kGuild, 200);
  // The test's own reference keeps the call alive, so its handlers can be counted after the
  // manager has let go of it.
  const auto call = *joined.get();
  call->add_global_event(CallEventKind::VoiceTick, [](const CallEvent&) {});
  (void)sent();
  ASSERT_TRUE(manager_->remove(kGuild));
  // Leaving is the same op 4 with no channel. The join's own text was taken out of the queue
  // above, so the leave stands alone.
  EXPECT_EQ(sent(), std::vector<std::string>{
                        gateway::voice_state_text(kGuild, std::nullopt, false, false)});
  EXPECT_EQ(manager_->get(kGuild), nullptr);
  EXPECT_EQ(call->handler_count(CallEventKind::VoiceTick), 0U);
  // A guild without a call: nothing is sent.
  const auto again = manager_->remove(kGuild);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), JoinError::NoCall);
  EXPECT_TRUE(sent().empty());
}

TEST_F(VoiceManagerTest, RemoveDuringAJoinEndsItAsDropped) {
  auto joined = join(kGuild, 200);
  // No gateway answer has come yet, and still remove finds something to end: a pending join
  // counts, unlike a guild that was never joined, which gives NoCall.
  ASSERT_TRUE(manager_->remove(kGuild));
  ASSERT_EQ(joined.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(joined.get().error(), JoinError::Dropped);
}

TEST_F(VoiceManagerTest, AClosedGatewayFailsTheJoin) {
  // Shut before the join, so that already sending the op 4 fails and no answer is awaited.
  queue_->shut();
  auto joined = join(kGuild, 200);
  ASSERT_EQ(joined.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(joined.get().error(), JoinError::ClosedChannel);
  // An empty shard map means there is no sender for the guild at all, which is a different error
  // from a sender whose queue is closed.
  auto bare = VoiceManager::create(*runtime_, std::make_shared<ShardMap>(), kBot);
  // Captured by reference, which works because the test waits for the result before this goes out
  // of scope.
  std::promise<JoinResult> none;
  bare->join(kGuild, 200, [&none](JoinResult r) { none.set_value(std::move(r)); });
  EXPECT_EQ(none.get_future().get().error(), JoinError::NoGateway);
}

// A connector that stands in for the voice connection: it answers as told.
class ScriptedConnector : public VoiceConnector {
 public:
  // Counts its disconnects behind a shared pointer, which the test reads through the connector.
  struct Standing : VoiceConnection {
    void disconnect() override { ++*disconnects; }
    std::shared_ptr<int> disconnects = std::make_shared<int>(0);
  };
  explicit ScriptedConnector(std::optional<JoinError> answer) : answer_(answer) {}
  void connect(std::shared_ptr<Call> call, VoiceServerInfo info, const VoiceSettings&,
               ConnectDone done) override {
    seen = info;
    // The connection must be set before done is called: done completes the join, and whoever waits
    // for it may ask for the current connection at once. On a scripted error the call stays
    // without one.
    if (!answer_) call->set_current_connection(connection);
    done(answer_);
  }
  // Written before done is called and read by the test only after the join's future is ready, so
  // it needs no lock.
  VoiceServerInfo seen;
  std::shared_ptr<Standing> connection = std::make_shared<Standing>();

 private:
  std::optional<JoinError> answer_;
};

TEST_F(VoiceManagerTest, TheConnectorCompletesTheJoin) {
  // An empty optional stands for success, as in ConnectDone. Each round builds its own manager in
  // place of the fixture's, on the same queue.
  for (const auto outcome :
       {std::optional<JoinError>(), std::optional(JoinError::ConnectionFailed)}) {
    auto connector = std::make_shared<ScriptedConnector>(outcome);
    auto shards = std::make_shared<ShardMap>();
    shards->emplace(0, gateway::CommandSender(queue_));
    manager_ = VoiceManager::create(*runtime_, shards, kBot, kBotVoiceSettings, connector);
    auto joined = join(kGuild, 200);
    answer(kGuild, 200);
    auto result = joined.get();
    // The connector gets one record put together from three sources: the session id of the voice
    // state, the endpoint of the voice server and the user id given to create.
    EXPECT_EQ(connector->seen.session_id, "sess");
    EXPECT_EQ(connector->seen.endpoint, "127.0.0.1:1");
    EXPECT_EQ(connector->seen.user_id, kBot);
    if (!outcome) {
      ASSERT_TRUE(result);
      EXPECT_EQ((*result)->current_connection(), connector->connection);
      ASSERT_TRUE(manager_->remove(kGuild));
      // Removing the call must close its connection, and exactly once.
      EXPECT_EQ(*connector->connection->disconnects, 1);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), JoinError::ConnectionFailed);
    }
  }
}

TEST(Call, HandlersReceiveTheirKindOnly) {
  Call call(kGuild);
  int ticks = 0;
  int speaking = 0;
  call.add_global_event(CallEventKind::VoiceTick, [&ticks](const CallEvent&) { ++ticks; });
  call.add_global_event(CallEventKind::SpeakingStateUpdate, [&speaking](const CallEvent& e) {
    // Adds one only for user 42. Had the handler been given an event of another kind, std::get
    // would throw.
    speaking += std::get<SpeakingStateUpdate>(e).user_id == 42U;
  });
  call.dispatch(VoiceTick{});
  call.dispatch(SpeakingStateUpdate{7, 42});
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(speaking, 1);
}

// Pins the bot's settings by value, so a change to any of them has to be made here on purpose.
TEST(VoiceSettings, TheBotsSet) {
  EXPECT_EQ(kBotVoiceSettings.receive_sample_rate_hz, 16'000U);
  EXPECT_EQ(kBotVoiceSettings.receive_channels, Channels::Mono);
  EXPECT_EQ(kBotVoiceSettings.encryption_mode, "aead_aes256_gcm_rtpsize");
  EXPECT_EQ(kBotVoiceSettings.gateway_timeout, 10s);
  EXPECT_EQ(kBotVoiceSettings.connection_timeout, 10s);
  EXPECT_EQ(kBotVoiceSettings.retry.retries, 5U);
  EXPECT_EQ(kBotVoiceSettings.retry.first, 250ms);
  EXPECT_EQ(kBotVoiceSettings.retry.most, 10s);
  // Five and three are also the numbers with which the jitter buffer tests build their buffers,
  // JitterBuffer(5, 3).
  EXPECT_EQ(kBotVoiceSettings.playout_buffer_packets, 5U);
  EXPECT_EQ(kBotVoiceSettings.playout_spike_packets, 3U);
}

}  // namespace
}  // namespace varnell_discord::voice

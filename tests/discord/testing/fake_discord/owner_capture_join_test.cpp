#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discord/bot/discord_bot.h"
#include "discord/rest/rest_get.h"
#include "discord/testing/fake_discord/fake_discord.h"
#include "discord/voice/call.h"
#include "discord/voice/voice_connection.h"
#include "support/eventually.h"

// The bot's event loop attaches the capture of the owner's speech to each call it joins: the
// owner's audio on a joined call reaches the controller's listener, and after a move within
// the guild (the same call) it reaches it once, not once per join.
namespace varnell_discord::testing::fake_discord {
// Named, not anonymous: the test program is built in batches of sources.
namespace owner_capture_join_test {

namespace bot = varnell_discord::bot;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kToken(59, 't');
constexpr std::uint64_t kOwner = 42;

using varnell_test::eventually;

// Stands every connection at once and keeps the last call it was given.
class CallKeepingConnector : public voice::VoiceConnector {
 public:
  void connect(std::shared_ptr<voice::Call> call, voice::VoiceServerInfo,
               const voice::VoiceSettings&, voice::ConnectDone done) override {
    {
      std::lock_guard lock(mutex_);
      call_ = std::move(call);
      ++connects_;
    }
    done(std::nullopt);
  }
  std::shared_ptr<voice::Call> call() {
    std::lock_guard lock(mutex_);
    return call_;
  }
  int connects() {
    std::lock_guard lock(mutex_);
    return connects_;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<voice::Call> call_;
  int connects_ = 0;
};

// One utterance of the owner (SSRC 111) as the call's receive side would deliver it: its
// speaking update, 20 ticks of audio beside another member's (SSRC 222), then the pause.
void owner_speaks(const voice::Call& call) {
  call.dispatch(voice::SpeakingStateUpdate{111, kOwner});
  call.dispatch(voice::SpeakingStateUpdate{222, 7});
  const std::vector<std::int16_t> audio(320, 1000);
  for (int i = 0; i < 20; ++i) {
    voice::VoiceTick tick;
    tick.speaking[111] = audio;
    tick.speaking[222] = audio;
    call.dispatch(tick);
  }
  for (int i = 0; i < 35; ++i) {
    voice::VoiceTick tick;
    tick.speaking[222] = audio;
    call.dispatch(tick);
  }
}

TEST(EventLoopOwnerCapture, TheOwnersSpeechOnAJoinedCallReachesTheListenerOncePerUtterance) {
  rest::forbid_non_loopback();
  const FakeScenario rest = {
      {"/api/v10/applications/@me",
       {200, R"({"id":"1234","name":"Pit Radio","owner":{"id":"42"}})"}},
      {"/api/v10/users/@me",
       {200, R"({"id":"99","username":"pitbot","discriminator":"0","mfa_enabled":true})"}},
  };
  auto script = read_fake_gateway_scenario(
      R"({"gateway":{"events":[{"atMs":0,"t":"GUILD_CREATE","d":{"id":"100","name":"Pit",)"
      R"("channels":[{"id":"200","name":"Radio"},{"id":"201","name":"Radio 2"}],)"
      R"("voice_states":[{"user_id":"42","channel_id":"200","session_id":"o"}]}}]}})");
  ASSERT_TRUE(script) << script.error();
  auto started = FakeDiscord::start(rest, kToken, {}, std::move(*script));
  ASSERT_TRUE(started) << started.error();
  const auto fake = std::move(*started);

  auto connector = std::make_shared<CallKeepingConnector>();
  bot::BotOptions options;
  options.endpoints.rest = fake->rest_base();
  options.endpoints.gateway = fake->gateway();
  options.endpoints.extra_ca = fake->ca_pem();
  options.voice_connector = connector;
  std::mutex heard_mutex;
  std::vector<std::size_t> heard;  // each utterance's length; outlives the controller
  auto controller = bot::new_discord_bot(nullptr, std::move(options));
  bot::set_speech_listener(*controller, [&](std::vector<float> samples) {
    std::lock_guard lock(heard_mutex);
    heard.push_back(samples.size());
  });
  const auto utterances = [&] {
    std::lock_guard lock(heard_mutex);
    return heard;
  };
  ASSERT_FALSE(bot::start_discord_bot(*controller, kToken));
  const auto shows = [&](const std::string& channel) {
    return eventually([&] {
      const auto status = bot::discord_status_copy(*controller);
      return status.state == "inVoice" && status.channel == channel;
    });
  };

  ASSERT_TRUE(shows("Pit \u203A Radio"));
  const auto call = connector->call();
  ASSERT_TRUE(call);
  EXPECT_EQ(call->handler_count(voice::CallEventKind::SpeakingStateUpdate), 1U)
      << "attached before the channel is shown";
  EXPECT_EQ(call->handler_count(voice::CallEventKind::VoiceTick), 1U);
  owner_speaks(*call);
  ASSERT_TRUE(eventually([&] { return utterances().size() == 1; }));
  EXPECT_EQ(utterances(), std::vector<std::size_t>{6'400U}) << "the owner's 20 ticks only";

  // The owner moves within the guild: the same call, joined again.
  fake->dispatch("VOICE_STATE_UPDATE",
                 R"({"user_id":"42","guild_id":"100","channel_id":"201","session_id":"o"})");
  ASSERT_TRUE(shows("Pit \u203A Radio 2"));
  EXPECT_EQ(connector->connects(), 2);
  ASSERT_EQ(connector->call(), call) << "a move within the guild keeps the call";
  EXPECT_EQ(call->handler_count(voice::CallEventKind::SpeakingStateUpdate), 1U);
  EXPECT_EQ(call->handler_count(voice::CallEventKind::VoiceTick), 1U);
  owner_speaks(*call);
  ASSERT_TRUE(eventually([&] { return utterances().size() >= 2; }));
  std::this_thread::sleep_for(200ms);  // a second capture's copy would come meanwhile
  EXPECT_EQ(utterances(), (std::vector<std::size_t>{6'400U, 6'400U}))
      << "once after the move, not once per join";
  bot::stop_discord_bot(*controller);
}

}  // namespace owner_capture_join_test
}  // namespace varnell_discord::testing::fake_discord

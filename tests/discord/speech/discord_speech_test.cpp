#include "discord/speech/discord_speech.h"

#include <gtest/gtest.h>

#include <atomic>

namespace speech = varnell_discord::speech;

namespace {

TEST(BotSpeech, UtterancesReachOnlyAnInstalledListener) {
  speech::BotSpeech bot;
  std::thread none = bot.hand_over_utterance(std::vector<float>(6'400));
  EXPECT_FALSE(none.joinable());
  std::atomic<std::size_t> heard{0};
  bot.set_speech_listener([&heard](std::vector<float> samples) { heard = samples.size(); });
  std::thread one = bot.hand_over_utterance(std::vector<float>(6'400));
  ASSERT_TRUE(one.joinable());
  one.join();
  EXPECT_EQ(heard.load(), 6'400u);
  bot.set_speech_listener({});
  EXPECT_FALSE(bot.hand_over_utterance(std::vector<float>(10)).joinable());
}

}  // namespace

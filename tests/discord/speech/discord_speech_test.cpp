/*
 * Checks that a thread is started only for a given listener: without one the returned std::thread
 * is not joinable, and with one, joining it means the listener has run.
 */
#include "discord/speech/discord_speech.h"

#include <gtest/gtest.h>

#include <atomic>

namespace speech = varnell_discord::speech;

namespace {

TEST(HandOverUtterance, ReachesOnlyAGivenListener) {
  std::thread none = speech::hand_over_utterance(std::vector<float>(6'400), {});
  EXPECT_FALSE(none.joinable());
  std::atomic<std::size_t> heard{0};
  std::thread one = speech::hand_over_utterance(
      std::vector<float>(6'400), [&heard](std::vector<float> samples) { heard = samples.size(); });
  ASSERT_TRUE(one.joinable());
  one.join();
  EXPECT_EQ(heard.load(), 6'400u);
}

}  // namespace

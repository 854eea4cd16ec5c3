// The whole bot hears its owner at the fakes: the fake voice server's members speak in the
// channel the bot followed its owner into, and the owner's utterances reach the controller's
// listener, also after a move within the server; behind the program's own listener (with a
// fake recogniser) the owner's question reaches the engine as one maxHeard command.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ears/discord_listener.h"
#include "app/ears/ears.h"
#include "app/ears/fake_recognizer.h"
#include "app/ears/max_handlers.h"
#include "app/ears/transcribe.h"
#include "codec/spectrum.h"
#include "engine/command/command.h"
#include "json/value.h"
#include "support/discord_voice_rig.h"
#include "support/paths.h"

namespace bot_speech_test {

namespace bot = varnell_discord::bot;
namespace ears = varnell_app::ears;
namespace engine = varnell_core::engine;
namespace codec = varnell_core::codec;
using namespace std::chrono_literals;
using varnell_test::DiscordVoiceRig;

struct Utterances {
  std::mutex mutex;
  std::vector<std::vector<float>> heard;
  std::vector<std::vector<float>> copy() {
    std::lock_guard lock(mutex);
    return heard;
  }
};

std::shared_ptr<Utterances> listen(DiscordVoiceRig& rig) {
  auto utterances = std::make_shared<Utterances>();
  bot::set_speech_listener(*rig.controller, [utterances](std::vector<float> samples) {
    std::lock_guard lock(utterances->mutex);
    utterances->heard.push_back(std::move(samples));
  });
  return utterances;
}

// One utterance of the owner's 300 Hz alone, as long as the tone give or take the tick grid.
void expect_the_owners_tone(const std::vector<std::vector<float>>& heard) {
  ASSERT_EQ(heard.size(), 1U);
  EXPECT_GE(heard[0].size(), 15'360U);
  EXPECT_LE(heard[0].size(), 16'640U);
  const auto spectrum = codec::magnitude_spectrum(heard[0], 16'000.0);
  EXPECT_NEAR(codec::peak_hz(spectrum), 300.0, 10.0);
  EXPECT_LT(codec::magnitude_near(spectrum, 1000.0, 20.0),
            codec::magnitude_near(spectrum, 300.0, 5.0) * 1e-2)
      << "none of the other member's 1 kHz";
}

TEST(BotHearsItsOwner, TheOwnersToneOverAnothersIsOneUtteranceOfTheOwnersToneAlone) {
  DiscordVoiceRig rig(DiscordVoiceRig::owner_over_other());
  const auto utterances = listen(rig);
  ASSERT_FALSE(rig.start());
  ASSERT_TRUE(rig.in_voice("Pit \u203A Radio"));
  std::this_thread::sleep_for(6'500ms);  // the tone ends 5 s after the join, its pause 0.7 s later
  expect_the_owners_tone(utterances->copy());
}

TEST(BotHearsItsOwner, AfterAMoveWithinTheServerStillOnce) {
  DiscordVoiceRig rig(
      DiscordVoiceRig::owner_over_other(),
      R"(,{"afterJoinMs":1500,"t":"VOICE_STATE_UPDATE","d":{"user_id":"42","guild_id":"100",)"
      R"("channel_id":"201","session_id":"o"}})");
  const auto utterances = listen(rig);
  ASSERT_FALSE(rig.start());
  ASSERT_TRUE(rig.in_voice("Pit \u203A Radio 2"));
  EXPECT_TRUE(utterances->copy().empty()) << "the owner speaks after the move";
  std::this_thread::sleep_for(5'500ms);
  expect_the_owners_tone(utterances->copy());
}

TEST(BotHearsItsOwner, AnotherMemberAloneIsNeverHeard) {
  DiscordVoiceRig rig({DiscordVoiceRig::owner_over_other()[1]});
  const auto utterances = listen(rig);
  ASSERT_FALSE(rig.start());
  ASSERT_TRUE(rig.in_voice("Pit \u203A Radio"));
  std::this_thread::sleep_for(6'500ms);
  EXPECT_TRUE(utterances->copy().empty());
}

TEST(BotHearsItsOwner, TheOwnersQuestionReachesTheEngineAsOneMaxHeard) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", "model");
  const auto recognised = std::make_shared<varnell_test::HeardLog>();
  const auto speech =
      std::make_shared<ears::Ears>(dir / "models", ears::SpeechModelSource{},
                                   std::make_unique<varnell_test::FakeRecognizer>(recognised));
  ASSERT_TRUE(ears::max_config(
      *speech, varnell_core::json::Value::parse(R"({"enabled":true,"discord":true,"lang":"en"})")));
  const auto sent = std::make_shared<std::pair<std::mutex, std::vector<engine::Command>>>();
  DiscordVoiceRig rig(DiscordVoiceRig::owner_over_other());
  bot::set_speech_listener(*rig.controller,
                           ears::discord_speech_listener(speech, [sent](engine::Command command) {
                             std::lock_guard lock(sent->first);
                             sent->second.push_back(std::move(command));
                           }));
  ASSERT_FALSE(rig.start());
  ASSERT_TRUE(rig.in_voice("Pit \u203A Radio"));
  std::this_thread::sleep_for(6'500ms);
  rig.controller.reset();  // no utterance comes after this

  std::lock_guard lock(sent->first);
  ASSERT_EQ(sent->second.size(), 1U);
  const auto* heard = std::get_if<engine::command::MaxHeard>(&sent->second[0].body);
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(heard->text, "Max, last lap");
  std::lock_guard recognitions(recognised->mutex);
  ASSERT_EQ(recognised->samples.size(), 1U);
  EXPECT_EQ(recognised->samples[0].size(), ears::kMinRecognisedSamples)
      << "the owner's second, padded to the shortest the recogniser takes";
  EXPECT_NEAR(codec::peak_hz(codec::magnitude_spectrum(recognised->samples[0], 16'000.0)), 300.0,
              10.0);
  EXPECT_EQ(recognised->languages[0], "en");
}

}  // namespace bot_speech_test

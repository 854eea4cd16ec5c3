#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "codec/spectrum.h"
#include "discord/bot/discord_bot.h"
#include "json/json.h"
#include "log/log.h"
#include "support/discord_voice_rig.h"
#include "support/tone_mp3.h"

// The whole bot plays: a controller with the real voice connector against the fake's gateway
// and the fake voice server on 127.0.0.1, its commands sent as the shell sends them and what
// it plays judged by what the fake decodes. The clip rules of one call are the bot's own tests;
// these show what only the event loop, the send clock and the wire together make of them.
namespace varnell_discord::testing::fake_voice {
// Named, not anonymous: the test program is built in batches of sources.
namespace bot_playback_test {

namespace codec = varnell_core::codec;
namespace bot = varnell_discord::bot;
namespace fake_discord = varnell_discord::testing::fake_discord;
namespace json = varnell_core::json;
namespace log = varnell_core::log;
using namespace std::chrono_literals;
using varnell_test::eventually;

constexpr double kRate = 48'000;  // what the fake decodes

// The amplitude (full scale 1.0) of the `hz` tone in the left channel of `stereo` between
// `from_ms` and `to_ms` of it: under the Hann window a tone of amplitude A peaks at A·N/4.
double tone_level(const std::vector<std::int16_t>& stereo, double from_ms, double to_ms,
                  double hz) {
  const auto first = static_cast<std::size_t>(from_ms * kRate / 1000);
  const auto last = std::min(static_cast<std::size_t>(to_ms * kRate / 1000), stereo.size() / 2);
  if (last <= first) return 0;
  std::vector<float> left;
  for (std::size_t at = first; at < last; ++at) left.push_back(stereo[2 * at] / 32768.0F);
  const auto spectrum = codec::magnitude_spectrum(left, kRate);
  return codec::magnitude_near(spectrum, hz, 20) * 4 / static_cast<double>(left.size());
}

double rms_of(const std::vector<std::int16_t>& stereo, double from_ms, double to_ms) {
  const auto first = static_cast<std::size_t>(from_ms * kRate / 1000) * 2;
  const auto last = std::min(static_cast<std::size_t>(to_ms * kRate / 1000) * 2, stereo.size());
  double sum = 0;
  for (std::size_t at = first; at < last; ++at)
    sum += (stereo[at] / 32768.0) * (stereo[at] / 32768.0);
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

struct Burst {
  json::Value report;
  std::vector<std::int16_t> sound;  // what the fake decoded of it, 48 kHz stereo
};

class BotPlaybackTest : public ::testing::Test {
 protected:
  // The bot started with `clips` and followed into the owner's channel (the voice answers
  // `voice_delay` after its op 4); waits for "inVoice" unless told not to.
  void start(std::map<std::string, std::vector<std::uint8_t>> clips,
             std::chrono::milliseconds voice_delay = 0ms, bool wait = true) {
    rig_ = std::make_unique<varnell_test::DiscordVoiceRig>(
        std::vector<FakeVoiceMember>{}, "",
        [clips =
             std::move(clips)](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
          const auto found = clips.find(std::string(name));
          if (found == clips.end()) return std::nullopt;
          return found->second;
        },
        voice_delay);
    controller_ = rig_->controller.get();
    voice_ = rig_->voice.get();
    discord_ = rig_->discord.get();
    ASSERT_FALSE(rig_->start());
    if (wait) {
      ASSERT_TRUE(in_voice()) << bot::discord_status_copy(*controller_).state;
    }
  }
  void TearDown() override {
    rig_.reset();
    bursts_ = heard_ = 0;
  }

  bool in_voice() { return rig_->in_voice("Pit › Radio"); }
  std::vector<json::Value> bursts_told() const {
    std::vector<json::Value> out;
    for (const auto& line : voice_->lines())
      if (line.find(R"({"voice":{"received")") == 0) out.push_back(json::parse(line).value());
    return out;
  }
  // The next burst the fake tells, with its decoded sound; none within `limit`.
  std::optional<Burst> next_burst(std::chrono::milliseconds limit = 10s) {
    const std::size_t seen = bursts_;
    if (!eventually([&] { return bursts_told().size() > seen; }, limit)) return std::nullopt;
    ++bursts_;
    const auto heard = voice_->heard();
    Burst burst{bursts_told()[seen].at("voice").at("received"),
                {heard.begin() + static_cast<std::ptrdiff_t>(heard_), heard.end()}};
    heard_ = heard.size();
    return burst;
  }
  std::vector<std::string> warnings() const {
    return capture_.messages("varnell_discord", log::Level::Warn);
  }

  log::Capture capture_;
  std::unique_ptr<varnell_test::DiscordVoiceRig> rig_;
  bot::DiscordBot* controller_ = nullptr;
  FakeVoiceServer* voice_ = nullptr;
  fake_discord::FakeDiscord* discord_ = nullptr;
  std::size_t bursts_ = 0;
  std::size_t heard_ = 0;
};

// Tones of 22.05 kHz speech clips: A is 440 Hz, B 880 Hz, both at 0.3.
std::vector<std::uint8_t> tone_a(double seconds) {
  return varnell_test::tone_mp3(22050, seconds, 440.0, 0.3);
}
std::vector<std::uint8_t> tone_b(double seconds) {
  return varnell_test::tone_mp3(22050, seconds, 880.0, 0.3);
}

// A list reaches the channel as one stretch of sound, its clips back to back in list order; a
// name the resolver does not know is skipped without a word.
TEST_F(BotPlaybackTest, AListPlaysItsKnownClipsInOrderAsOneBurst) {
  start({{"radio/bip_in", tone_a(0.4)}, {"radio/bip_out", tone_b(0.4)}});
  bot::play_discord_clips(*controller_, {"radio/bip_in", "nope", "radio/bip_out"});
  const auto burst = next_burst();
  ASSERT_TRUE(burst);
  EXPECT_EQ(burst->report.at("silenceFrames"), 5);
  EXPECT_EQ(burst->report.at("speaking"), true);
  const double ms = burst->report.at("durationMs").get<double>();
  EXPECT_GE(ms, 800) << "both clips";
  EXPECT_LE(ms, 1'100) << "and nothing between them but the clips' own padding";
  EXPECT_GT(tone_level(burst->sound, 100, 300, 440), 0.2);
  EXPECT_LT(tone_level(burst->sound, 100, 300, 880), 0.03);
  EXPECT_GT(tone_level(burst->sound, ms - 300, ms - 100, 880), 0.2);
  EXPECT_LT(tone_level(burst->sound, ms - 300, ms - 100, 440), 0.03);
  EXPECT_FALSE(next_burst(500ms)) << "one burst";
  EXPECT_TRUE(warnings().empty()) << warnings().front();
}

// Each case: what the owner's engineer sends 500 ms into a 2 s list of tone A, and the sound
// the channel gets from then on.
TEST_F(BotPlaybackTest, WhatFollowsAListCutsItEmptiesItOrMixesIn) {
  const struct {
    const char* why;
    std::function<void(bot::DiscordBot&)> then;
    double min_ms, max_ms;    // the burst's length
    double a_late, b_late;    // tone levels 200-350 ms before its end (-1: below 0.03)
    double a_mixed, b_mixed;  // tone levels 600-800 ms into it (-1: below 0.03)
  } cases[] = {
      {"a new list cuts the old one at once and plays its own",
       [](bot::DiscordBot& b) { bot::play_discord_clips(b, {"en/b"}); }, 850, 1'250, -1, 0.2, -1,
       0.2},
      {"an empty list stops and empties the queue",
       [](bot::DiscordBot& b) { bot::play_discord_clips(b, {}); }, 400, 700, 0.2, -1, -1, -1},
      {"a single clip mixes in; the list goes on",
       [](bot::DiscordBot& b) { bot::play_discord_clip(b, "en/b"); }, 2'000, 2'300, 0.2, -1, 0.2,
       0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start({{"en/a", tone_a(2.0)}, {"en/b", tone_b(0.5)}});
    bot::play_discord_clips(*controller_, {"en/a"});
    std::this_thread::sleep_for(500ms);
    c.then(*controller_);
    const auto burst = next_burst();
    ASSERT_TRUE(burst);
    const double ms = burst->report.at("durationMs").get<double>();
    EXPECT_GE(ms, c.min_ms);
    EXPECT_LE(ms, c.max_ms);
    const auto level = [&](double want, double from, double to, double hz) {
      const double got = tone_level(burst->sound, from, to, hz);
      if (want < 0)
        EXPECT_LT(got, 0.03) << hz << " Hz at " << from << " ms";
      else
        EXPECT_GT(got, want) << hz << " Hz at " << from << " ms";
    };
    level(c.a_late, ms - 350, ms - 200, 440);
    level(c.b_late, ms - 350, ms - 200, 880);
    level(c.a_mixed, 600, 800, 440);
    level(c.b_mixed, 600, 800, 880);
    EXPECT_FALSE(next_burst(300ms)) << "one burst";
    EXPECT_TRUE(warnings().empty());
    TearDown();
  }
}

// While the join waits for Discord's answers the bot is in no call yet: a clip sent then is
// dropped, not kept for later; one sent once it shows "inVoice" plays.
TEST_F(BotPlaybackTest, AClipSentWhileJoiningIsDropped) {
  start({{"en/a", tone_a(0.4)}}, 800ms, false);
  ASSERT_TRUE(eventually([&] {
    for (const auto& line : discord_->gateway_lines())
      if (line.find(R"("op4")") != std::string::npos) return true;
    return false;
  }));
  bot::play_discord_clip(*controller_, "en/a");
  bot::play_discord_clips(*controller_, {"en/a"});
  ASSERT_TRUE(in_voice());
  EXPECT_FALSE(next_burst(800ms)) << "nothing was kept for the call";
  EXPECT_TRUE(voice_->heard().empty());
  bot::play_discord_clip(*controller_, "en/a");
  const auto burst = next_burst();
  ASSERT_TRUE(burst);
  EXPECT_GT(tone_level(burst->sound, 100, 300, 440), 0.2);
  EXPECT_TRUE(warnings().empty());
}

// A volume set while a clip plays leaves that clip as it is and reaches the next one.
TEST_F(BotPlaybackTest, AVolumeSetMidClipReachesTheNextClip) {
  start({{"en/a", tone_a(1.0)}});
  bot::play_discord_clip(*controller_, "en/a");
  std::this_thread::sleep_for(300ms);
  bot::set_discord_volume(*controller_, 0.5F);
  const auto first = next_burst();
  ASSERT_TRUE(first);
  bot::play_discord_clip(*controller_, "en/a");
  const auto second = next_burst();
  ASSERT_TRUE(second);
  const double before = rms_of(first->sound, 100, 250);
  const double after_setting = rms_of(first->sound, 600, 850);
  EXPECT_NEAR(after_setting / before, 1.0, 0.05) << "the playing clip keeps its volume";
  const double ratio =
      second->report.at("rms").get<double>() / first->report.at("rms").get<double>();
  EXPECT_NEAR(ratio, 0.5, 0.05) << json::dump(first->report) << " " << json::dump(second->report);
}

// Bytes that are not mp3: one failure logged by the clip's name, and the channel hears
// nothing of it.
TEST_F(BotPlaybackTest, BytesThatAreNotMp3AreLoggedOnceAndNeverSent) {
  start({{"en/broken", {'n', 'o', 't', ' ', 'm', 'p', '3'}}});
  bot::play_discord_clip(*controller_, "en/broken");
  ASSERT_TRUE(eventually([&] { return !warnings().empty(); }));
  EXPECT_FALSE(next_burst(500ms));
  const auto logged = warnings();
  ASSERT_EQ(logged.size(), 1U);
  EXPECT_EQ(logged[0].rfind("discord: clip en/broken failed: Errored(", 0), 0U) << logged[0];
  EXPECT_TRUE(voice_->heard().empty());
}

}  // namespace bot_playback_test
}  // namespace varnell_discord::testing::fake_voice

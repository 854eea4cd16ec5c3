/*
 * Runs the clip functions and the voice test on a real bot runtime, with a table of generated
 * clips behind the resolver and a voice call that is connected to nothing. A test builds an
 * InCall, drives one coroutine at a time to its end, then reads the effects: the lookup count, the
 * call's tracks and the captured warnings. A track advances only while something mixes it, so the
 * playback tests pull frames by hand through mix_next, and the voice tests attach a SendClock when
 * the track has to move.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "discord/bot/clip_playback_private.h"
#include "discord/runtime/bot_runtime.h"
#include "discord/voice/call.h"
#include "discord/voice/playback/send_clock.h"
#include "json/json.h"
#include "log/log.h"
#include "support/tone_mp3.h"

namespace varnell_discord::bot {
namespace {

namespace async = varnell_core::async;
namespace log = varnell_core::log;
namespace playback = voice::playback;

constexpr std::uint64_t kGuild = 77;

// A bot in a voice channel of kGuild, with clips of known lengths and a count of lookups.
struct InCall {
  std::shared_ptr<runtime::BotRuntime> runtime = *runtime::BotRuntime::build();
  std::shared_ptr<voice::Call> call = std::make_shared<voice::Call>(kGuild);
  std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
  ClipPlayback clips;
  log::Capture capture;

  InCall() {
    // The entry en/broken resolves like the others but holds no mp3 audio, so it fails a step
    // later than an unknown name does.
    std::map<std::string, std::vector<std::uint8_t>> known{
        {"radio/bip_in", varnell_test::tone_mp3(44100, 0.2)},
        {"radio/bip_out", varnell_test::tone_mp3(44100, 0.2)},
        {"en/volta_01", varnell_test::tone_mp3(22050, 2.04)},
        {"en/short", varnell_test::tone_mp3(16000, 0.5)},
        {"en/broken", {'n', 'o', 't', ' ', 'm', 'p', '3'}},
    };
    // The resolver holds copies of the table and of the counter's pointer, so it depends on no
    // local of the constructor, and its lookups land in the count the tests read.
    clips.resolver = std::make_shared<const ClipResolver>(
        [known,
         lookups = lookups](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
          ++*lookups;
          const auto found = known.find(std::string(name));
          if (found == known.end()) return std::nullopt;
          return found->second;
        });
    clips.volume = std::make_shared<SharedVolume>();
    clips.call_of = [call = call](std::uint64_t guild) { return guild == kGuild ? call : nullptr; };
    clips.current_guild = kGuild;
  }
  // This body runs before any member is destroyed, so the runtime gets up to two seconds to end
  // while the clips, the call and the log capture still exist.
  ~InCall() { runtime->shutdown(std::chrono::seconds(2)); }

  template <class T>
  T run(async::Task<T> task) {
    // Blocks the test thread until the coroutine has finished, so the checks that follow see its
    // effects without polling.
    return async::block_on(runtime->runtime(), std::move(task));
  }
  std::vector<std::string> warnings() const {
    return capture.messages("varnell_discord", log::Level::Warn);
  }
};

TEST(ClipPlayback, OutOfACallNothingIsLookedUpPlayedOrLogged) {
  InCall bot;
  bot.clips.current_guild.reset();
  bot.run(start_clip_track(bot.clips, "en/volta_01"));
  bot.run(start_clip_track(bot.clips, "../x"));
  bot.run(replace_clip_queue(bot.clips, {"radio/bip_in"}));
  // Both functions return before the resolver when there is no current guild. That is why even
  // ../x, which warns when in a call, leaves no warning here.
  EXPECT_EQ(*bot.lookups, 0);
  EXPECT_FALSE(bot.call->tracks().has_audio());
  EXPECT_TRUE(bot.warnings().empty());
}

TEST(ClipPlayback, AnUnknownPlayIsLoggedOnceAndABadClipFailsLoudly) {
  InCall bot;
  bot.run(start_clip_track(bot.clips, "../x"));
  bot.run(start_clip_track(bot.clips, "en/broken"));
  EXPECT_EQ(bot.warnings(),
            (std::vector<std::string>{
                "discord: clip ../x not found",
                "discord: clip en/broken failed: Errored(no mp3 audio in the clip)"}));
  EXPECT_FALSE(bot.call->tracks().has_audio());
  // A guild the manager has no call for: the clip is dropped without a word.
  bot.clips.call_of = [](std::uint64_t) { return std::shared_ptr<voice::Call>(); };
  bot.run(start_clip_track(bot.clips, "en/volta_01"));
  EXPECT_EQ(bot.warnings().size(), 2u);
}

TEST(ClipPlayback, AnAnswerReplacesTheQueueWhilePlaysMixIn) {
  InCall bot;
  bot.run(replace_clip_queue(bot.clips, {"radio/bip_in", "nope", "radio/bip_out"}));
  EXPECT_TRUE(bot.warnings().empty()) << "a missing clip of an answer is skipped quietly";
  // Mixing the queue alone: bip_in, then bip_out, one after the other (0.2 s each).
  std::array<float, playback::kFrameSamples> frame{};
  int frames = 0;
  while (bot.call->tracks().mix_next(frame)) ++frames;
  // The clips last 0.4 s together, which is 20 frames of 20 ms. The slack up to 26 allows for the
  // padding mp3 adds, while two clips mixed side by side would need only about half as many.
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 26);

  bot.run(replace_clip_queue(bot.clips, {"en/volta_01"}));
  bot.run(start_clip_track(bot.clips, "radio/bip_in"));
  bot.run(replace_clip_queue(bot.clips, {"radio/bip_out"}));  // cuts volta_01 at once
  frames = 0;
  while (bot.call->tracks().mix_next(frame)) ++frames;
  // volta_01 alone would last 2.04 s, or 102 frames, and the two bips in sequence at least 20.
  // Staying within 13 therefore shows both that the old queue was cut and that the single play
  // runs beside the new one.
  EXPECT_LE(frames, 13) << "bip_in and bip_out side by side; volta_01 was stopped";
  bot.run(replace_clip_queue(bot.clips, {"en/volta_01"}));
  // An empty answer still replaces the queue, so it works as a stop for what the queue was
  // playing.
  bot.run(replace_clip_queue(bot.clips, {}));
  EXPECT_FALSE(bot.call->tracks().has_audio());
}

TEST(ClipPlayback, TheVolumeReachesOnlyClipsStartedAfterIt) {
  InCall bot;
  bot.run(start_clip_track(bot.clips, "en/volta_01"));
  {
    std::lock_guard lock(bot.clips.volume->mutex);
    bot.clips.volume->value = 0.5F;
  }
  // The volume is taken when a track starts: the first copy stays at 1.0 and this one gets 0.5.
  bot.run(start_clip_track(bot.clips, "en/volta_01"));
  // Two copies of one clip: the sum is 1.5 times the first alone.
  std::array<float, playback::kFrameSamples> both{};
  // Neither track has been mixed yet, so both copies start at the same sample and their amplitudes
  // add up in step.
  for (int at = 0; at < 10; ++at) bot.call->tracks().mix_next(both);
  InCall alone;
  alone.run(start_clip_track(alone.clips, "en/volta_01"));
  std::array<float, playback::kFrameSamples> one{};
  for (int at = 0; at < 10; ++at) alone.call->tracks().mix_next(one);
  double sum_both = 0;
  double sum_one = 0;
  for (std::size_t at = 0; at < one.size(); ++at) {
    sum_both += both[at] * both[at];
    sum_one += one[at] * one[at];
  }
  ASSERT_GT(sum_one, 0);
  // Sums of squares grow with the square of the amplitude: 1.5 times the amplitude gives 2.25
  // times the sum, and the root brings back 1.5.
  EXPECT_NEAR(std::sqrt(sum_both / sum_one), 1.5, 0.02);
}

// The call's clock as the voice connection runs it, its packets going nowhere.
struct Mixing {
  // Works on the tracks of the given call, so it is declared after the InCall and thereby
  // destroyed before it.
  explicit Mixing(voice::Call& call)
      : clock(call.tracks(),
              playback::VoiceOutput{[] {}, [](const playback::RtpHeader&, auto) {}, {}},
              playback::RtpStream(1, 0, 0)) {}
  playback::SendClock clock;
};

TEST(VoiceTest, TheBotsStepsInTheirOrder) {
  InCall bot;
  const auto text = [&](const std::string& clip) {
    return varnell_core::json::dump(
        voice_test_report_json(bot.run(voice_test_report(bot.clips, clip))));
  };
  EXPECT_EQ(text("en/nope"), R"({"ok":false,"step":"clipMissing"})");
  bot.clips.call_of = [](std::uint64_t) { return std::shared_ptr<voice::Call>(); };
  EXPECT_EQ(text("en/volta_01"), R"({"ok":false,"step":"noCall"})");
  bot.clips.current_guild.reset();
  // The missing guild wins although this clip is unknown and call_of returns no call either.
  EXPECT_EQ(text("en/nope"), R"({"ok":false,"step":"notInCall"})") << "checked first";
}

TEST(VoiceTest, AClipShorterThanTheWaitIsGoneAndALongOneIsPlaying) {
  InCall bot;
  Mixing mixing(*bot.call);
  // The clip lasts 0.5 s and the report looks at the track after about 1.5 s, when the handle can
  // only answer with an error.
  const auto gone = bot.run(voice_test_report(bot.clips, "en/short"));
  EXPECT_EQ(gone.step, "trackGone");
  EXPECT_EQ(gone.error, "failed to operate on track (handle): track ended");
  EXPECT_EQ(gone.connected, false);
  {
    std::lock_guard lock(bot.clips.volume->mutex);
    bot.clips.volume->value = 0.8F;
  }
  bot::Test test{"en/volta_01", nullptr};
  auto [sender, receiver] = async::make_oneshot<varnell_core::json::Value>();
  test.reply = std::make_shared<async::OneshotSender<varnell_core::json::Value>>(std::move(sender));
  bot.run(run_voice_test(bot.clips, std::move(test)));
  // The report comes through the oneshot and not as a return value. The coroutine has already
  // finished, so it must be there without waiting.
  const auto report = receiver.try_receive();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->at("step"), "playing");
  EXPECT_EQ(report->at("ok"), true);
  EXPECT_EQ(report->at("mode"), "Play");
  EXPECT_EQ(report->at("ready"), "Playable");
  // JSON holds a double, and the widened 0.8F is not equal to the double 0.8, so the expected
  // value is widened in the same way.
  EXPECT_EQ(report->at("volume").get<double>(), static_cast<double>(0.8F));
  const auto position = report->at("positionMs").get<std::uint64_t>();
  // The clock's 20 ms grid under a loaded machine: near 1.5 s.
  EXPECT_GE(position, 1300u);
  EXPECT_LE(position, 1520u);
  const auto logged = bot.warnings();
  // The report is logged as a warning even when the test succeeded.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "discord test en/volta_01: " + varnell_core::json::dump(*report));
}

TEST(VoiceTest, ATrackNothingMixesIsNotPlaying) {
  InCall bot;
  // No Mixing is attached here, so the track exists but its position stays at zero.
  const auto report = bot.run(voice_test_report(bot.clips, "en/volta_01"));
  EXPECT_EQ(report.step, "notPlaying");
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.positionMs, 0u);
}

}  // namespace
}  // namespace varnell_discord::bot

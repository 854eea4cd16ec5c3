/*
 * Checks the step that joins the engineer's rules with Max, who answers the driver's spoken
 * questions. Settings, frames, finished laps and heard text each enter through their own method,
 * and on_frame returns a rule call and a Max call side by side. The enabled switch stops the rules
 * and their lap count but not Max. The quiet flag holds back rule calls that are not critical.
 * Both parts share the level: Max can ask for a new one, which the step takes over into the
 * engineer.
 */
#include "engineer/voice/voice_step.h"

#include <gtest/gtest.h>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::engineer::voice {
namespace {

using model::EngineerLevel;
using model::EngineSettings;
using normalized::channel_index;

EngineSettings settings(bool enabled, EngineerLevel level = EngineerLevel::Normal) {
  EngineSettings s;
  s.engineerEnabled = enabled;
  s.engineerLevel = level;
  return s;
}

// A moving car: the start call.
normalized::Values moving() {
  auto v = normalized::absent_values();
  v[channel_index("vehicle.speed")] = 60;
  return v;
}

TEST(VoiceStep, SettingsApplyTheLevelAtOnceAndResetWhenSwitchedOn) {
  // A new step starts with the engineer off. The lap count serves as a marker here: it survives
  // unless the queue is reset.
  VoiceStep step;
  step.engineer.laps_completed = 7;
  step.on_settings(settings(false, EngineerLevel::Essential));
  EXPECT_EQ(step.engineer.level, EngineerLevel::Essential);
  EXPECT_EQ(step.engineer.laps_completed, 7u);  // off stays off: no reset
  step.on_settings(settings(true, EngineerLevel::Essential));
  EXPECT_EQ(step.engineer.laps_completed, 0u);
  EXPECT_EQ(step.engineer.level, EngineerLevel::Essential);
  step.engineer.laps_completed = 3;
  step.on_settings(settings(true));  // on stays on: only the level
  EXPECT_EQ(step.engineer.laps_completed, 3u);
  EXPECT_EQ(step.engineer.level, EngineerLevel::Normal);
}

TEST(VoiceStep, RulesRunOnlyWhileEnabled) {
  VoiceStep step;
  const auto v = moving();
  EXPECT_FALSE(step.on_frame(v, 0).rule);
  // If the queue ran while switched off, the start call would be used up before the engineer is
  // enabled.
  EXPECT_FALSE(step.engineer.armed);  // the queue stands still
  session::records::LapSummary lap;
  lap.timeMs = 90'000;
  lap.valid = true;
  step.on_lap(lap, v, {});
  EXPECT_EQ(step.engineer.laps_completed, 0u);
  step.on_settings(settings(true));
  const auto calls = step.on_frame(v, 20);
  ASSERT_TRUE(calls.rule);
  EXPECT_EQ(calls.rule->id, "geral_03");
  EXPECT_EQ(calls.rule->tier, model::CallTier::Important);
  EXPECT_FALSE(calls.max);
  step.on_lap(lap, v, {});
  EXPECT_EQ(step.engineer.laps_completed, 1u);
}

TEST(VoiceStep, QuietMaxConsumesNonCriticalCallsWhichStillSpaceTheNext) {
  VoiceStep step;
  step.on_settings(settings(true));
  step.max.quiet = true;
  auto v = moving();
  EXPECT_FALSE(step.on_frame(v, 0).rule);  // geral_03 held back
  EXPECT_TRUE(step.engineer.pending.empty());
  // The held-back call still counts as spoken at 0, so the spacing of 5'000 ms runs from there.
  EXPECT_EQ(step.engineer.last_spoken_ms, 0);
  // The first pit lane value only sets the state; without this frame the change to 1 would not
  // count as an entry.
  v[channel_index("flags.inPitLane")] = 0;
  EXPECT_FALSE(step.on_frame(v, 100).rule);
  v[channel_index("flags.inPitLane")] = 1;
  v[channel_index("flags.pitLimiter")] = 0;
  EXPECT_FALSE(step.on_frame(v, 4'999).rule);  // box_03 waits for the spacing
  const auto calls = step.on_frame(v, 5'000);
  ASSERT_TRUE(calls.rule);
  EXPECT_EQ(calls.rule->id, "box_03");  // critical passes the quiet flag
}

TEST(VoiceStep, NewSessionResetsKeepingLevelAndQuietFlag) {
  VoiceStep step;
  step.on_settings(settings(true, EngineerLevel::Essential));
  step.max.quiet = true;
  // Differs from the current level, so a request that outlived the reset could be told apart.
  step.max.pending_level = EngineerLevel::Normal;
  step.on_frame(moving(), 0);
  ASSERT_TRUE(step.engineer.armed);
  // The queue starts afresh and an open level request is dropped, while what the user chose stays:
  // the level, the quiet flag and the switch.
  step.on_new_session();
  EXPECT_FALSE(step.engineer.armed);
  EXPECT_EQ(step.engineer.level, EngineerLevel::Essential);
  EXPECT_TRUE(step.max.quiet);
  EXPECT_FALSE(step.max.pending_level);
  EXPECT_TRUE(step.enabled);
}

TEST(VoiceStep, MaxAnswersWhateverTheQuietFlagAndHandsOverTheLevel) {
  VoiceStep step;
  step.on_settings(settings(true));
  auto v = moving();
  v[channel_index("timing.lastLap")] = 50'633;
  step.max.quiet = true;
  // 50'633 ms is spoken as 50 seconds and 6 tenths, hence lt50 and ltd6. The answer is critical
  // and comes despite the quiet flag.
  const auto last = step.on_heard("Max, last lap", false, v, {}, 100);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->call,
            (model::EngineerCall{
                "max", model::CallTier::Critical, {"f_last_lap", "lt50", "ltd6"}, std::nullopt}));
  EXPECT_EQ(last->level, std::nullopt);
  const auto less = step.on_heard("Max fala menos", false, v, {}, 200);
  ASSERT_TRUE(less);
  EXPECT_EQ(less->call.clips, std::vector<std::string>{"f_less"});
  EXPECT_EQ(less->level, EngineerLevel::Essential);
  EXPECT_EQ(step.engineer.level, EngineerLevel::Essential);
  // The request is cleared once applied, so it cannot override a level set later.
  EXPECT_EQ(step.max.pending_level, std::nullopt);  // taken over
  EXPECT_FALSE(step.on_heard("nothing for Max here", false, v, {}, 60'000));
}

TEST(VoiceStep, MaxRecordsLapsAndCallsTheDriverInWhileTheEngineerIsOff) {
  VoiceStep step;
  session::records::LapSummary lap;
  lap.timeMs = 90'000;
  lap.valid = true;
  lap.sectorTimes = {30'000.0, std::nullopt};
  step.on_lap(lap, moving(), {});
  // The history keeps a missing sector as missing, so the entries stay in their places.
  ASSERT_EQ(step.max.history.size(), 1u);
  EXPECT_EQ(step.max.history[0].sector_times, lap.sectorTimes);
  // The reminder falls due when the lap counter reaches this lap, and it leaves as a Max call with
  // no rule call beside it.
  step.max.reminder_lap = 3;
  auto v = moving();
  v[channel_index("timing.lapCount")] = 3;
  const auto calls = step.on_frame(v, 0);
  EXPECT_FALSE(calls.rule);
  ASSERT_TRUE(calls.max);
  EXPECT_EQ(*calls.max,
            (model::EngineerCall{"max", model::CallTier::Critical, {"f_box_now"}, std::nullopt}));
}

TEST(MaxCall, IsCriticalUnderTheIdMax) {
  // The clips keep their order and the text is passed on unchanged.
  const auto call = max_call({{"a", "b"}, std::string("note")});
  EXPECT_EQ(call, (model::EngineerCall{"max", model::CallTier::Critical, {"a", "b"}, "note"}));
}

}  // namespace
}  // namespace varnell_core::engineer::voice

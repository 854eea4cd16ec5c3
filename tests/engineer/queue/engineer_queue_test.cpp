/*
 * Checks which calls the engineer may make and when, on a plain EngineerQueue with its time set by
 * hand in milliseconds. Calls enter through engineer_say and its once-only variants, or straight
 * into pending where a test needs an exact queue time. Level, cooldown and duplicates are judged
 * when a call is queued; expiry, spacing, calm and order when engineer_next_call takes one. Time
 * being a plain field, limits can be tried exactly at the edge and just beside it.
 */
#include "engineer/queue/engineer_queue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace varnell_core::engineer::queue {
namespace {

using model::EngineerCall;

// A queue whose driver is calm since 0 and that last spoke long ago.
EngineerQueue calm_queue() {
  EngineerQueue q;
  q.calm_since = 0;
  return q;
}

// Moves the clock, then takes a call. This changes the queue: expired calls are dropped, and a
// spoken one leaves it and restarts the spacing.
std::optional<std::string> next_at(EngineerQueue& q, double now) {
  q.now_ms = now;
  auto call = engineer_next_call(q);
  if (!call) return std::nullopt;
  return call->id;
}

TEST(ClipCatalogue, HoldsTheFortyNineClipsSortedWithTheirLimits) {
  EXPECT_EQ(kClipCatalogue.size(), 49u);
  // The set drops repeats, so 49 entries in it mean that no id occurs twice.
  std::set<std::string_view> ids;
  for (const auto& c : kClipCatalogue) ids.insert(c.id);
  EXPECT_EQ(ids.size(), 49u);
  EXPECT_EQ(find_clip("volta_12"), clip_id("volta_12"));
  EXPECT_EQ(find_clip("volta_13"), std::nullopt);
  EXPECT_EQ(find_clip(""), std::nullopt);
  const auto& battle = clip_spec(clip_id("posicao_06"));
  EXPECT_EQ(battle.tier, CallTier::Critical);
  EXPECT_TRUE(battle.urgent);
  EXPECT_EQ(battle.cooldown_ms, 40'000);
  EXPECT_EQ(clip_spec(clip_id("combustivel_01")).limit, ClipLimit::OncePerSession);
  // The essential level admits exactly the critical clips and five others.
  int essential_below_critical = 0;
  for (const auto& c : kClipCatalogue) {
    if (c.tier == CallTier::Critical) {
      EXPECT_TRUE(c.essential) << c.id;
    }
    if (c.tier != CallTier::Critical && c.essential) ++essential_below_critical;
  }
  EXPECT_EQ(essential_below_critical, 5);
}

TEST(EngineerSay, EssentialLevelDropsButRecordsPneu08) {
  EngineerQueue q = calm_queue();
  q.level = EngineerLevel::Essential;
  engineer_say_once_per_stint(q, clip_id("pneu_08"), CallTier::Important, false);
  engineer_say_once_per_stint(q, clip_id("combustivel_04"), CallTier::Important, false);
  engineer_say(q, clip_id("bandeira_05"), CallTier::Critical, true);
  ASSERT_EQ(q.pending.size(), 2u);
  EXPECT_EQ(q.pending[0].clip, clip_id("combustivel_04"));
  EXPECT_EQ(q.pending[1].clip, clip_id("bandeira_05"));
  // The stint mark is set even though the level kept the call out of pending. That is why the same
  // call is refused below after the level goes back to Normal.
  EXPECT_TRUE(q.once_per_stint.test(clip_id("pneu_08").index));
  q.level = EngineerLevel::Normal;  // the stint still remembers it
  engineer_say_once_per_stint(q, clip_id("pneu_08"), CallTier::Important, false);
  EXPECT_EQ(q.pending.size(), 2u);
}

TEST(EngineerSay, CooldownAdmitsAtTheExactDeadline) {
  EngineerQueue q;
  q.now_ms = 1'000;
  engineer_cooldown(q, clip_id("volta_01"), 270'000);
  // The cooldown runs from 1,000 to 1,000 + 270,000 = 271,000. A tenth of a millisecond earlier is
  // refused, the deadline itself is admitted.
  q.now_ms = 270'999.9;
  engineer_say(q, clip_id("volta_01"), CallTier::Info, false);
  EXPECT_TRUE(q.pending.empty());
  q.now_ms = 271'000;
  engineer_say(q, clip_id("volta_01"), CallTier::Info, false);
  ASSERT_EQ(q.pending.size(), 1u);
  EXPECT_EQ(q.pending[0].queued_ms, 271'000);
}

TEST(EngineerSay, PendingDuplicateIsDroppedEvenAtAHigherTier) {
  EngineerQueue q;
  engineer_say(q, clip_id("pneu_03"), CallTier::Important, false);
  q.now_ms = 10;
  engineer_say(q, clip_id("pneu_03"), CallTier::Critical, true);
  ASSERT_EQ(q.pending.size(), 1u);
  // The waiting call keeps its tier and its queue time, so a repeat neither moves it forward nor
  // puts off its expiry.
  EXPECT_EQ(q.pending[0].tier, CallTier::Important);
  EXPECT_EQ(q.pending[0].queued_ms, 0);
}

TEST(EngineerNextCall, ExpiresByTheTiersAge) {
  struct Case {
    CallTier tier;
    double age_ms;
    bool kept;
  };
  // Each tier is tried at its limit and 1 ms past it: a call goes only once its age exceeds the
  // limit.
  const Case cases[] = {
      {CallTier::Critical, 8'000, true},   {CallTier::Critical, 8'001, false},
      {CallTier::Important, 45'000, true}, {CallTier::Important, 45'001, false},
      {CallTier::Info, 25'000, true},      {CallTier::Info, 25'001, false},
  };
  for (const auto& c : cases) {
    EngineerQueue q;
    // Queued at 0, so that now_ms below is also the call's age.
    q.pending.push_back({clip_id("volta_03"), 0, c.tier, false});
    q.now_ms = c.age_ms;
    q.last_spoken_ms = c.age_ms;  // spacing holds every call: only the expiry acts
    EXPECT_EQ(engineer_next_call(q), std::nullopt);
    EXPECT_EQ(q.pending.size(), c.kept ? 1u : 0u)
        << model::call_tier_text(c.tier) << " " << c.age_ms;
  }
}

TEST(EngineerNextCall, SpacesCallsFiveSecondsApart) {
  EngineerQueue q = calm_queue();
  q.last_spoken_ms = 10'000;
  q.now_ms = 11'000;
  engineer_say(q, clip_id("bandeira_01"), CallTier::Critical, true);
  engineer_say(q, clip_id("bandeira_04"), CallTier::Critical, true);
  // The last call was at 10,000, so the gap is 4,999 ms here and 5,000 ms on the next line. Both
  // calls have the same tier and queue time, and the one queued first goes first.
  EXPECT_EQ(next_at(q, 14'999), std::nullopt);
  EXPECT_EQ(next_at(q, 15'000), "bandeira_01");
  EXPECT_EQ(q.last_spoken_ms, 15'000);
  EXPECT_EQ(next_at(q, 19'999), std::nullopt);
  EXPECT_EQ(next_at(q, 20'000), std::nullopt);  // bandeira_04 was queued 9 s ago: expired
}

TEST(EngineerNextCall, InfoWaitsForSixtySecondsThreeLapsAndACalmDriver) {
  struct Case {
    double now;
    std::optional<double> calm_since;
    // Empty before the first info call, in which case the lap gate is open even at lap 0.
    std::optional<std::uint32_t> last_info_lap;
    std::uint32_t laps;
    bool spoken;
    const char* why;
  };
  const Case cases[] = {
      {70'000, 0, std::nullopt, 0, true, "all gates open"},
      {69'999, 0, std::nullopt, 0, false, "under 60 s since the last call"},
      {70'000, 0, 2, 4, false, "two laps since the last info call"},
      {70'000, 0, 2, 5, true, "three laps since the last info call"},
      {70'000, 68'801, std::nullopt, 0, false, "calm for 1,199 ms"},
      {70'000, 68'800, std::nullopt, 0, true, "calm for 1,200 ms"},
      {70'000, std::nullopt, std::nullopt, 0, false, "braking or lifting"},
  };
  for (const auto& c : cases) {
    EngineerQueue q;
    q.calm_since = c.calm_since;
    q.last_spoken_ms = 10'000;
    q.last_info_call_lap = c.last_info_lap;
    q.laps_completed = c.laps;
    // Queued one second ago, well under the 25 s expiry of info calls, so only the gates decide.
    q.pending.push_back({clip_id("volta_04"), c.now - 1'000, CallTier::Info, false});
    EXPECT_EQ(next_at(q, c.now).has_value(), c.spoken) << c.why;
    if (c.spoken) {
      // Speaking an info call records the current lap, from which the next three laps are counted.
      EXPECT_EQ(q.last_info_call_lap, c.laps) << c.why;
    }
  }
}

TEST(EngineerNextCall, ImportantNonUrgentWaitsForAnOpenWindowWhenNotCalm) {
  struct Case {
    double elapsed;
    double waited;
    bool calm;
    bool spoken;
    const char* why;
  };
  const Case cases[] = {
      {20'000, 15'000, false, true, "20 s since the last call and waited 15 s"},
      {20'000, 14'999, false, false, "waited under 15 s"},
      {19'999, 19'000, false, false, "under 20 s since the last call"},
      {20'000, 1'000, true, true, "calm in an open window"},
      {19'999, 1'000, true, false, "calm, but the window is not open"},
  };
  for (const auto& c : cases) {
    EngineerQueue q;
    // Calm since long before the first call. Without this line calm_since stays empty, which means
    // not calm.
    if (c.calm) q.calm_since = -100'000;
    q.last_spoken_ms = 0;
    // The queue time is worked back from the wait: 20,000 - 15,000 puts the call in at 5,000.
    q.pending.push_back({clip_id("pneu_08"), c.elapsed - c.waited, CallTier::Important, false});
    EXPECT_EQ(next_at(q, c.elapsed).has_value(), c.spoken) << c.why;
  }
}

TEST(EngineerNextCall, UrgentImportantGoesInTheCriticalWindow) {
  EngineerQueue q;  // not calm, spoke 6 s ago
  q.last_spoken_ms = 0;
  q.now_ms = 5'900;
  engineer_say(q, clip_id("pneu_08"), CallTier::Important, false);
  engineer_say(q, clip_id("box_04"), CallTier::Important, true);
  // Six seconds pass the five-second spacing but not the 20 s that a non-urgent important call
  // needs. pneu_08, though first in the queue, must not hold back the urgent call behind it.
  EXPECT_EQ(next_at(q, 6'000), "box_04");
}

TEST(EngineerNextCall, CriticalFirstThenOlderFirst) {
  EngineerQueue q = calm_queue();
  q.now_ms = 100;
  engineer_say(q, clip_id("pneu_03"), CallTier::Important, false);
  q.now_ms = 200;
  engineer_say(q, clip_id("freio_01"), CallTier::Important, false);
  engineer_say(q, clip_id("incidente_03"), CallTier::Critical, true);
  // A call queued later with an earlier time (the clock went back by under 1 s) sorts older.
  q.now_ms = 50;
  engineer_say(q, clip_id("volta_09"), CallTier::Important, false);
  // The critical call goes first although pneu_03 is older. The rest then follow by queue time:
  // volta_09 (50), pneu_03 (100), freio_01 (200).
  EXPECT_EQ(next_at(q, 1'000), "incidente_03");
  EXPECT_EQ(next_at(q, 21'000), "volta_09");  // each later call in an open window
  // pneu_03 has waited 40,900 ms, still within its 45 s. At 61,000 freio_01 has waited 60,800 ms
  // and is dropped.
  EXPECT_EQ(next_at(q, 41'000), "pneu_03");
  EXPECT_EQ(next_at(q, 61'000), std::nullopt);  // freio_01 waited over 45 s
  EXPECT_TRUE(q.pending.empty());
}

TEST(EngineerReset, KeepsTheLevelOnly) {
  EngineerQueue q = calm_queue();
  q.level = EngineerLevel::Essential;
  // The fields are moved off their defaults first, so that the checks below can tell a reset from
  // a field that was never touched.
  q.now_ms = 5'000;
  engineer_say_once_per_session(q, clip_id("geral_03"), CallTier::Important, true);
  engineer_cooldown(q, clip_id("box_03"), 60'000);
  q.armed = true;
  q.laps_completed = 4;
  q.lap_times = {1, 2};
  q.battle_call_armed = false;
  q.last_spoken_ms = 3'000;
  engineer_reset(q);
  EXPECT_EQ(q.level, EngineerLevel::Essential);
  EngineerQueue fresh;
  fresh.level = EngineerLevel::Essential;
  EXPECT_TRUE(q.pending.empty());
  // The clock starts again at 0, so the old deadline of 5,000 + 60,000 would keep box_03 silent
  // far into the new run.
  EXPECT_FALSE(q.cooldowns[clip_id("box_03").index]);
  EXPECT_TRUE(q.once_per_session.none());
  EXPECT_EQ(q.now_ms, 0);
  // kNever and not 0: a last call at time 0 would hold back the first calls after the reset.
  EXPECT_EQ(q.last_spoken_ms, kNever);
  EXPECT_FALSE(q.armed);
  EXPECT_EQ(q.laps_completed, 0u);
  EXPECT_TRUE(q.lap_times.empty());
  // Starts out true, unlike armed, so the reset has to set it again and not clear it.
  EXPECT_TRUE(q.battle_call_armed);
  EXPECT_FALSE(q.calm_since);
}

}  // namespace
}  // namespace varnell_core::engineer::queue

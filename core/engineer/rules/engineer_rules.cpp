/*
 * Turns a frame of channel values into proposed engineer calls and returns at most one to speak.
 * engineer_rules first settles the clock and looks for a restart, then stops early while the car
 * is away or paused; otherwise it runs the rules in a fixed order and ends with the queue's
 * selection. The rules keep their state in EngineerQueue: start_rule arms most of them,
 * pit_lane_rule sets the pit state that later rules read, and the "since" fields measure how long
 * a condition has lasted.
 */
#include "engineer/rules/engineer_rules.h"

#include <algorithm>
#include <initializer_list>

#include "normalized/channel_ids.h"

namespace varnell_core::engineer::rules {

namespace {

using normalized::channel_index;
using queue::clip_id;
using queue::PitState;
using Tier = queue::CallTier;

// session.flag's values.
enum Flag : std::int32_t {
  kGreen = 1,
  kYellow = 2,
  kDoubleYellow = 3,
  kBlue = 4,
  kCheckered = 6,
  kRed = 7,
  kSafetyCar = 8,
};

// A clock that steps back by up to this much keeps the state; a larger step resets it.
constexpr double kClockBackMs = 1'000;
constexpr double kAwayRestartMs = 5'000;
constexpr double kFlagStableMs = 1'500;
constexpr double kPositionStableMs = 3'000;
constexpr double kPositionCallSpacingMs = 45'000;

constexpr auto& kTyreTemps = normalized::kTyreTemperatures;
constexpr auto& kTyreWear = normalized::kTyreWear;
constexpr auto& kBrakeTemps = normalized::kBrakeTemperatures;
constexpr std::array<std::size_t, 8> kDamage = {
    channel_index("damage.frontWingLeft"), channel_index("damage.frontWingRight"),
    channel_index("damage.rearWing"),      channel_index("damage.floor"),
    channel_index("damage.diffuser"),      channel_index("damage.sidepod"),
    channel_index("damage.engineWear"),    channel_index("damage.gearboxWear")};

double average(const std::array<double, 4>& v) { return (v[0] + v[1] + v[2] + v[3]) / 4; }
// The added zero keeps the result from going negative.
double highest_and_zero(const std::array<double, 4>& v) {
  return std::max({v[0], v[1], v[2], v[3], 0.0});
}
bool at_least(FrameValues values, std::size_t index, double limit) {
  const auto v = present(values, index);
  return v && *v >= limit;
}

// A flag or position counts once unchanged for `stable_ms`: true when `value` is to replace
// the confirmed one now. A new value starts a new candidate.
bool confirms(std::optional<std::int32_t>& candidate, double& since, std::int32_t value,
              const std::optional<std::int32_t>& confirmed, double now, double stable_ms) {
  // An empty candidate differs from any value, so the wait starts afresh after the channel was
  // missing. A flag first seen at 10,000 ms is confirmed from 11,500 ms on, if no other value came
  // between.
  if (candidate != value) {
    candidate = value;
    since = now;
  }
  return confirmed != value && now - since >= stable_ms;
}

// engineer_reset puts now_ms at 0; restoring it lets the rules that follow in the same frame stamp
// calls and deadlines with the right time.
void reset_at(EngineerQueue& q, double now) {
  queue::engineer_reset(q);
  q.now_ms = now;
}

void say_with_cooldown(EngineerQueue& q, queue::ClipId clip, Tier tier, bool urgent,
                       double cooldown_ms) {
  // The proposal must come before the cooldown, or the new deadline would block the very call it
  // belongs to.
  queue::engineer_say(q, clip, tier, urgent);
  queue::engineer_cooldown(q, clip, cooldown_ms);
}

void start_rule(EngineerQueue& q, FrameValues values) {
  // Runs once per reset, when the speed first exceeds 10. A missing speed counts as 0 and does not
  // arm the rules.
  if (q.armed || present(values, channel_index("vehicle.speed")).value_or(0) <= 10) return;
  q.armed = true;
  const auto temps = present_four(values, kTyreTemps);
  // Missing temperatures count as not cold, which selects geral_03.
  q.tyres_cold = temps && average(*temps) < 50;
  queue::engineer_say_once_per_session(q, q.tyres_cold ? clip_id("saida_02") : clip_id("geral_03"),
                                       Tier::Important, true);
}

void pit_lane_rule(EngineerQueue& q, FrameValues values) {
  const auto in_lane = present(values, channel_index("flags.inPitLane"));
  if (!in_lane) return;
  const bool in = *in_lane >= 0.5;
  // The first reading only sets the state, since NotSeen matches neither branch: a session joined
  // in the pit lane gives no entry call, but leaving the lane still counts as an exit. The limiter
  // is judged only in the frame of entry.
  if (q.pit_state == PitState::Out && in) {
    const auto limiter = present(values, channel_index("flags.pitLimiter"));
    if (limiter && *limiter < 0.5)
      say_with_cooldown(q, clip_id("box_03"), Tier::Critical, true, 60'000);
  } else if (q.pit_state == PitState::In && !in) {
    queue::end_stint(q);
    say_with_cooldown(q, clip_id("box_04"), Tier::Important, true, 60'000);
    // Lets tyre_temperature_rule announce warm tyres again in the new stint.
    q.tyres_cold = true;
  }
  q.pit_state = in ? PitState::In : PitState::Out;
}

void refuel_rule(EngineerQueue& q, FrameValues values) {
  const auto fuel = present(values, channel_index("fuel.level"));
  if (!fuel) return;
  // A rise of more than 1.0 between two readings counts as refuelling: 20 to 21.5 does, 20 to 20.8
  // does not. Once the pit lane channel has been seen, the pit exit ends the stint instead.
  if (q.last_fuel && *fuel > *q.last_fuel + 1.0 && q.pit_state == PitState::NotSeen)
    queue::end_stint(q);
  q.last_fuel = fuel;
}

void flag_rule(EngineerQueue& q, FrameValues values) {
  const auto flag = present_i32(values, channel_index("session.flag"));
  // Only the candidate is dropped. The confirmed flag stays, so the same flag coming back after a
  // gap is not announced twice.
  if (!flag) {
    q.flag_candidate.reset();
    return;
  }
  if (!confirms(q.flag_candidate, q.flag_candidate_since, *flag, q.confirmed_flag, q.now_ms,
                kFlagStableMs))
    return;
  q.previous_flag = std::exchange(q.confirmed_flag, flag);
  switch (*flag) {
    case kGreen: {
      const auto p = q.previous_flag;
      // Green is news only after a caution; the first flag of a session or a change from blue to
      // green stays silent.
      if (!p || (*p != kYellow && *p != kDoubleYellow && *p != kRed && *p != kSafetyCar)) break;
      say_with_cooldown(q, clip_id("bandeira_02"), Tier::Critical, true, 20'000);
      // The mark outlives flags in between, so safety car, yellow, green still leads to the brake
      // check.
      if (q.safety_car_seen) {
        q.safety_car_seen = false;
        const auto brakes = brake_temperatures(values);
        if (brakes && average(*brakes) < 250)
          queue::engineer_say(q, clip_id("freio_02"), Tier::Important, false);
      }
      break;
    }
    // A change from yellow to double yellow is confirmed as a new flag, but the 30 s cooldown
    // drops the second proposal while it runs.
    case kYellow:
    case kDoubleYellow:
      say_with_cooldown(q, clip_id("bandeira_01"), Tier::Critical, true, 30'000);
      break;
    case kBlue: say_with_cooldown(q, clip_id("bandeira_04"), Tier::Critical, true, 60'000); break;
    case kRed: queue::engineer_say(q, clip_id("bandeira_05"), Tier::Critical, true); break;
    case kSafetyCar:
      q.safety_car_seen = true;
      say_with_cooldown(q, clip_id("bandeira_03"), Tier::Critical, true, 60'000);
      break;
    case kCheckered: engineer_finish_call(q, values); break;
    default: break;  // NONE, WHITE, BLACK and unknown values say nothing
  }
}

void fuel_rule(EngineerQueue& q, FrameValues values) {
  const auto f = present(values, channel_index("fuel.lapsRemaining"));
  const auto r = present(values, channel_index("session.raceLapsRemaining"));
  if (!f || !r || *r <= 0 || q.laps_completed < 2) return;
  // The shortfall in laps: 10 laps to go with fuel for 8.5 gives 1.5 and picks combustivel_04.
  // Each clip has its own bit for the stint, so a growing shortfall can still raise the next one.
  const double d = *r - *f;
  // Tested first, so that nearly empty wins over the size of the shortfall: 1.1 laps of fuel with
  // 2 to go is critical, though 0.9 alone would give combustivel_04.
  if (*f < 1.3 && d > 0.2)
    queue::engineer_say_once_per_stint(q, clip_id("combustivel_03"), Tier::Critical, true);
  else if (d > 2.0)
    queue::engineer_say_once_per_stint(q, clip_id("combustivel_05"), Tier::Important, false);
  else if (d > 0.8)
    queue::engineer_say_once_per_stint(q, clip_id("combustivel_04"), Tier::Important, false);
  else if (d > 0.1)
    queue::engineer_say_once_per_stint(q, clip_id("combustivel_02"), Tier::Important, false);
  const double total = present(values, channel_index("timing.totalLaps")).value_or(0);
  // In a 20-lap race this needs 10 or fewer laps left and half a lap of fuel to spare. A missing
  // total reads as 0 and keeps the call silent.
  if (total > 0 && *f - *r >= 0.5 && *r <= total * 0.5)
    queue::engineer_say_once_per_session(q, clip_id("combustivel_01"), Tier::Info, false);
}

void tyre_wear_rule(EngineerQueue& q, FrameValues values) {
  const auto wear = present_four(values, kTyreWear);
  if (!wear) return;
  const double m = highest_and_zero(*wear);
  // Wear that jumps from 70 to 92 raises box_01 alone, because the higher limit is tested first.
  if (m >= 90)
    queue::engineer_say_once_per_stint(q, clip_id("box_01"), Tier::Critical, true);
  else if (m >= 75)
    queue::engineer_say_once_per_stint(q, clip_id("pneu_08"), Tier::Important, false);
  // The clips must stand in the order of the kTyreWear channels, as the loop uses one index for
  // both.
  constexpr std::array<queue::ClipId, 4> kUneven = {clip_id("pneu_04"), clip_id("pneu_05"),
                                                    clip_id("pneu_06"), clip_id("pneu_07")};
  for (std::size_t i = 0; i < 4; ++i) {
    double others = 0;
    for (std::size_t j = 0; j < 4; ++j)
      if (j != i) others = std::max(others, (*wear)[j]);
    // Wear of 60, 45, 48 and 40 flags the first tyre, as 60 reaches 48 + 12. At most one tyre can
    // meet this in a frame.
    if ((*wear)[i] >= 55 && (*wear)[i] >= others + 12)
      queue::engineer_say_once_per_stint(q, kUneven[i], Tier::Important, false);
  }
}

void tyre_temperature_rule(EngineerQueue& q, FrameValues values) {
  const auto temps = present_four(values, kTyreTemps);
  if (!temps) return;
  const double a = average(*temps);
  const double now = q.now_ms;
  if (a > 110) {
    if (!q.tyres_hot_since) q.tyres_hot_since = now;
    if (now - *q.tyres_hot_since > 20'000) {
      say_with_cooldown(q, clip_id("pneu_03"), Tier::Important, false, 300'000);
      // A further call needs another full 20 s above the limit.
      q.tyres_hot_since.reset();
    }
  } else {
    q.tyres_hot_since.reset();
  }
  // Cold is set below 50 at the start but cleared only at 75, so temperatures moving between the
  // two cause no repeats.
  if (a >= 75 && q.tyres_cold) {
    q.tyres_cold = false;
    // The mere presence of box_04's deadline, even one long past, tells that the car left the pits
    // since the last reset.
    if (q.once_per_session.test(clip_id("saida_02").index) || q.cooldowns[clip_id("box_04").index])
      queue::engineer_say_once_per_stint(q, clip_id("pneu_01"), Tier::Info, false);
  }
}

void brake_rule(EngineerQueue& q, FrameValues values) {
  const auto brakes = brake_temperatures(values);
  if (!brakes) return;
  // One wheel above 950 keeps the timer running; it stops only when all four are at or below it.
  if (highest_and_zero(*brakes) <= 950) {
    q.brakes_hot_since.reset();
    return;
  }
  if (!q.brakes_hot_since) q.brakes_hot_since = q.now_ms;
  if (q.now_ms - *q.brakes_hot_since > 10'000) {
    say_with_cooldown(q, clip_id("freio_01"), Tier::Important, false, 240'000);
    q.brakes_hot_since.reset();
  }
}

void damage_rule(EngineerQueue& q, FrameValues values) {
  double total = 0;
  bool any = false;
  for (const std::size_t id : kDamage) {
    if (const auto v = present(values, id)) {
      total += *v;
      any = true;
    }
  }
  if (!any) return;
  // The first reading becomes the baseline, so damage already there is not reported as new.
  if (!q.damage_baseline) q.damage_baseline = total;
  // The baseline stays put while the rise is below 10, so small hits add up: from 5, totals of 9
  // and 13 are silent and 15 raises the call.
  if (total >= *q.damage_baseline + 10) {
    say_with_cooldown(q, clip_id("incidente_03"), Tier::Critical, true, 30'000);
    q.damage_baseline = total;
  } else if (total < *q.damage_baseline) {
    // Following a repair downwards lets later damage count from the repaired level.
    q.damage_baseline = total;
  }
}

void position_rule(EngineerQueue& q, FrameValues values) {
  const auto p = present_i32(values, channel_index("race.position"));
  if (!p || *p < 1) {
    q.position_candidate.reset();
    return;
  }
  const double now = q.now_ms;
  if (!confirms(q.position_candidate, q.position_candidate_since, *p, q.confirmed_position, now,
                kPositionStableMs))
    return;
  // The new position is stored before the checks below, so a change they hold back is not
  // announced later, and the next one is compared with the true place.
  const auto before = std::exchange(q.confirmed_position, p);
  if (q.laps_completed == 0 || !before || q.pit_state == PitState::In ||
      now - q.last_position_call_ms < kPositionCallSpacingMs)
    return;
  // A lower number is a better place: 5 to 3 gives posicao_01, 2 to 1 gives posicao_03. The two
  // cannot be equal here, as confirms requires a change.
  const auto clip = *p < *before ? (*p == 1 ? clip_id("posicao_03") : clip_id("posicao_01"))
                                 : clip_id("posicao_02");
  queue::engineer_say(q, clip, Tier::Important, false);
  q.last_position_call_ms = now;
}

void battle_rule(EngineerQueue& q, FrameValues values) {
  const auto counting = [&](std::size_t id) -> std::optional<double> {
    const auto gap = present(values, id);
    // Zero and negative gaps are treated like missing ones, so they never look like a car
    // alongside.
    if (gap && *gap > 0) return gap;
    return std::nullopt;
  };
  const auto ahead = counting(channel_index("race.gapAhead"));
  const auto behind = counting(channel_index("race.gapBehind"));
  if (!ahead && !behind) return;
  const auto any_below = [&](double limit) {
    return (ahead && *ahead < limit) || (behind && *behind < limit);
  };
  const double now = q.now_ms;
  // A gap below 700 starts a battle and one below 1,500 keeps the clear timer from starting.
  // Between the two limits neither timer changes, so a gap hovering around 700 does not end the
  // battle.
  if (any_below(700)) {
    q.clear_since.reset();
    if (!q.battle_since) q.battle_since = now;
    if (behind && *behind < 700) q.rival_behind_close = true;
  } else if (!any_below(1'500)) {
    if (!q.clear_since) q.clear_since = now;
    if (now - *q.clear_since > 10'000 && q.battle_since) {
      // The battle always ends here, but the call is made only if the car behind had been close
      // and has since dropped back beyond 2,000 or is no longer measured.
      if (q.rival_behind_close && (!behind || *behind > 2'000))
        queue::engineer_say(q, clip_id("posicao_07"), Tier::Info, false);
      q.battle_since.reset();
      q.rival_behind_close = false;
      q.battle_calls = 0;
    }
  }
  // The gaps must open to 450 before another call, though the call itself needs less than 250; one
  // long spell side by side gives one call.
  if (!any_below(450)) q.battle_call_armed = true;
  constexpr auto kWheelToWheel = clip_id("posicao_06");
  const auto& cooling = q.cooldowns[kWheelToWheel.index];
  const double speed = present(values, channel_index("vehicle.speed")).value_or(0);
  // The cooldown is checked here as well as in engineer_say, so that a proposal bound to be
  // dropped does not use up one of the three calls of this battle.
  if (q.battle_since && now - *q.battle_since >= 20'000 && any_below(250) &&
      !(cooling && *cooling > now) && q.battle_call_armed && speed > 50 && q.battle_calls <= 2 &&
      q.pit_state != PitState::In) {
    q.battle_call_armed = false;
    ++q.battle_calls;
    say_with_cooldown(q, kWheelToWheel, Tier::Critical, true, 40'000);
  }
}

void race_rule(EngineerQueue& q, FrameValues values) {
  const double total = present(values, channel_index("timing.totalLaps")).value_or(0);
  const auto position = present_i32(values, channel_index("race.position"));
  // Without a lap total or a valid position this is not taken as a race, and the position and
  // battle trackers stay untouched.
  if (!(total > 0) && !(position && *position >= 1)) return;
  if (!q.grid_position) {
    const auto grid = present_i32(values, channel_index("session.startingGridPosition"));
    // The first valid value is kept until the next reset, for engineer_finish_call to compare with
    // the final place.
    if (grid && *grid >= 1) q.grid_position = grid;
  }
  position_rule(q, values);
  battle_rule(q, values);
}

}  // namespace

std::optional<std::array<double, 4>> brake_temperatures(FrameValues values) {
  return present_four(values, kBrakeTemps);
}

void engineer_finish_call(EngineerQueue& q, FrameValues values) {
  if (q.finished) return;
  q.finished = true;
  // Clears the less important calls so that they do not delay the finish call; critical ones stay
  // and still go first.
  std::erase_if(q.pending,
                [](const queue::PendingCall& call) { return call.tier != Tier::Critical; });
  auto clip = clip_id("final_01");
  const auto p = present_i32(values, channel_index("race.position"));
  // Starting fourth and finishing sixth gives final_04, while eighth to fifth keeps final_01, as
  // does a missing position.
  if (p && *p >= 1) {
    if (*p == 1)
      clip = clip_id("final_02");
    else if (*p <= 3)
      clip = clip_id("final_03");
    else if (q.grid_position && *p > *q.grid_position)
      clip = clip_id("final_04");
  }
  queue::engineer_say_once_per_session(q, clip, Tier::Important, true);
}

std::optional<model::EngineerCall> engineer_rules(EngineerQueue& q, FrameValues values,
                                                  double now) {
  if (q.now_ms > now + kClockBackMs) queue::engineer_reset(q);
  q.now_ms = now;

  const auto lap_count = present(values, channel_index("timing.lapCount"));
  // A lap count that falls is taken as a new session. A frame without the channel is skipped, so
  // the comparison uses the last known count.
  const bool dropped = q.last_lap_count && lap_count && *q.last_lap_count > *lap_count;
  if (lap_count) q.last_lap_count = lap_count;

  // A missing onTrack channel counts as being on track.
  const bool away = (present(values, channel_index("flags.onTrack")).value_or(1) < 0.5) ||
                    at_least(values, channel_index("flags.loading"), 0.5);
  if (away) {
    if (!q.away_since) q.away_since = now;
    q.calm_since.reset();
    if (q.armed && dropped) {
      reset_at(q, now);
      // The reset cleared both trackers. Without the lap count the next fall would go unseen, and
      // without away_since the absence would be timed from a later frame.
      q.last_lap_count = lap_count;
      q.away_since = now;
    }
    return std::nullopt;
  }
  // Taking the value also clears it, so the return is handled in one frame only.
  if (const auto since = std::exchange(q.away_since, std::nullopt)) {
    // A return after 5 s or more is treated as a restart; after 3 s with the same lap count the
    // state is kept.
    if (q.armed && (dropped || now - *since >= kAwayRestartMs)) {
      reset_at(q, now);
      q.last_lap_count = lap_count;
    }
  } else if (q.armed && dropped) {
    reset_at(q, now);
    q.last_lap_count = lap_count;
  }

  // A pause only ends the calm spell; pending calls stay but go on ageing by the frame clock.
  if (at_least(values, channel_index("flags.paused"), 0.5)) {
    q.calm_since.reset();
    return std::nullopt;
  }

  const auto throttle = present(values, channel_index("inputs.throttle"));
  const auto brake = present(values, channel_index("inputs.brake"));
  // Missing inputs count as calm, since otherwise info calls could never be spoken without those
  // channels.
  const bool calm = !throttle || !brake || (*throttle > 50 && *brake < 5);
  if (!calm)
    q.calm_since.reset();
  else if (!q.calm_since)
    q.calm_since = now;

  // Comes before the armed check so that the frame in which the car moves off already runs the
  // other rules. The pit lane rule must precede the refuel, position and battle rules, which read
  // pit_state.
  start_rule(q, values);
  pit_lane_rule(q, values);
  refuel_rule(q, values);
  flag_rule(q, values);
  if (q.armed) {
    fuel_rule(q, values);
    tyre_wear_rule(q, values);
    tyre_temperature_rule(q, values);
    brake_rule(q, values);
    damage_rule(q, values);
    race_rule(q, values);
  }
  // Selection comes last so that a call proposed in this frame can be spoken in it.
  return queue::engineer_next_call(q);
}

}  // namespace varnell_core::engineer::rules

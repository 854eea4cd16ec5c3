/*
 * Turns one question kind into an ordered list of clip names, or into clips plus a written note
 * when cars are to be named. `build_max_answer` picks a builder by kind; the builder reads its
 * channels from the frame as optionals, adds phrases and number clips to its own copy of a
 * `Clips`, and closes with `done`. Number clips come from the makers in `clip_makers`, which may
 * return nothing. When the main value is missing, a builder drops what it has and returns a single
 * fixed phrase. No state outlives a call.
 */
#include "max/answers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "max/clip_makers.h"
#include "normalized/channel_ids.h"
#include "normalized/frame_reading.h"

namespace varnell_core::max {
namespace {

using normalized::channel_index;
using normalized::present;
using normalized::present_four;
using Values = std::span<const double>;

constexpr std::string_view kNoData = "f_no_data";
// Indexed like the four-wheel channel groups below, so entry i names the wheel whose value sits at
// i. The words are pasted into clip names such as "f_fl_hot" and "f_worst_rr".
constexpr std::string_view kWheels[] = {"fl", "fr", "rl", "rr"};
constexpr auto& kTyreTemps = normalized::kTyreTemperatures;
constexpr auto& kTyreWear = normalized::kTyreWear;
constexpr auto& kTyrePressures = normalized::kTyrePressures;
constexpr auto& kBrakeTemps = normalized::kBrakeTemperatures;

// An answer being put together; a comment goes last, and only while comments are on.
struct Clips {
  bool comments = false;
  std::vector<std::string> list;

  void add(std::string_view clip) { list.emplace_back(clip); }
  // An empty optional adds nothing, so the answer goes on without that number.
  void add_maybe(std::optional<std::string> clip) {
    if (clip) list.push_back(std::move(*clip));
  }
  void add_number(std::string_view prefix, long long value) {
    list.push_back(std::string(prefix) + std::to_string(value));
  }
  // Dropped silently while comments are off, so builders can call it without testing the switch
  // themselves.
  void comment(std::string_view clip) {
    if (comments) list.emplace_back(clip);
  }
  // Moves the list out, so this must be the last call on a `Clips`.
  MaxAnswer done() { return {std::move(list), std::nullopt}; }
};

// A race: the game counts the race's laps or places the car.
bool is_race(Values v) {
  const auto laps = present(v, channel_index("timing.totalLaps"));
  const auto position = present(v, channel_index("race.position"));
  return (laps && *laps > 0) || (position && *position >= 1);
}

// Only places 1 to 40 get a clip; outside that the caller gets nothing and chooses its own
// fallback.
std::optional<std::string> position_clip(Values v) {
  const auto p = present(v, channel_index("race.position"));
  if (!p || *p < 1 || *p > 40) return std::nullopt;
  return "po" + std::to_string(static_cast<int>(*p));
}

// Success gives exactly three clips: the phrase, whole seconds, tenths. An absent or non-positive
// time means no lap yet, while a time that `lap_time_clips` refuses counts as no data. `last_lap`
// tells success from failure by the count of three.
MaxAnswer lap_time(std::string_view phrase, std::optional<double> ms, Clips c) {
  if (!ms || *ms <= 0) return one_clip("f_no_lap");
  const auto time = lap_time_clips(*ms);
  if (!time) return one_clip(kNoData);
  c.add(phrase);
  c.add((*time)[0]);
  c.add((*time)[1]);
  return c.done();
}

MaxAnswer last_lap(Values v, Clips c) {
  const auto last = present(v, channel_index("timing.lastLap"));
  MaxAnswer answer = lap_time("f_last_lap", last, c);
  const auto best = present(v, channel_index("timing.bestLap"));
  // Three clips mean `lap_time` accepted the time, so `last` is known to hold a value before it is
  // dereferenced. Less than 1 ms between the two means the last lap is the best one. The comment
  // is appended by hand because `lap_time` worked on a copy of `c`.
  if (answer.clips.size() == 3 && best && std::abs(*best - *last) < 1 && c.comments)
    answer.clips.emplace_back("c_best");
  return answer;
}

MaxAnswer race_fastest(std::span<const model::CarStanding> standings,
                       const MaxAnswerContext& context, Clips c) {
  // The context's value wins outright and the standings are not compared with it. They are
  // searched only when it is absent, and laps of zero or less are skipped there so that an unset
  // time can't become the fastest.
  std::optional<double> best = context.race_best_ms;
  if (!best)
    for (const auto& car : standings)
      if (car.bestLapMs && *car.bestLapMs > 0 && (!best || *car.bestLapMs < *best))
        best = car.bestLapMs;
  if (!best) return one_clip(kNoData);
  const auto time = lap_time_clips(*best);
  if (!time) return one_clip(kNoData);
  c.add("f_fastest");
  c.add((*time)[0]);
  c.add((*time)[1]);
  return c.done();
}

MaxAnswer delta(Values v, Clips c) {
  const auto d = present(v, channel_index("delta.live"));
  if (!d) return one_clip(kNoData);
  // Under 50 ms either way would round to no tenths, while `gap_clip` speaks at least one, so such
  // a delta is called level.
  if (std::abs(*d) < 50) return one_clip("f_level");
  // Negative means faster. A delta of -340 gives "f_gaining" and "gp3", since `gap_clip` drops the
  // sign and the phrase alone carries the direction.
  const bool gaining = *d < 0;
  c.add(gaining ? "f_gaining" : "f_losing");
  c.add_maybe(gap_clip(*d));
  c.comment(gaining ? "c_good" : "c_more");
  return c.done();
}

// The average decides whether there is an answer at all; the trend only picks the closing phrase,
// with `Flat` as the fallback.
MaxAnswer pace(const MaxAnswerContext& context, Clips c) {
  if (!context.recent_average_ms) return one_clip("f_no_lap");
  const auto time = lap_time_clips(*context.recent_average_ms);
  if (!time) return one_clip(kNoData);
  c.add("f_pace");
  c.add((*time)[0]);
  c.add((*time)[1]);
  c.add(context.trend == PaceTrend::Faster   ? "f_pace_up"
        : context.trend == PaceTrend::Slower ? "f_pace_down"
                                             : "f_pace_flat");
  if (context.trend == PaceTrend::Faster) c.comment("c_good");
  return c.done();
}

MaxAnswer where_losing(const MaxAnswerContext& context, Clips c) {
  const auto& loss = context.sector_loss;
  // The sector number becomes part of a clip name, so anything but 1 to 3 is refused before
  // "f_lose_s" is completed.
  if (!loss || loss->first < 1 || loss->first > 3) return one_clip(kNoData);
  c.add_number("f_lose_s", loss->first);
  c.add_maybe(gap_clip(loss->second));
  return c.done();
}

MaxAnswer fuel(Values v, Clips c) {
  const auto level = present(v, channel_index("fuel.level"));
  if (!level) return one_clip(kNoData);
  c.add_maybe(fuel_liters_clip(*level));
  // The laps are an extra: without them the litres are still a full answer.
  if (const auto laps = present(v, channel_index("fuel.lapsRemaining")))
    c.add_maybe(fuel_laps_clip(*laps));
  return c.done();
}

MaxAnswer fuel_to_end(Values v, Clips c) {
  if (!is_race(v)) return one_clip("f_race_only");
  const auto s = present(v, channel_index("fuel.surplusLaps"));
  if (!s) return one_clip(kNoData);
  // Three bands of surplus: a lap or more is comfortable, from 0 up to 1 is tight, and below 0
  // falls through to the shortage. A surplus of exactly 0 still counts as enough.
  if (*s >= 1) {
    c.add("f_fuel_ok_wide");
    c.comment("c_calm");
    return c.done();
  }
  if (*s >= 0) {
    c.add("f_fuel_ok_tight");
    c.comment("c_tight");
    return c.done();
  }
  c.add("f_fuel_short");
  // Without a deficit the answer is just "f_fuel_short", since 0 fails the half-litre test below.
  const double missing = present(v, channel_index("fuel.deficitLiters")).value_or(0);
  if (missing >= 0.5) {
    // Both figures are rounded up so the driver is never told to save less than is needed, up to
    // the caps. With 3 litres missing over 8 laps this gives "fs3", then 3 / 8 * 10 = 3.75, so
    // "sv4": tenths of a litre per lap.
    c.add_number("fs", static_cast<long long>(std::clamp(std::ceil(missing), 1.0, 40.0)));
    const auto laps = present(v, channel_index("session.raceLapsRemaining"));
    // More than half a lap must remain; this keeps the division below away from zero.
    if (laps && *laps > 0.5)
      c.add_number("sv",
                   static_cast<long long>(std::clamp(std::ceil(missing / *laps * 10), 1.0, 30.0)));
  }
  c.comment("c_tight");
  return c.done();
}

MaxAnswer fuel_per_lap(Values v) {
  // The average is preferred and the last lap's use stands in when there is none. An average of
  // 1.84 litres gives 18.4 tenths, rounded to "fu18"; results are held within 5 to 60 tenths.
  auto x = present(v, channel_index("fuel.avg3"));
  if (!x) x = present(v, channel_index("fuel.usedLastLap"));
  if (!x || *x <= 0) return one_clip(kNoData);
  return one_clip("fu" + std::to_string(round_clamped(*x * 10, 5, 60)));
}

MaxAnswer fuel_to_add(Values v, Clips c) {
  if (!is_race(v)) return one_clip("f_race_only");
  const auto missing = present(v, channel_index("fuel.deficitLiters"));
  if (!missing) return one_clip(kNoData);
  // No deficit means nothing to add, and the margin lap is not offered on its own.
  if (*missing <= 0) return one_clip("f_add_none");
  const double lap = present(v, channel_index("fuel.avg3")).value_or(0);  // a lap of margin
  c.add("f_add_fuel");
  // The margin is added before rounding up, so the two are rounded once: 3.2 missing plus 1.9 per
  // lap is 5.1, spoken as "li6". Without an average the margin is 0.
  c.add_maybe(fuel_liters_clip(std::ceil(*missing + lap)));
  return c.done();
}

// Shared by the gaps ahead, behind and to the leader. A gap of zero or less is treated as unknown.
// The closing comment is used only under one second, and an empty `close_comment` turns it off, as
// the leader's gap does.
MaxAnswer gap(Values v, std::size_t gap_index, std::string_view phrase,
              std::string_view close_comment, Clips c) {
  const auto g = present(v, gap_index);
  if (!g || *g <= 0) return one_clip(kNoData);
  c.add(phrase);
  c.add_maybe(gap_clip(*g));
  if (!close_comment.empty() && *g < 1'000) c.comment(close_comment);
  return c.done();
}

bool leading(Values v) {
  const auto p = present(v, channel_index("race.position"));
  return p && *p == 1;
}

MaxAnswer gap_behind(Values v, Clips c) {
  const auto p = present(v, channel_index("race.position"));
  const auto cars = present(v, channel_index("race.carCount"));
  // The last place equals the car count, so there is no gap to read. If either value is unknown,
  // the gap channel decides.
  if (p && cars && *p == *cars) return one_clip("f_nobody_behind");
  return gap(v, channel_index("race.gapBehind"), "f_gap_behind", "c_defend", c);
}

// The cars either side of the driver's position, by name. The position is taken whole up to
// 4,294,967,295; the car behind is looked for at p + 1 counted in 64 bits, so that the last
// possible position never wraps to 0, which is an unplaced car's position.
MaxAnswer names(Values v, std::span<const model::CarStanding> standings) {
  const auto position = present(v, channel_index("race.position"));
  if (!position || *position < 1) return one_clip(kNoData);
  // Capped while still a double, because converting a double too large for the integer type is
  // undefined.
  const auto p = static_cast<std::uint64_t>(
      std::min(*position, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
  const model::CarStanding* ahead = nullptr;
  const model::CarStanding* behind = nullptr;
  for (const auto& car : standings) {
    // The test for p >= 2 keeps the leader from searching for position 0 and picking up an
    // unplaced car. The first match is kept on both sides.
    if (!ahead && p >= 2 && car.position == p - 1) ahead = &car;
    if (!behind && car.position == p + 1) behind = &car;
  }
  if (!ahead && !behind) return one_clip(kNoData);
  MaxAnswer answer;
  if (behind && !ahead) answer.clips.emplace_back("f_leading");
  answer.clips.emplace_back("f_names");
  std::string note;
  // The names go only into the note, as they have no clips; the spoken part is "f_names". In P4
  // with both neighbours listed, the note shows P3 first, then the separator and P5.
  if (ahead) note = "▲ P" + std::to_string(ahead->position) + " " + ahead->name;
  if (behind) {
    if (!note.empty()) note += "  ·  ";
    note += "▼ P" + std::to_string(behind->position) + " " + behind->name;
  }
  answer.note = std::move(note);
  return answer;
}

// A summary of whatever is known: unlike the single-question builders, a missing part is skipped,
// and only an empty list ends in no data.
MaxAnswer status(Values v, Clips c) {
  c.add_maybe(position_clip(v));
  c.add_maybe(remaining_clip(v));
  if (const auto laps = present(v, channel_index("fuel.lapsRemaining")))
    c.add_maybe(fuel_laps_clip(*laps));
  for (const auto& [index, phrase] : {std::pair{channel_index("race.gapAhead"), "f_gap_ahead"},
                                      std::pair{channel_index("race.gapBehind"), "f_gap_behind"}}) {
    const auto g = present(v, index);
    // Skipped before the phrase is added, so a gap phrase is not left standing without a measured
    // gap.
    if (!g || *g <= 0) continue;
    c.add(phrase);
    c.add_maybe(gap_clip(*g));
  }
  if (c.list.empty()) return one_clip(kNoData);
  return c.done();
}

// Wheels outside 65 to 105 °C are named one by one with their temperature; both limits count as
// good. Front left at 112 and rear right at 58 give "f_fl_hot", "tp112", "f_rr_cold", "tp58". With
// none to name, the answer is one average of the four.
MaxAnswer tyre_temps(Values v, Clips c) {
  const auto t = present_four(v, kTyreTemps);
  if (!t) return one_clip(kNoData);
  bool hot = false;
  for (std::size_t i = 0; i < 4; ++i) {
    hot = hot || (*t)[i] > 105;
    if ((*t)[i] <= 105 && (*t)[i] >= 65) continue;
    // Made before the phrase is added, so a wheel without a temperature clip is left out whole.
    const auto tp = temperature_clip((*t)[i]);
    if (!tp) continue;
    c.add("f_" + std::string(kWheels[i]) + ((*t)[i] > 105 ? "_hot" : "_cold"));
    c.add(*tp);
  }
  if (c.list.empty()) {
    c.add("f_tyres_ok");
    c.add_maybe(temperature_clip(((*t)[0] + (*t)[1] + (*t)[2] + (*t)[3]) / 4));
    return c.done();
  }
  if (hot) c.comment("c_tyres");
  return c.done();
}

MaxAnswer tyre_wear(Values v, Clips c) {
  const auto w = present_four(v, kTyreWear);
  if (!w) return one_clip(kNoData);
  std::size_t worst = 0;
  // The strict comparison keeps the earlier wheel on a tie, in the order of `kWheels`.
  for (std::size_t i = 1; i < 4; ++i)
    if ((*w)[i] > (*w)[worst]) worst = i;
  c.add("f_worst_" + std::string(kWheels[worst]));
  c.add_maybe(percent_clip((*w)[worst]));
  if ((*w)[worst] > 60) c.comment("c_box_soon");
  return c.done();
}

MaxAnswer tyre_pressures(Values v, Clips c) {
  const auto p = present_four(v, kTyrePressures);
  if (!p) return one_clip(kNoData);
  // Each axle is averaged and rounded before the range test, so the number tested is the number
  // spoken: 165.4 and 166.2 average 165.8, giving "pr166".
  const double front = std::round(((*p)[0] + (*p)[1]) / 2);
  const double rear = std::round(((*p)[2] + (*p)[3]) / 2);
  const auto within = [](double kpa) { return kpa >= 140 && kpa <= 200; };
  // One axle outside 140 to 200 kPa drops the whole answer, since "pr" clips are only built within
  // that range.
  if (!within(front) || !within(rear)) return one_clip(kNoData);
  c.add("f_press_front");
  c.add_number("pr", static_cast<long long>(front));
  c.add("f_press_rear");
  c.add_number("pr", static_cast<long long>(rear));
  return c.done();
}

// Each of the pairs with a usable value and a tp clip: its phrase and the clip.
using TemperaturePart = std::pair<std::size_t, std::string_view>;  // channel, phrase

// Speaks the parts in the order given. A part with no value or no clip is left out with its
// phrase, so one reading is enough for an answer.
MaxAnswer temperatures(Values v, std::initializer_list<TemperaturePart> parts, Clips c) {
  for (const auto& [index, phrase] : parts) {
    const auto x = present(v, index);
    const auto tp = x ? temperature_clip(*x) : std::nullopt;
    if (!tp) continue;
    c.add(phrase);
    c.add(*tp);
  }
  if (c.list.empty()) return one_clip(kNoData);
  return c.done();
}

MaxAnswer brakes(Values v, Clips c) {
  const auto b = present_four(v, kBrakeTemps);
  if (!b) return one_clip(kNoData);
  // Values 0 and 1 are the front pair, 2 and 3 the rear. Fronts at 412 and 431 average 421.5,
  // which `temperature_clip` turns into "tp420". Unlike `temperatures`, both axles must have a
  // clip.
  const auto front = temperature_clip(((*b)[0] + (*b)[1]) / 2);
  const auto rear = temperature_clip(((*b)[2] + (*b)[3]) / 2);
  if (!front || !rear) return one_clip(kNoData);
  c.add("f_brakes_front");
  c.add(*front);
  c.add("f_brakes_rear");
  c.add(*rear);
  return c.done();
}

MaxAnswer damage(Values v, Clips c) {
  const auto left = present(v, channel_index("damage.frontWingLeft"));
  const auto right = present(v, channel_index("damage.frontWingRight"));
  std::optional<double> wing = left;
  // The wing has one phrase for both sides, so the worse side speaks for it; a side with no
  // reading leaves the other in charge.
  if (right && (!wing || *right > *wing)) wing = right;
  struct Part {
    std::string_view clip;
    std::optional<double> value;
    double threshold;
  };
  // The order here is the order of speech. Thresholds are in the same percent as the values and
  // are inclusive: a floor at 5 is reported, an engine at 39 is not.
  const Part parts[] = {
      {"f_dmg_front_wing", wing, 5},
      {"f_dmg_rear_wing", present(v, channel_index("damage.rearWing")), 5},
      {"f_dmg_floor", present(v, channel_index("damage.floor")), 5},
      {"f_dmg_diffuser", present(v, channel_index("damage.diffuser")), 5},
      {"f_dmg_sidepod", present(v, channel_index("damage.sidepod")), 5},
      {"f_dmg_engine", present(v, channel_index("damage.engineWear")), 40},
      {"f_dmg_gearbox", present(v, channel_index("damage.gearboxWear")), 40},
  };
  // Separates a car with no damage readings (no data) from one whose readings are all below their
  // thresholds (no damage).
  bool any = false;
  for (const Part& part : parts) {
    if (!part.value) continue;
    any = true;
    if (*part.value < part.threshold) continue;
    c.add(part.clip);
    c.add_maybe(percent_clip(*part.value));
  }
  if (!any) return one_clip(kNoData);
  if (c.list.empty()) return one_clip("f_no_damage");
  return c.done();
}

MaxAnswer when_to_pit(Values v, Clips c) {
  if (!is_race(v)) return one_clip("f_race_only");
  const auto s = present(v, channel_index("fuel.surplusLaps"));
  const auto wear = present_four(v, kTyreWear);
  // One of the two sources is enough; the missing one simply gives no reason to stop.
  if (!wear && !s) return one_clip(kNoData);
  if (s && *s < 0) {
    c.add("f_pit_fuel");
    if (const auto laps = present(v, channel_index("fuel.lapsRemaining")))
      c.add_maybe(fuel_laps_clip(*laps));
  }
  // A single tyre above 70 is enough. Fuel and tyres are tested independently, so both reasons can
  // be spoken, fuel first.
  if (wear && *std::max_element(wear->begin(), wear->end()) > 70) c.add("f_pit_tyres");
  if (c.list.empty()) {
    c.add("f_pit_none");
    c.comment("c_calm");
  }
  return c.done();
}

}  // namespace

// A pure dispatch on `kind`; `number` matters only to `BoxReminder`. Kinds that read no channel
// answer with a fixed phrase here, and any change of state they call for is made by the caller.
MaxAnswer build_max_answer(MaxQuestion kind, std::uint32_t number, Values v,
                           std::span<const model::CarStanding> standings,
                           const MaxAnswerContext& context, bool comments) {
  // Constant and passed by value, so the builder fills its own copy and this one stays an empty
  // starting point.
  const Clips c{comments, {}};
  using Q = MaxQuestion;
  switch (kind) {
    case Q::LastLap: return last_lap(v, c);
    case Q::BestLap: return lap_time("f_best_lap", present(v, channel_index("timing.bestLap")), c);
    case Q::RaceFastestLap: return race_fastest(standings, context, c);
    case Q::Delta: return delta(v, c);
    case Q::Pace: return pace(context, c);
    case Q::WhereLosing: return where_losing(context, c);
    case Q::Fuel: return fuel(v, c);
    case Q::FuelLaps: {
      const auto laps = present(v, channel_index("fuel.lapsRemaining"));
      return laps ? one_clip(*fuel_laps_clip(*laps)) : one_clip(kNoData);
    }
    case Q::FuelToEnd: return fuel_to_end(v, c);
    case Q::FuelPerLap: return fuel_per_lap(v);
    case Q::FuelToAdd: return fuel_to_add(v, c);
    case Q::Position: {
      const auto clip = position_clip(v);
      return clip ? one_clip(*clip) : one_clip(kNoData);
    }
    case Q::Remaining: {
      const auto clip = remaining_clip(v);
      return clip ? one_clip(*clip) : one_clip(kNoData);
    }
    case Q::GapAhead:
      // The leader has no car ahead, so the place is tested before the gap channel is read; the
      // same holds for `GapLeader`.
      if (leading(v)) return one_clip("f_leading");
      return gap(v, channel_index("race.gapAhead"), "f_gap_ahead", "c_attack", c);
    case Q::GapBehind: return gap_behind(v, c);
    case Q::GapLeader:
      if (leading(v)) return one_clip("f_leading");
      return gap(v, channel_index("race.gapLeader"), "f_gap_leader", "", c);
    case Q::Names: return names(v, standings);
    case Q::Status: return status(v, c);
    case Q::TyreTemps: return tyre_temps(v, c);
    case Q::TyreWear: return tyre_wear(v, c);
    case Q::TyrePressures: return tyre_pressures(v, c);
    case Q::EngineTemps:
      return temperatures(v,
                          {{channel_index("engine.waterTemp"), "f_water"},
                           {channel_index("engine.oilTemp"), "f_oil"}},
                          c);
    case Q::Brakes: return brakes(v, c);
    case Q::Damage: return damage(v, c);
    case Q::WhenToPit: return when_to_pit(v, c);
    case Q::BoxReminder:
      // Checked here because the number goes straight into a "vl" name: lap 12 gives "vl12", while
      // 0 or 71 gets the question back.
      if (number < 1 || number > 70) return one_clip("f_remind_what");
      return {{"f_remind_ok", "vl" + std::to_string(number)}, std::nullopt};
    case Q::Weather:
      return temperatures(v,
                          {{channel_index("session.trackTemperature"), "f_track"},
                           {channel_index("session.airTemperature"), "f_air"}},
                          c);
    case Q::Quiet: return one_clip("f_quiet");
    case Q::Talk: return one_clip("f_talk");
    case Q::Less: return one_clip("f_less");
    case Q::More: return one_clip("f_more");
    case Q::Repeat: return one_clip("f_nothing_repeat");
    case Q::TyreAge:
      // Longer stints are all spoken as 60: 75 laps give "ta60".
      return one_clip("ta" + std::to_string(std::min<std::uint32_t>(context.laps_since_stop, 60)));
  }
  // Reached only by a `kind` that matches none of the cases.
  return one_clip(kNoData);
}

}  // namespace varnell_core::max

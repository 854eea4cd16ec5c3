#pragma once

// `build_max_answer`: one question kind turned into Max's clips, read from the live frame,
// the race standings and a small context drawn from his lap history. It reads only and never
// fails: a missing or unusable value ends in a fixed phrase ("f_no_data", "f_no_lap",
// "f_race_only", "f_remind_what").

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "max/max_answer.h"
#include "max/max_state.h"
#include "model/car_standing.h"

namespace varnell_core::max {

// The kinds of question, in the order the hearing declares them; they never leave the engine.
enum class MaxQuestion : std::uint8_t {
  LastLap,
  BestLap,
  Delta,
  RaceFastestLap,
  Pace,
  WhereLosing,
  Fuel,
  FuelLaps,
  FuelToEnd,
  FuelPerLap,
  FuelToAdd,
  Position,
  Remaining,
  GapAhead,
  GapBehind,
  GapLeader,
  Names,
  Status,
  TyreTemps,
  TyreWear,
  TyrePressures,
  EngineTemps,
  Brakes,
  Damage,
  WhenToPit,
  BoxReminder,
  Weather,
  Quiet,
  Talk,
  Less,
  More,
  Repeat,
  TyreAge,
};
inline constexpr std::size_t kMaxQuestionCount = 33;

enum class PaceTrend : std::uint8_t { Flat, Faster, Slower };

// What the lap history and the standings say before an answer is built.
struct MaxAnswerContext {
  std::optional<std::pair<std::uint32_t, double>> sector_loss;  // sector from 1, loss in ms
  std::optional<double> recent_average_ms;  // mean of the last (up to 3) valid laps
  PaceTrend trend = PaceTrend::Flat;        // against the laps before those
  std::optional<double> race_best_ms;       // the race's fastest lap
  std::uint32_t laps_since_stop = 0;
};

// The context of the next answer: one pass over the history (at most 50 laps) and one over
// the standings.
MaxAnswerContext max_answer_context(const MaxState& max, std::span<const double> values,
                                    std::span<const model::CarStanding> standings);

// The answer to `kind`; `number` is the lap a `BoxReminder` asked for.
MaxAnswer build_max_answer(MaxQuestion kind, std::uint32_t number, std::span<const double> values,
                           std::span<const model::CarStanding> standings,
                           const MaxAnswerContext& context, bool comments);

}  // namespace varnell_core::max

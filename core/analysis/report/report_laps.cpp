/*
 * Narrows a session's laps step by step and takes the headline figures over what is left. Valid
 * laps are cut down to comparable ones, and those to the laps whose splits can be timed. Each step
 * returns a new list of pointers to the same analyses in the order given, so a lap can still be
 * traced back to its place in the input.
 */
#include "analysis/report/report_laps.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "analysis/report/report_math.h"
#include "util/median.h"

namespace varnell_core::analysis::report {

namespace {

// Around a median of 5000 m this keeps lengths from 4850 m to 5150 m.
constexpr double kLengthShare = 0.03;
// With a fastest lap of 90000 ms, laps up to 96300 ms stay.
constexpr double kSlowShare = 1.07;
// One split per hundredth of the lap plus both ends; time_at_fraction relies on this count.
constexpr std::size_t kSplitCount = 101;

// Trace channel id -> the data kind named when no lap has it.
constexpr std::pair<std::string_view, std::string_view> kDataKinds[] = {
    {"inputs.brake", "brake"},
    {"inputs.throttle", "throttle"},
    {"inputs.steering", "steering"},
    {"alerts.lockup", "lockup"},
    {"tyres.fl.temperature", "tyreTemperature"},
    {"tyres.fl.pressure", "tyrePressure"},
    {"tyres.fl.wear", "tyreWear"},
    {"brakes.fl.temperature", "brakeTemperature"},
};

const LapAnalysis* fastest_of(const LapRefs& laps) {
  const LapAnalysis* best = nullptr;
  for (const LapAnalysis* lap : laps)
    if (best == nullptr || util::total_less(lap->timeMs, best->timeMs)) best = lap;
  return best;
}

}  // namespace

bool is_valid_lap(const LapAnalysis& lap) { return lap.valid && lap.timeMs > 0; }

// Length is tested before pace so that a lap cut short cannot set the pace: one of 50 s would put
// the limit at 53.5 s and drop every normal 90 s lap.
LapRefs comparable_laps(const LapRefs& valid) {
  std::vector<double> lengths;
  for (const LapAnalysis* lap : valid)
    if (lap->lengthM > 0) lengths.push_back(lap->lengthM);
  // The median can still be none with three lengths, when none of them is finite; the length test
  // is then skipped.
  const std::optional<double> median = lengths.size() >= 3 ? median_of(lengths) : std::nullopt;
  const bool checked = median.has_value();
  const double reference = median.value_or(0);
  LapRefs kept;
  // A length of 0 or less counts as unknown and passes the length test.
  for (const LapAnalysis* lap : valid) {
    if (lap->inPit) continue;
    // A length that is not a number fails both tests.
    if (checked && !(lap->lengthM <= 0) &&
        !(std::abs(lap->lengthM - reference) <= kLengthShare * reference))
      continue;
    kept.push_back(lap);
  }
  std::optional<double> fastest;
  for (const LapAnalysis* lap : kept)
    if (!std::isnan(lap->timeMs) && (!fastest || lap->timeMs < *fastest)) fastest = lap->timeMs;
  LapRefs out;
  if (!fastest) return out;
  for (const LapAnalysis* lap : kept)
    if (lap->timeMs <= kSlowShare * *fastest) out.push_back(lap);
  return out;
}

LapRefs timed_laps(const LapRefs& comparable) {
  LapRefs out;
  for (const LapAnalysis* lap : comparable)
    if (lap->splits.size() == kSplitCount && lap->lengthM > 0) out.push_back(lap);
  return out;
}

void headline_figures(const LapRefs& comparable, const LapRefs& valid, SessionReport& report) {
  std::vector<double> times;
  for (const LapAnalysis* lap : comparable) times.push_back(lap->timeMs);
  report.averageMs = mean_of(times);
  // A single lap would give a deviation of 0 and look perfectly consistent, so the figure stays
  // empty.
  if (times.size() >= 2) report.consistencyMs = population_sd(times);
  const LapAnalysis* best = fastest_of(comparable.empty() ? valid : comparable);
  if (best != nullptr) report.bestLap = ReportLap{best->lapId, best->lap, best->timeMs, true, {}};
}

// All input laps count here, valid or not, and one lap with the channel is enough.
std::vector<std::string> missing_data_kinds(std::span<const LapAnalysis> laps) {
  std::vector<std::string> out;
  if (laps.empty()) return out;
  // Not a structured binding: clang 14 (the fuzz build) cannot capture one in a lambda.
  for (const auto& kind : kDataKinds) {
    const std::string_view channel = kind.first;
    const bool carried = std::any_of(laps.begin(), laps.end(), [&](const LapAnalysis& lap) {
      return std::find(lap.channels.begin(), lap.channels.end(), channel) != lap.channels.end();
    });
    if (!carried) out.emplace_back(kind.second);
  }
  return out;
}

}  // namespace varnell_core::analysis::report

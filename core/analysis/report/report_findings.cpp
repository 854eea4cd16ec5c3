/*
 * Compares lap and zone figures with fixed floors and turns what reaches them into findings and
 * notes. zone_findings sets a zone's best figures against its typical ones, while session_findings
 * and session_notes work on report totals and on medians over the laps. Each returns a new vector
 * and none calls another. rank_findings orders and cuts whatever list it is given, so it belongs
 * after the lists to be ranked have been joined.
 */
#include "analysis/report/report_findings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "analysis/report/report_laps.h"
#include "analysis/report/report_math.h"
#include "util/median.h"

namespace varnell_core::analysis::report {

namespace {

// These floors are inclusive: a difference equal to the constant already counts. The suffix gives
// the unit.
constexpr double kZoneLossFloorMs = 80;
constexpr double kBrakePointStepM = 8;
constexpr double kMinSpeedStepKmh = 3;
constexpr double kPeakBrakeStepPct = 10;
constexpr double kBrakeBuildStepS = 0.15;
constexpr double kThrottleStepM = 10;
constexpr double kCoastStepS = 0.2;
constexpr double kSpreadFloorM = 10;
constexpr double kTheoreticalGapMs = 150;
constexpr double kConsistencyFloorMs = 500;
constexpr double kCoastingFloorPct = 8;
constexpr double kLimiterFloorPct = 3;
constexpr double kWheelspinFloor = 2;
constexpr double kTyreSplitC = 8;

// One figure of the valid laps that have it, as a median.
template <class Get>
std::optional<double> valid_lap_median(std::span<const LapAnalysis> laps, Get&& get) {
  std::vector<double> values;
  for (const LapAnalysis& lap : laps)
    if (is_valid_lap(lap))
      if (const std::optional<double> value = get(lap)) values.push_back(*value);
  return median_of(values);
}

using TyreFigures = std::array<std::optional<double>, 4>;  // fl, fr, rl, rr

bool all_known(const TyreFigures& tyres) {
  return std::all_of(tyres.begin(), tyres.end(), [](const auto& t) { return t.has_value(); });
}

// Each tyre's median is taken on its own, so the four figures can come from different laps.
TyreFigures tyre_temperatures(std::span<const LapAnalysis> laps) {
  TyreFigures out;
  for (std::size_t tyre = 0; tyre < 4; ++tyre)
    out[tyre] = valid_lap_median(laps, [&](const LapAnalysis& lap) -> std::optional<double> {
      if (!lap.wheels) return std::nullopt;
      return (*lap.wheels)[tyre].tempAvg;
    });
  return out;
}

// Wear gained over each lap (a negative difference, a tyre change, left out), of every lap.
TyreFigures tyre_wear(std::span<const LapAnalysis> laps) {
  TyreFigures out;
  for (std::size_t tyre = 0; tyre < 4; ++tyre) {
    std::vector<double> gained;
    for (const LapAnalysis& lap : laps) {
      if (!lap.wheels) continue;
      const Wheel& wheel = (*lap.wheels)[tyre];
      if (!wheel.wearStart || !wheel.wearEnd) continue;
      // Wear from 12 to 14 adds 2; from 30 to 1 gives -29 and is left out.
      const double difference = *wheel.wearEnd - *wheel.wearStart;
      if (difference >= 0) gained.push_back(difference);
    }
    out[tyre] = median_of(gained);
  }
  return out;
}

}  // namespace

std::vector<Finding> zone_findings(const ReportZone& zone) {
  std::vector<Finding> out;
  const ZoneFigures& best = zone.best;
  const ZoneFigures& typical = zone.typical;
  // A smaller loss suppresses the comparisons of best with typical, but not the spread and lockup
  // checks after this block. Only the presence of bestStartFraction matters here, not its value.
  if (zone.typicalLossMs >= kZoneLossFloorMs && zone.bestStartFraction) {
    const std::uint32_t number = zone.zone;
    const double gain = zone.typicalLossMs;
    // Positive when the best figures have braking start further along the lap: 412 m against 400 m
    // gives 12, enough for brakeLater.
    const double d = best.startM - typical.startM;
    const double kmh = best.minKmh - typical.minKmh;
    // Set by every finding that goes through `add`, the throttle one included, and read only to
    // decide whether sectionLoss is needed.
    bool braking_step = false;
    const auto add = [&](Finding finding) {
      out.push_back(std::move(finding));
      braking_step = true;
    };
    if (d >= kBrakePointStepM)
      add(new_finding("brakeLater", number, gain,
                      {{"m", d}, {"bestM", best.startM}, {"typicalM", typical.startM}}));
    // brakeEarlier requires that the best braked at least 8 m sooner and still kept a higher
    // minimum speed, by less than 3 km/h. Best 390 m and 92 km/h against typical 400 m and 90 km/h
    // gives d = -10 and kmh = 2, so brakeEarlier with m = 10. From 3 km/h upwards carryMoreSpeed
    // is reported instead.
    if (kmh >= kMinSpeedStepKmh)
      add(new_finding("carryMoreSpeed", number, gain,
                      {{"kmh", kmh}, {"bestKmh", best.minKmh}, {"typicalKmh", typical.minKmh}}));
    else if (kmh < kMinSpeedStepKmh && d <= -kBrakePointStepM && best.minKmh > typical.minKmh)
      add(new_finding("brakeEarlier", number, gain,
                      {{"m", -d}, {"bestM", best.startM}, {"typicalM", typical.startM}}));
    // Brake build-up is looked at only when the peak is not 10 points higher, so a zone gets at
    // most one of these two findings.
    if (best.peakBrake - typical.peakBrake >= kPeakBrakeStepPct)
      add(new_finding("harderInitialBrake", number, gain,
                      {{"bestPct", best.peakBrake}, {"typicalPct", typical.peakBrake}}));
    else if (typical.timeToPeakS - best.timeToPeakS >= kBrakeBuildStepS)
      add(new_finding("fasterBrakeBuild", number, gain,
                      {{"bestS", best.timeToPeakS}, {"typicalS", typical.timeToPeakS}}));
    // Both sides need a full-throttle point for the distances to be compared; the difference is
    // positive when the typical one comes later.
    if (best.fullThrottleM && typical.fullThrottleM &&
        *typical.fullThrottleM - *best.fullThrottleM >= kThrottleStepM)
      add(new_finding("earlierThrottle", number, gain,
                      {{"m", *typical.fullThrottleM - *best.fullThrottleM}}));
    const double coast = typical.coastS - best.coastS;
    // lessCoasting is pushed directly and can join the findings above. sectionLoss is the fallback
    // when nothing else explains the loss, and points to the best lap instead.
    if (coast >= kCoastStepS)
      out.push_back(
          new_finding("lessCoasting", number, gain, {{"s", coast}, {"bestS", best.coastS}}));
    else if (!braking_step)
      out.push_back(new_finding("sectionLoss", number, gain, {{"bestLap", zone.bestLap}}));
  }
  // This finding and the next carry no gain, so rank_findings treats them as worth 0 ms.
  if (zone.brakePointSpreadM >= kSpreadFloorM)
    out.push_back(
        new_finding("inconsistentBrakePoint", zone.zone, {}, {{"m", zone.brakePointSpreadM}}));
  // Tests for at least 30 % of the laps in whole numbers, avoiding a rounded fraction: 3 of 10
  // gives 30 >= 30 and counts, 2 of 7 gives 20 < 21 and does not. The test for more than 0 keeps
  // out 0 of 0 laps, which would otherwise pass.
  if (zone.lockupLaps && *zone.lockupLaps > 0 &&
      std::uint64_t{*zone.lockupLaps} * 10 >= std::uint64_t{zone.laps} * 3)
    out.push_back(
        new_finding("lockups", zone.zone, {}, {{"laps", *zone.lockupLaps}, {"of", zone.laps}}));
  return out;
}

std::vector<Finding> session_findings(const SessionReport& report,
                                      std::span<const LapAnalysis> laps) {
  std::vector<Finding> out;
  if (report.bestLap && report.theoreticalBestMs) {
    const double gap = report.bestLap->timeMs - *report.theoreticalBestMs;
    if (gap >= kTheoreticalGapMs)
      out.push_back(new_finding(
          "theoreticalBest", {}, gap,
          {{"theoreticalMs", *report.theoreticalBestMs}, {"bestMs", report.bestLap->timeMs}}));
  }
  // With fewer than 3 valid laps the figure is not reported, however large. It is given in
  // seconds: 650 ms becomes 0.65.
  if (report.consistencyMs && *report.consistencyMs >= kConsistencyFloorMs && report.validLaps >= 3)
    out.push_back(new_finding("consistency", {}, {}, {{"s", *report.consistencyMs / 1000}}));
  // Counts every lap passed in, invalid ones included, unlike the medians below. Laps with 2, 0
  // and 1 episodes give count 3 and laps 2.
  std::uint64_t off_tracks = 0, off_track_laps = 0;
  for (const LapAnalysis& lap : laps) {
    if (!lap.aids.offTracks) continue;
    off_tracks += *lap.aids.offTracks;
    if (*lap.aids.offTracks > 0) ++off_track_laps;
  }
  if (off_tracks > 0)
    out.push_back(new_finding("trackLimits", {}, {},
                              {{"count", static_cast<double>(off_tracks)},
                               {"laps", static_cast<double>(off_track_laps)}}));
  const auto coasting =
      valid_lap_median(laps, [](const LapAnalysis& lap) { return lap.coastingPct; });
  if (coasting && *coasting >= kCoastingFloorPct)
    out.push_back(new_finding("coasting", {}, {}, {{"pct", *coasting}}));
  const auto limiter =
      valid_lap_median(laps, [](const LapAnalysis& lap) { return lap.engine.limiterPct; });
  if (limiter && *limiter >= kLimiterFloorPct)
    out.push_back(new_finding("limiter", {}, {}, {{"pct", *limiter}}));
  // The return type is spelled out because nullopt and an integer count have no common type to
  // deduce.
  const auto wheelspin =
      valid_lap_median(laps, [](const LapAnalysis& lap) -> std::optional<double> {
        if (!lap.aids.wheelspins) return std::nullopt;
        return *lap.aids.wheelspins;
      });
  if (wheelspin && *wheelspin >= kWheelspinFloor)
    out.push_back(new_finding("wheelspin", {}, {}, {{"perLap", *wheelspin}}));
  return out;
}

std::vector<Finding> session_notes(std::span<const LapAnalysis> laps) {
  std::vector<Finding> out;
  const TyreFigures temps = tyre_temperatures(laps);
  // One unknown tyre drops all three temperature notes, since each average needs its two tyres.
  if (all_known(temps)) {
    const double fl = *temps[0], fr = *temps[1], rl = *temps[2], rr = *temps[3];
    const double front = (fl + fr) / 2, rear = (rl + rr) / 2;
    // The floor applies to the size of the difference, while "diff" keeps its sign: front 92 and
    // rear 83 give 9, positive when the front is hotter.
    if (std::abs(front - rear) >= kTyreSplitC)
      out.push_back(new_finding("tyreFrontRear", {}, {},
                                {{"front", front}, {"rear", rear}, {"diff", front - rear}}));
    const double left = (fl + rl) / 2, right = (fr + rr) / 2;
    if (std::abs(left - right) >= kTyreSplitC)
      out.push_back(new_finding("tyreLeftRight", {}, {},
                                {{"left", left}, {"right", right}, {"diff", left - right}}));
    out.push_back(
        new_finding("tyreTemps", {}, {}, {{"fl", fl}, {"fr", fr}, {"rl", rl}, {"rr", rr}}));
  }
  // Independent of the temperatures, so wear can be noted when they are unknown.
  const TyreFigures wear = tyre_wear(laps);
  if (all_known(wear))
    out.push_back(
        new_finding("tyreWear", {}, {},
                    {{"fl", *wear[0]}, {"fr", *wear[1]}, {"rl", *wear[2]}, {"rr", *wear[3]}}));
  const auto fuel = valid_lap_median(laps, [](const LapAnalysis& lap) { return lap.fuelUsed; });
  if (fuel) out.push_back(new_finding("fuelPerLap", {}, {}, {{"perLap", *fuel}}));
  return out;
}

void rank_findings(std::vector<Finding>& findings) {
  // The arguments are swapped to sort by falling gain, with a missing gain as 0: 120, none, 300
  // becomes 300, 120, none. The sort is stable, so findings of equal gain keep the order in which
  // they were added.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return util::total_less(b.gainMs.value_or(0), a.gainMs.value_or(0));
  });
  // Cutting after the sort is what makes the dropped findings the ones with the smallest gains.
  if (findings.size() > kMaxFindings) findings.resize(kMaxFindings);
}

}  // namespace varnell_core::analysis::report

/*
 * Finds where on the track the laps lose time. time_sections scales the braking distances to a
 * common length, groups the zones of different laps by lap fraction, keeps the groups shared by
 * enough laps and cuts the lap into sections just before their brake points. Each section is then
 * timed from the splits and compared with its best time, which yields the losses, the theoretical
 * best and a record per zone. The groups point into the rescaled zones, so those must stay alive
 * and unmoved until the last record is made.
 */
#include "analysis/report/report_zones.h"

#include <algorithm>
#include <cmath>

#include "analysis/report/report_math.h"
#include "util/median.h"

namespace varnell_core::analysis::report {

namespace {

constexpr double kGroupSpan = 0.02;       // of a lap, from a group's first brake point
constexpr double kSectionLead = 0.01;     // a section starts this far before its brake point
constexpr double kBestFloorShare = 0.85;  // of the median section time
constexpr double kKmhPerMs = 3.6;

// One braking zone of a timed lap, distances already on the common length.
struct Entry {
  double startFrac = 0;
  std::size_t lap = 0;  // index among the timed laps
  const BrakeZone* zone = nullptr;
};
using Group = std::vector<Entry>;

// Each timed lap's braking zones with their distances scaled to the median length, so that
// brake points of laps measured a little longer or shorter line up.
std::vector<std::vector<BrakeZone>> rescaled_braking(const LapRefs& timed) {
  std::vector<double> lengths;
  for (const LapAnalysis* lap : timed) lengths.push_back(lap->lengthM);
  const std::optional<double> common = median_of(lengths);
  std::vector<std::vector<BrakeZone>> out;
  out.reserve(timed.size());
  for (const LapAnalysis* lap : timed) {
    // Without a finite median (every length infinite) the distances stay as measured.
    const double factor = common ? *common / lap->lengthM : 1.0;
    // A copy, since the caller's analyses must keep their measured distances. With a median of
    // 5050 m, a 5000 m lap has the factor 1.01 and its brake point at 1000 m moves to 1010 m;
    // startFrac is relative to the lap already and is left alone.
    std::vector<BrakeZone> zones = lap->braking;
    for (BrakeZone& zone : zones) {
      zone.startM *= factor;
      zone.endM *= factor;
      zone.minSpeedM *= factor;
      if (zone.fullThrottleM) *zone.fullThrottleM *= factor;
    }
    out.push_back(std::move(zones));
  }
  return out;
}

// Groups in fraction order: an entry joins the last group when it lies at most kGroupSpan
// past that group's first entry and the group has no zone of its lap yet.
std::vector<Group> group_entries(const std::vector<std::vector<BrakeZone>>& braking) {
  std::vector<Entry> entries;
  for (std::size_t lap = 0; lap < braking.size(); ++lap)
    for (const BrakeZone& zone : braking[lap]) entries.push_back({zone.startFrac, lap, &zone});
  // The total order gives even a NaN fraction a fixed place, and the stable sort keeps equal
  // fractions in lap order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return util::total_less(a.startFrac, b.startFrac);
  });
  std::vector<Group> groups;
  for (const Entry& entry : entries) {
    if (!groups.empty()) {
      Group& last = groups.back();
      // Measured from the first entry, so a chain of close points cannot stretch a group: of
      // 0.300, 0.315 and 0.325 the last opens a new group. A NaN fraction is never near and gets a
      // group of its own.
      const bool near = entry.startFrac - last.front().startFrac <= kGroupSpan;
      // Two brakings of one lap close together are separate zones, so the second opens a new
      // group. Later entries are compared with that new group only.
      const bool lap_free = std::none_of(last.begin(), last.end(),
                                         [&](const Entry& e) { return e.lap == entry.lap; });
      if (near && lap_free) {
        last.push_back(entry);
        continue;
      }
    }
    groups.push_back({entry});
  }
  return groups;
}

template <class Get>
std::vector<double> figures_of(const Group& group, Get&& get) {
  std::vector<double> out;
  out.reserve(group.size());
  for (const Entry& entry : group) out.push_back(get(*entry.zone));
  return out;
}

// NaN keeps an unknown figure from passing as a real 0.
double median_or_nan(std::span<const double> values) {
  return median_of(values).value_or(std::nan(""));
}

// Each figure is a median of its own, so together they need not match any single lap.
ZoneFigures typical_figures(const Group& group) {
  ZoneFigures out;
  out.startM = median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.startM; }));
  out.entryKmh =
      median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.entrySpeed * kKmhPerMs; }));
  out.minKmh =
      median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.minSpeed * kKmhPerMs; }));
  out.peakBrake = median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.peakBrake; }));
  out.timeToPeakS =
      median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.timeToPeakS; }));
  out.coastS = median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.coastS; }));
  std::vector<double> throttle;
  for (const Entry& entry : group)
    if (entry.zone->fullThrottleM) throttle.push_back(*entry.zone->fullThrottleM);
  out.fullThrottleM = median_of(throttle);
  return out;
}

// The values are set by position, so their order must follow the members of ZoneSide.
ZoneFigures figures_of_zone(const BrakeZone& zone) {
  return {zone.startM,
          zone.entrySpeed * kKmhPerMs,
          zone.minSpeed * kKmhPerMs,
          zone.peakBrake,
          zone.timeToPeakS,
          zone.coastS,
          zone.fullThrottleM};
}

ReportZone zone_record(std::uint32_t number, const Group& group, const LapAnalysis& best_lap,
                       std::size_t best_index, const BestSection& best,
                       std::span<const double> losses) {
  ReportZone out;
  out.zone = number;
  out.bestLapId = best_lap.lapId;
  out.bestLap = best_lap.lap;
  out.bestSectionMs = best.timeMs;
  // The losses cover all timed laps, including those without a braking zone here, whereas the laps
  // count below covers the group only.
  out.typicalLossMs = median_of(losses).value_or(0);
  out.laps = static_cast<std::uint32_t>(group.size());
  out.typical = typical_figures(group);
  out.startM = out.typical.startM;
  const std::vector<double> starts = figures_of(group, [](const BrakeZone& z) { return z.startM; });
  out.brakePointSpreadM = starts.size() >= 2 ? population_sd(starts).value_or(0) : 0;
  // Entries without a lock-up reading are skipped; the count is stored only if at least one entry
  // had a reading, so 0 means none were seen.
  std::uint32_t lockups = 0;
  bool reported = false;
  for (const Entry& entry : group) {
    if (!entry.zone->lockup) continue;
    reported = true;
    if (*entry.zone->lockup) ++lockups;
  }
  if (reported) out.lockupLaps = lockups;
  // best_index and Entry::lap both count among the timed laps. The best lap may have no braking
  // zone in this group, and then its figures keep their defaults.
  const auto own =
      std::find_if(group.begin(), group.end(), [&](const Entry& e) { return e.lap == best_index; });
  if (own != group.end()) {
    out.best = figures_of_zone(*own->zone);
    out.bestStartFraction = own->startFrac;
  }
  return out;
}

}  // namespace

// Fraction 0.256 gives p = 25.6, so the result lies 60 % of the way from split 25 to split 26. Too
// few splits give NaN as well.
double time_at_fraction(std::span<const double> splits, double fraction) {
  if (!std::isfinite(fraction) || splits.size() < 101) return std::nan("");
  const double p = 100 * std::clamp(fraction, 0.0, 1.0);
  // Capping at 99 keeps k + 1 inside the splits: at fraction 1 the weight becomes 1 and the result
  // is split 100.
  const auto k = std::min(static_cast<std::size_t>(std::floor(p)), std::size_t{99});
  return splits[k] + (splits[k + 1] - splits[k]) * (p - static_cast<double>(k));
}

// The floor keeps an implausibly short time from becoming the best. For 10000, 9800 and 5000 ms
// the median is 9800 and the floor 8330, so 9800 wins. NaN times fail the floor test.
std::optional<BestSection> best_section(std::span<const double> times) {
  const std::optional<double> median = median_of(times);
  if (!median) return std::nullopt;
  const double floor = kBestFloorShare * *median;
  std::optional<BestSection> best;
  for (std::size_t i = 0; i < times.size(); ++i)
    if (times[i] >= floor && (!best || times[i] < best->timeMs)) best = BestSection{i, times[i]};
  return best;
}

SectionTiming time_sections(const LapRefs& timed) {
  const std::size_t n = timed.size();
  const auto braking = rescaled_braking(timed);
  std::vector<Group> zones;
  // Half of the laps, rounded up, must brake here: 1 of 2, 2 of 3, 3 of 5.
  for (Group& group : group_entries(braking))
    if (group.size() >= (n + 1) / 2) zones.push_back(std::move(group));

  // Section boundaries: 0, then each zone's start one hundredth before its brake point, 1.
  std::vector<double> bounds{0.0};
  // Median brake points at 0.20 and 0.55 give the bounds 0, 0.19, 0.54 and 1: three sections for
  // two zones.
  for (const Group& group : zones) {
    const double fraction =
        median_or_nan(figures_of(group, [](const BrakeZone& z) { return z.startFrac; }));
    // std::max returns its first argument when the comparison fails, so swapping the two would
    // turn NaN into 0. A NaN bound leaves the sections on both sides of it without a best.
    bounds.push_back(std::max(fraction - kSectionLead, 0.0));  // NaN stays NaN
  }
  bounds.push_back(1.0);

  SectionTiming out;
  out.lossMs.assign(n, 0);
  double theoretical = 0;
  bool every_section = true;
  std::vector<double> times(n), losses(n);
  for (std::size_t section = 0; section + 1 < bounds.size(); ++section) {
    for (std::size_t lap = 0; lap < n; ++lap)
      times[lap] = time_at_fraction(timed[lap]->splits, bounds[section + 1]) -
                   time_at_fraction(timed[lap]->splits, bounds[section]);
    const std::optional<BestSection> best = best_section(times);
    // A skipped section adds no loss and no zone record, and it rules out the theoretical best,
    // whose sum would lack that part of the lap.
    if (!best) {
      every_section = false;
      continue;
    }
    theoretical += best->timeMs;
    for (std::size_t lap = 0; lap < n; ++lap) {
      // A time under the floor of best_section can be shorter than the best; it counts as no loss
      // rather than a negative one.
      losses[lap] = std::max(times[lap] - best->timeMs, 0.0);  // an unknown loss stays NaN
      out.lossMs[lap] += losses[lap];
    }
    // Its time and losses have already been added above, so they still count in the totals.
    if (section == 0) continue;  // the opening section has no zone
    const std::size_t zone = section - 1;
    out.zones.push_back(zone_record(static_cast<std::uint32_t>(zone + 1), zones[zone],
                                    *timed[best->lap], best->lap, *best, losses));
  }
  // Without zones the only section is the whole lap, and its best would be just a lap time.
  if (every_section && !out.zones.empty()) out.theoreticalBestMs = theoretical;
  return out;
}

}  // namespace varnell_core::analysis::report

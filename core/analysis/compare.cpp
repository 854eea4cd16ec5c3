/*
 * Compares two laps of different length and sampling by reading both at equal fractions of their
 * length. Each trace is first prepared as a ComparedLap, which fixes its length and time scale;
 * channel values, time deltas and section times then all go through locate_lap_fraction. Braking
 * zones are paired by start fraction, and the lap A zones of those pairs set the section limits
 * used for both laps.
 */
#include "analysis/compare.h"

#include <algorithm>
#include <cmath>

namespace varnell_core::analysis {

namespace {

constexpr double kZoneMatchFrac = 0.03;    // the widest start difference of a zone pair
constexpr double kSectionLeadFrac = 0.01;  // a section begins this far before its zone

// The shorter of the distance channel and the time axis: the points both hold.
std::size_t point_count(const ComparedLap& lap) {
  return std::min(lap.distance.size(), lap.trace->time.size());
}

std::optional<ComparedLap> prepare_side(const LapTrace& trace, const LapAnalysis& analysis) {
  auto distance = trace_channel(trace, kLapDistance);
  if (!distance) return std::nullopt;
  // The negated test sends a NaN length to the fallback as well as zero or a negative one.
  double length = analysis.lengthM;
  if (!(length > 0)) {
    auto last = std::find_if(distance->rbegin(), distance->rend(),
                             [](float d) { return std::isfinite(d); });
    if (last == distance->rend()) return std::nullopt;
    length = *last;
  }
  ComparedLap lap{&trace, *distance, length, 1.0};
  // Two points are the least that form a segment; locate_lap_fraction relies on this for its clamp
  // and for reading the point after its result.
  if (point_count(lap) < 2 || !(length > 0)) return std::nullopt;
  const double last_time = trace.time.back();
  // With a last point at 89,950 ms and a lap time of 90,000 ms, times are stretched by 90,000 /
  // 89,950. If either is not positive the scale stays 1.
  if (last_time > 0 && analysis.timeMs > 0) lap.time_scale = analysis.timeMs / last_time;
  return lap;
}

// Elapsed time of the lap at the fraction, ms, on the analysis's time scale.
double time_at_fraction(const ComparedLap& lap, double fraction) {
  const auto [i, w] = locate_lap_fraction(lap, fraction);
  const double t0 = lap.trace->time[i];
  const double t1 = lap.trace->time[i + 1];
  return (t0 + w * (t1 - t0)) * lap.time_scale;
}

std::array<std::optional<float>, 2> channel_pair(const ComparedLap& a, const ComparedLap& b,
                                                 std::string_view id, double fraction) {
  return {channel_at_fraction(a, id, fraction), channel_at_fraction(b, id, fraction)};
}

// `scale` converts metres along the zone's own lap to metres along lap A; 3.6 turns m/s into km/h.
ZoneSide zone_side(const BrakeZone& zone, double scale) {
  ZoneSide side;
  side.startM = zone.startM * scale;
  side.entryKmh = zone.entrySpeed * 3.6;
  side.minKmh = zone.minSpeed * 3.6;
  side.peakBrake = zone.peakBrake;
  side.timeToPeakS = zone.timeToPeakS;
  side.coastS = zone.coastS;
  if (zone.fullThrottleM) side.fullThrottleM = *zone.fullThrottleM * scale;
  return side;
}

// Pairs in lap A order: each A zone takes the closest B zone within kZoneMatchFrac at or
// after the cursor (the earliest on ties); a B zone is used once and pairs keep their order.
std::vector<std::pair<const BrakeZone*, const BrakeZone*>> pair_zones(
    const std::vector<BrakeZone>& a, const std::vector<BrakeZone>& b) {
  std::vector<std::pair<const BrakeZone*, const BrakeZone*>> pairs;
  std::size_t cursor = 0;
  for (const BrakeZone& zone : a) {
    std::optional<std::size_t> best;
    double best_diff = 0;
    for (std::size_t j = cursor; j < b.size(); ++j) {
      const double diff = std::abs(b[j].startFrac - zone.startFrac);
      if (!(diff <= kZoneMatchFrac)) continue;  // a NaN never matches
      if (!best || diff < best_diff) {
        best = j;
        best_diff = diff;
      }
    }
    if (!best) continue;
    // The pointers refer to the callers' vectors, which must stay alive and unchanged while the
    // pairs are used.
    pairs.emplace_back(&zone, &b[*best]);
    // Moving past the match also gives up any earlier B zones left unpaired, so pairs cannot
    // cross. With A zones at 0.10 and 0.12 and one B zone at 0.11, the first takes it and the
    // second stays unpaired.
    cursor = *best + 1;
  }
  return pairs;
}

}  // namespace

std::pair<std::size_t, float> locate_lap_fraction(const ComparedLap& lap, double fraction) {
  const double x = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  const float target = static_cast<float>(x * lap.length_m);
  const std::size_t n = point_count(lap);
  const auto values = lap.distance.first(n);
  // The binary search needs distances that do not decrease along the lap.
  const auto below =
      std::partition_point(values.begin(), values.end(), [target](float d) { return d < target; });
  // Clamped so that a point exists on both sides. For distances 0, 100, 200 and target 150 the
  // search gives 2, so the result is segment 1 with weight 0.5; target 0 gives segment 0 with
  // weight 0.
  const std::size_t end =
      std::clamp<std::size_t>(static_cast<std::size_t>(below - values.begin()), 1, n - 1);
  const float d0 = values[end - 1];
  const float d1 = values[end];
  float w = 0;
  // Equal, falling or NaN distances keep weight 0, which also avoids a division by zero.
  if (d1 > d0) {
    w = (target - d0) / (d1 - d0);
    w = std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f);
  }
  return {end - 1, w};
}

std::optional<float> channel_at_fraction(const ComparedLap& lap, std::string_view id,
                                         double fraction) {
  auto values = trace_channel(*lap.trace, id);
  if (!values) return std::nullopt;
  const auto [i, w] = locate_lap_fraction(lap, fraction);
  const float nan = std::nanf("");
  // A channel may be shorter than the distance channel; points past its end are treated as
  // non-finite.
  const float p = i < values->size() ? (*values)[i] : nan;
  const float q = i + 1 < values->size() ? (*values)[i + 1] : nan;
  if (!std::isfinite(p)) return std::isfinite(q) ? std::optional<float>(q) : std::nullopt;
  if (!std::isfinite(q)) return p;
  return p + w * (q - p);
}

ComparisonPoint comparison_point(const ComparedLap& a, const ComparedLap& b, std::size_t k) {
  // Dividing by 500 puts the first point at 0 and the last at exactly 1.
  const double f = static_cast<double>(k) / static_cast<double>(kComparisonPoints - 1);
  ComparisonPoint point;
  point.m = static_cast<float>(f * a.length_m);
  point.speed = channel_pair(a, b, "vehicle.speed", f);
  point.throttle = channel_pair(a, b, "inputs.throttle", f);
  point.brake = channel_pair(a, b, "inputs.brake", f);
  point.gear = channel_pair(a, b, "transmission.gear", f);
  point.deltaMs = static_cast<float>(time_at_fraction(a, f) - time_at_fraction(b, f));
  return point;
}

std::optional<LapComparison> compare_lap_traces(const LapTrace& trace_a,
                                                const LapAnalysis& analysis_a,
                                                const LapTrace& trace_b,
                                                const LapAnalysis& analysis_b) {
  const auto a = prepare_side(trace_a, analysis_a);
  if (!a) return std::nullopt;
  const auto b = prepare_side(trace_b, analysis_b);
  if (!b) return std::nullopt;

  LapComparison out;
  out.points.reserve(kComparisonPoints);
  for (std::size_t k = 0; k < kComparisonPoints; ++k)
    out.points.push_back(comparison_point(*a, *b, k));

  const auto pairs = pair_zones(analysis_a.braking, analysis_b.braking);
  // With A 5,000 m and B 5,050 m long, a B zone starting at 1,010 m is reported at 1,000 m.
  const double scale_b = a->length_m / b->length_m;
  out.zones.reserve(pairs.size());
  for (std::size_t l = 0; l < pairs.size(); ++l) {
    const auto [zone_a, zone_b] = pairs[l];
    // Pairs starting at 0.20 and 0.35 on lap A give a first section from 0.19 to 0.34; the last
    // section runs to the end of the lap. Time before the first section belongs to none.
    const double lead = zone_a->startFrac - kSectionLeadFrac;
    const double from = std::isnan(lead) ? 0.0 : std::max(lead, 0.0);
    double to = 1.0;
    if (l + 1 < pairs.size()) {
      const double next = pairs[l + 1].first->startFrac - kSectionLeadFrac;
      // A next start that is NaN or lies before `from` gives an empty section instead of a
      // negative time.
      to = std::isnan(next) ? from : std::max(from, next);
    }
    ZoneComparison zone;
    zone.zone = static_cast<std::int32_t>(l + 1);
    zone.startM = zone_a->startM;
    zone.a = zone_side(*zone_a, 1.0);
    zone.b = zone_side(*zone_b, scale_b);
    // Both laps are timed between the same fractions, so the difference is time lost or gained
    // over the same share of the lap.
    zone.sectionMs = {time_at_fraction(*a, to) - time_at_fraction(*a, from),
                      time_at_fraction(*b, to) - time_at_fraction(*b, from)};
    zone.deltaMs = zone.sectionMs[0] - zone.sectionMs[1];
    out.zones.push_back(zone);
  }

  out.timeMs = {analysis_a.timeMs, analysis_b.timeMs};
  out.lengthM = {a->length_m, b->length_m};
  out.lengthDiffPct = (b->length_m - a->length_m) / a->length_m * 100;
  return out;
}

}  // namespace varnell_core::analysis

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"

// The comparison of two laps, A and B, each with its trace and analysis: both sampled at
// 501 equal fractions of their own length, and their braking zones paired with the time
// each lap spends in the section after each pair. Lap A is the distance axis: every
// distance of the result is in metres along lap A. Pure; any thread.
namespace varnell_core::analysis {

inline constexpr std::size_t kComparisonPoints = 501;

// One side's working state. Holds views into the trace, which must outlive it.
struct ComparedLap {
  const LapTrace* trace = nullptr;
  std::span<const float> distance;  // "lap.distance"
  double length_m = 0;              // L, above 0
  double time_scale = 1;            // S: the last trace point lies at the analysis lap time
};

// One point; each pair is [A, B], none where a lap lacks the channel or a finite value.
struct ComparisonPoint {
  float m = 0;  // distance along lap A
  std::array<std::optional<float>, 2> speed;
  std::array<std::optional<float>, 2> throttle;
  std::array<std::optional<float>, 2> brake;
  std::array<std::optional<float>, 2> gear;
  float deltaMs = 0;  // time of A minus time of B; positive where A is slower
};

// The figures of one lap's braking zone; speeds in km/h, distances on lap A's axis.
struct ZoneSide {
  double startM = 0;
  double entryKmh = 0;
  double minKmh = 0;
  double peakBrake = 0;
  double timeToPeakS = 0;
  double coastS = 0;
  std::optional<double> fullThrottleM;
};

struct ZoneComparison {
  std::int32_t zone = 0;  // 1-based, counting pairs only
  double startM = 0;      // of the lap A zone
  ZoneSide a;
  ZoneSide b;
  std::array<double, 2> sectionMs{};  // time in the section from this pair to the next
  double deltaMs = 0;                 // A minus B
};

struct LapComparison {
  std::vector<ComparisonPoint> points;  // kComparisonPoints, at fractions k / 500
  std::vector<ZoneComparison> zones;    // in lap A order
  std::array<double, 2> timeMs{};       // the analyses' lap times as stored
  std::array<double, 2> lengthM{};      // the lengths L used
  double lengthDiffPct = 0;             // (L of B - L of A) / L of A * 100
};

// None when either lap cannot be put on a distance axis: no "lap.distance", no positive
// length (the analysis's, else the last finite distance), or fewer than two trace points.
std::optional<LapComparison> compare_lap_traces(const LapTrace& trace_a,
                                                const LapAnalysis& analysis_a,
                                                const LapTrace& trace_b,
                                                const LapAnalysis& analysis_b);

// The distance segment (i, i + 1) holding the fraction (clamped to 0..1) of the lap, and
// the weight 0..1 of its end.
std::pair<std::size_t, float> locate_lap_fraction(const ComparedLap& lap, double fraction);
// The channel interpolated at the fraction; a non-finite end gives the other end's value.
std::optional<float> channel_at_fraction(const ComparedLap& lap, std::string_view id,
                                         double fraction);
// Point k of 0..500.
ComparisonPoint comparison_point(const ComparedLap& a, const ComparedLap& b, std::size_t k);

}  // namespace varnell_core::analysis

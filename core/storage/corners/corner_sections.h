#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/lap_analysis.h"

// The in-memory side of corner progress: which stored analyses are complete, the sections
// of a reference lap and the figures of one lap per section. Pure functions over analyses
// that may come from any stored text: indexes are bounded before every read.
namespace varnell_core::storage::corners {

inline constexpr std::size_t kMaxCorners = 50;

// The analysis is complete for a lap stored with `time_ms`: valid, its time and its last
// split within 1 ms of `time_ms`, a finite length above 0, 101 finite splits never
// decreasing, the first below 0.001 ms in magnitude.
bool analysis_is_complete(const analysis::LapAnalysis& analysis, double time_ms);

// One section of a reference lap: its braking zone's 1-based position in the stored list
// and that zone's start fraction.
struct ReferenceSection {
  std::int64_t zone = 0;
  double startFrac = 0;

  bool operator==(const ReferenceSection&) const = default;
};

// The braking zones of a lap with "inputs.brake" among its channels, with a start in
// [0, 1), by start (stable, total order), each starting more than 1e-8 after the last kept
// one once both are moved 1 % earlier (not below 0). Empty without the brake channel.
std::vector<ReferenceSection> reference_sections(const analysis::LapAnalysis& analysis);

// One corner of the answer. Fractions of the lap.
struct CornerSection {
  std::int64_t zone = 0;
  double fraction = 0;
  double positionM = 0;  // fraction × the reference length, m
  double fromFraction = 0;
  double toFraction = 0;

  bool operator==(const CornerSection&) const = default;
};

// The first 50 sections as corners on a reference lap of `length_m`; the last one of the
// full list ends at 1.0.
std::vector<CornerSection> reference_corners(std::span<const ReferenceSection> sections,
                                             double length_m);

struct CornerMeasurement {
  std::int64_t zone = 0;
  std::optional<double> sectionMs;
  std::optional<double> brakePointM;  // on the reference length, m
  std::optional<double> minSpeedKmh;

  bool operator==(const CornerMeasurement&) const = default;
};

// The lap's length is within 5 % of the reference length.
bool distance_compatible(double length_m, double reference_length_m);

// The figures of a complete lap per corner (`sections`: the reference's full list, of
// which `corners` are the first). A braking zone matches a section when its start lies in
// the half-way window around the section's start and at most 0.02 from it; the nearest
// wins, the earlier on a tie.
std::vector<CornerMeasurement> measure_session_corners(const analysis::LapAnalysis& lap,
                                                       std::span<const CornerSection> corners,
                                                       std::span<const ReferenceSection> sections,
                                                       double reference_length_m);

// Every corner's zone with three nulls.
std::vector<CornerMeasurement> unmeasured_corners(std::span<const CornerSection> corners);

}  // namespace varnell_core::storage::corners

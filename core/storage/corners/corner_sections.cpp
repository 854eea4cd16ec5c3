/*
 * Cuts a reference lap into consecutive sections at its braking zones and measures laps against
 * them. reference_sections filters and orders the zones, reference_corners gives the first ones
 * their bounds, and measure_session_corners reads time, brake point and minimum speed for each
 * corner. Corners and sections are paired by index, so both must come from the same reference lap.
 * No state is kept between calls.
 */
#include "storage/corners/corner_sections.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace varnell_core::storage::corners {

namespace {

constexpr std::size_t kSplits = 101;
constexpr double kTimeAgreementMs = 1;
constexpr double kStartSplitMs = 0.001;
constexpr double kSectionLead = 0.01;
constexpr double kSectionSpacing = 1e-8;
constexpr double kLengthAgreement = 0.05;
// A fraction of the lap: 0.02 is 80 m on a 4000 m lap.
constexpr double kMatchDistance = 0.02;
constexpr double kKmhPerMps = 3.6;

bool has_channel(const analysis::LapAnalysis& analysis, std::string_view id) {
  return std::find(analysis.channels.begin(), analysis.channels.end(), id) !=
         analysis.channels.end();
}

// The IEEE total order (-0 before +0), as a signed key.
std::int64_t total_order_key(double value) {
  auto bits = std::bit_cast<std::int64_t>(value);
  // For a negative value the mask is every bit but the sign, so larger magnitudes sort lower;
  // other values stay unchanged. -0.0 becomes -1 and +0.0 stays 0.
  bits ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  return bits;
}

double section_start(double start_frac) { return std::max(start_frac - kSectionLead, 0.0); }

// Elapsed ms at fraction f of a lap with 101 splits, linear between whole percents. The
// percent index is clamped before the cast, so no stored fraction makes it undefined.
double split_time(const std::vector<double>& splits, double f) {
  const double x = 100 * f;
  double k = std::floor(x);
  // The negated test also sends NaN to 0.
  if (!(k >= 0)) k = 0;
  // f = 1 gives x = 100, k = 99 and weight 1, which lands on the last split without reading past
  // it.
  if (k > 99) k = 99;
  const auto i = static_cast<std::size_t>(k);
  return splits[i] + (x - k) * (splits[i + 1] - splits[i]);
}

}  // namespace

bool analysis_is_complete(const analysis::LapAnalysis& analysis, double time_ms) {
  if (!analysis.valid) return false;
  if (!(std::isfinite(time_ms) && time_ms > 0)) return false;
  // Negated so that a NaN analysis time fails as well.
  if (!(std::abs(time_ms - analysis.timeMs) <= kTimeAgreementMs)) return false;
  if (!(std::isfinite(analysis.lengthM) && analysis.lengthM > 0)) return false;
  const auto& splits = analysis.splits;
  if (splits.size() != kSplits) return false;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    if (!std::isfinite(splits[i])) return false;
    // Equal neighbours pass, so a section of a complete lap can still last 0 ms.
    if (i > 0 && splits[i] < splits[i - 1]) return false;
  }
  return std::abs(splits.front()) < kStartSplitMs &&
         std::abs(splits.back() - time_ms) <= kTimeAgreementMs;
}

std::vector<ReferenceSection> reference_sections(const analysis::LapAnalysis& analysis) {
  std::vector<ReferenceSection> zones;
  if (!has_channel(analysis, "inputs.brake")) return zones;
  for (std::size_t i = 0; i < analysis.braking.size(); ++i) {
    const double start = analysis.braking[i].startFrac;
    // The number is taken before sorting and counts skipped zones: if the first of three is
    // dropped, the others stay 2 and 3.
    if (std::isfinite(start) && start >= 0 && start < 1)
      zones.push_back({static_cast<std::int64_t>(i) + 1, start});
  }
  std::stable_sort(zones.begin(), zones.end(), [](const auto& a, const auto& b) {
    return total_order_key(a.startFrac) < total_order_key(b.startFrac);
  });
  std::vector<ReferenceSection> sections;
  for (const ReferenceSection& zone : zones) {
    // Starts of 0.004 and 0.008 both open at 0, so the second is dropped; kept, it would leave the
    // first section without length.
    if (sections.empty() ||
        section_start(zone.startFrac) > section_start(sections.back().startFrac) + kSectionSpacing)
      sections.push_back(zone);
  }
  return sections;
}

std::vector<CornerSection> reference_corners(std::span<const ReferenceSection> sections,
                                             double length_m) {
  std::vector<CornerSection> corners;
  const std::size_t count = std::min(sections.size(), kMaxCorners);
  corners.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double s = sections[i].startFrac;
    // Looks at the full list, not the capped count: with 60 sections the 50th corner ends where
    // the 51st section opens.
    const double to = i + 1 < sections.size() ? section_start(sections[i + 1].startFrac) : 1.0;
    corners.push_back({sections[i].zone, s, s * length_m, section_start(s), to});
  }
  return corners;
}

bool distance_compatible(double length_m, double reference_length_m) {
  // The tolerance comes from the reference, so argument order matters: 3800 m against 4000 m
  // passes, 4000 m against 3800 m does not.
  return std::abs(length_m - reference_length_m) <= kLengthAgreement * reference_length_m;
}

std::vector<CornerMeasurement> measure_session_corners(const analysis::LapAnalysis& lap,
                                                       std::span<const CornerSection> corners,
                                                       std::span<const ReferenceSection> sections,
                                                       double reference_length_m) {
  const bool braking = has_channel(lap, "inputs.brake");
  const bool speed = has_channel(lap, "vehicle.speed");
  const bool timed = lap.splits.size() == kSplits;
  std::vector<CornerMeasurement> out;
  out.reserve(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const CornerSection& corner = corners[i];
    CornerMeasurement m{corner.zone, std::nullopt, std::nullopt, std::nullopt};
    if (timed) {
      const double ms =
          split_time(lap.splits, corner.toFraction) - split_time(lap.splits, corner.fromFraction);
      // A zero, negative or non-finite difference leaves the time empty.
      if (std::isfinite(ms) && ms > 0) m.sectionMs = ms;
    }
    const analysis::BrakeZone* match = nullptr;
    if (braking && i < sections.size()) {
      const double s = sections[i].startFrac;
      // Neighbouring windows share a midpoint that belongs to the later section, so no zone serves
      // two. With sections at 0.20 and 0.23 the border is 0.215: a start at 0.217 is within 0.02
      // of both but can match only the second.
      const double from = i == 0 ? 0.0 : (sections[i - 1].startFrac + s) / 2;
      const double to = i + 1 < sections.size() ? (s + sections[i + 1].startFrac) / 2 : 1.0;
      double nearest = 0;
      for (const analysis::BrakeZone& zone : lap.braking) {
        const double start = zone.startFrac;
        if (!std::isfinite(start) || start < from || !(start < to)) continue;
        const double distance = std::abs(start - s);
        if (!(distance <= kMatchDistance)) continue;
        // The strict comparison keeps the zone stored first when two are equally near.
        if (!match || distance < nearest) {
          match = &zone;
          nearest = distance;
        }
      }
    }
    if (match) {
      // Scaled by the reference length, not the lap's own, so that brake points of laps with
      // different measured lengths compare.
      const double point = match->startFrac * reference_length_m;
      if (std::isfinite(point)) m.brakePointM = point;
      const double kmh = match->minSpeed * kKmhPerMps;
      if (speed && std::isfinite(kmh) && kmh >= 0) m.minSpeedKmh = kmh;
    }
    out.push_back(m);
  }
  return out;
}

// Same length and order as measure_session_corners gives for these corners, so both results line
// up by index.
std::vector<CornerMeasurement> unmeasured_corners(std::span<const CornerSection> corners) {
  std::vector<CornerMeasurement> out;
  out.reserve(corners.size());
  for (const CornerSection& corner : corners) out.push_back({corner.zone, {}, {}, {}});
  return out;
}

}  // namespace varnell_core::storage::corners

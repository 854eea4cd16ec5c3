// The in-memory side of the multi-lap comparison and of corner progress. Control byte bit 0
// clear: the rest is a stored trace (a second control byte as fuzz_input.h: the blob as it
// is, or the payload gzip-wrapped), decoded, checked and resampled on both alignments. Bit 0
// set: the rest is a stored analysis text, cut into sections and measured against itself
// and against a fixed reference. Invariants: 501 entries per column, recorded elapsed times
// inside the trace's own span, section bounds within 0..1 and increasing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "fuzz_input.h"
#include "storage/corners/corner_sections.h"
#include "storage/multilap/multilap_grid.h"

namespace analysis = varnell_core::analysis;
namespace corners = varnell_core::storage::corners;
namespace multilap = varnell_core::storage::multilap;

namespace {

void check_lap(const multilap::ResampledLap& lap, std::size_t channels) {
  if (lap.elapsedMs.size() != multilap::kGridPoints || lap.values.size() != channels)
    __builtin_trap();
  for (const auto& column : lap.values)
    if (column.size() != multilap::kGridPoints) __builtin_trap();
}

void trace_case(const analysis::LapTrace& trace, double time_ms) {
  // Its own channels (the first few) besides two fixed ones.
  std::vector<std::string> channels = {"vehicle.speed", "transmission.gear"};
  for (std::size_t i = 0; i < trace.channels.size() && channels.size() < 6; ++i)
    channels.push_back(trace.channels[i].id);
  (void)multilap::trace_value_count(trace);
  const bool usable = multilap::trace_times_usable(trace);
  const double span =
      usable ? static_cast<double>(trace.time.back()) : (trace.time.empty() ? 1.0 : 1e9);
  const auto time_axis = multilap::grid_axis(span);
  const auto by_time =
      multilap::resample_lap(trace, time_ms, multilap::Alignment::Time, time_axis, channels);
  check_lap(by_time, channels.size());
  const auto by_distance = multilap::resample_lap(trace, time_ms, multilap::Alignment::Distance,
                                                  multilap::grid_axis(1.0), channels);
  check_lap(by_distance, channels.size());
  if (!usable) return;
  // Interpolated in single precision: a rounding step beyond the ends is allowed.
  const float slack = 1e-6f * std::max(1.0f, trace.time.back());
  auto inside = [&](const std::vector<float>& elapsed) {
    for (const float t : elapsed)
      if (!std::isnan(t) && (t < trace.time.front() - slack || t > trace.time.back() + slack))
        __builtin_trap();
  };
  inside(by_time.elapsedMs);
  if (multilap::ordered_lap_distance(trace)) inside(by_distance.elapsedMs);
}

void analysis_case(const analysis::LapAnalysis& lap) {
  (void)corners::analysis_is_complete(lap, lap.timeMs);
  const auto sections = corners::reference_sections(lap);
  const auto cut = corners::reference_corners(sections, lap.lengthM);
  if (cut.size() > corners::kMaxCorners) __builtin_trap();
  for (const auto& corner : cut)
    if (!(corner.fromFraction >= 0 && corner.fromFraction < 1 && corner.toFraction <= 1))
      __builtin_trap();
  if (corners::measure_session_corners(lap, cut, sections, lap.lengthM).size() != cut.size())
    __builtin_trap();

  // Against a fixed reference with three sections.
  analysis::LapAnalysis reference;
  reference.channels = {"inputs.brake"};
  for (const double start : {0.1, 0.4, 0.7}) {
    analysis::BrakeZone zone;
    zone.startFrac = start;
    reference.braking.push_back(zone);
  }
  const auto fixed = corners::reference_sections(reference);
  const auto fixed_corners = corners::reference_corners(fixed, 4'000);
  (void)corners::distance_compatible(lap.lengthM, 4'000);
  (void)corners::measure_session_corners(lap, fixed_corners, fixed, 4'000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto read = analysis::read_lap_analysis(text);
    if (read) analysis_case(*read);
    return 0;
  }
  // The lap time comes from the control byte's other bits: 0, the trace's own end, or NaN.
  const int time_choice = (data[0] >> 1) % 3;
  auto blob = varnell_fuzz::stored_or_wrapped(data + 1, size - 1, varnell_fuzz::gzip_wrapped);
  if (!blob) return 0;
  auto trace = analysis::decode_lap_trace(*blob);
  if (!trace) return 0;
  double time_ms = 0;
  if (time_choice == 1 && !trace->time.empty()) time_ms = trace->time.back();
  if (time_choice == 2) time_ms = std::nan("");
  trace_case(*trace, time_ms);
  return 0;
}

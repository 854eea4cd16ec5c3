/*
 * Walks the split targets and the trace points forward together, interpolating a time for each
 * target, then rescales and rounds the whole list.
 */
#include "analysis/lap_splits.h"

#include <algorithm>
#include <cmath>

#include "analysis/channel_math.h"

namespace varnell_core::analysis {

namespace {
constexpr int kSplitSteps = 100;  // splits at every hundredth of the lap
}

std::vector<double> lap_splits(const LapTrace& trace, double length_m, double time_ms) {
  std::vector<double> splits;
  const auto dist = point_channel(trace, kLapDistance);
  const std::size_t d = trace.time.size();
  if (!dist || d < 2 || !(length_m > 0)) return splits;
  splits.reserve(kSplitSteps + 1);
  // Starting at 1 keeps i - 1 a valid index.
  std::size_t s = 1;
  for (int p = 0; p <= kSplitSteps; ++p) {
    const double target = p * length_m / kSplitSteps;
    std::size_t i = s;
    // First point not below the target; a NaN distance counts as not below.
    while (i < d && static_cast<double>((*dist)[i]) < target) ++i;
    const std::size_t a = i - 1;
    // Past the last point both ends are the same point, so f is 0 and its time is used.
    const std::size_t b = i < d ? i : a;
    // Targets never fall, so the next search resumes here.
    s = i;
    const double da = (*dist)[a];
    const double db = (*dist)[b];
    const double ta = trace.time[a];
    const double tb = trace.time[b];
    // Target 50 between 48 m and 52 m gives f = 0.5. Equal, falling or NaN distances give 0, which
    // also avoids dividing by zero.
    const double f = db > da ? std::clamp((target - da) / (db - da), 0.0, 1.0) : 0.0;
    splits.push_back(p == 0 ? 0.0 : ta + (tb - ta) * f);
  }
  const double last = splits.back();
  const double scale = time_ms > 0 && last > 0 ? time_ms / last : 1.0;
  for (double& split : splits) split = std::round(split * scale * 10) / 10;
  return splits;
}

}  // namespace varnell_core::analysis

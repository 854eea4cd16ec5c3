/*
 * Works out how far the car is ahead of or behind the reference lap for one frame. live_delta_step
 * picks the route: the timing curve by lap fraction, the reference path by projection, or, without
 * a reference, only the progress along the track's line. Both reference routes subtract the
 * reference's interpolated time from the elapsed time and hand the difference to
 * finish_delta_reading for smoothing and trend. State carries over between frames: each accepted
 * projection places the next search window, and the history expects engine times that do not go
 * back.
 */
#include "session/live/delta.h"

#include <algorithm>
#include <cmath>

#include "session/live/live_session.h"
#include "util/nan.h"
#include "util/partition_from.h"

namespace varnell_core::session::live {

namespace {

using track::geometry::Point;

constexpr double kWindowBackM = 25;
constexpr double kWindowAheadM = 250;
constexpr double kFirstWindowShare = 0.15;  // of the line's length, without an anchor
constexpr double kMaxLateralM = 35;
constexpr double kHistoryMs = 1'000;
// A shorter span would divide by very little time and blow small changes of the delta up into a
// large trend.
constexpr double kTrendMinSpanMs = 200;
constexpr double kSameX = 1e-12;

struct Window {
  double from = 0;
  double to = 0;
};

// Around the last accepted distance, else the start of the line.
Window search_window(std::optional<double> anchor, double length) {
  // An anchor at 1000 m searches 975 to 1250 m. The bounds are not cut to the line, so an anchor
  // at 10 m starts at -15.
  if (anchor) return {*anchor - kWindowBackM, *anchor + kWindowAheadM};
  // A 4000 m line gives 600 m; a 1000 m line would give 150 m and takes the 250 m minimum instead.
  return {0, std::max(kFirstWindowShare * length, kWindowAheadM)};
}

// Where the projection starts looking: the last accepted distance (NaN without one).
double near(std::optional<double> anchor) { return anchor.value_or(util::kNaN); }

double clamp_progress(double d, double length) {
  return std::clamp(d / length, 0.0, 1.0);  // NaN for a zero length stays NaN
}

std::optional<double> finite_or_none(double v) {
  if (std::isfinite(v)) return v;
  return std::nullopt;
}

}  // namespace

namespace {

// The interpolation in the segment after `at_or_below`, the index of the first x past `x`.
double interpolate_after(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                         std::ptrdiff_t at_or_below) {
  const auto n = static_cast<std::ptrdiff_t>(xs.size());
  // The segment starts one before the upper bound. Clamping to n - 2 makes an x outside the range
  // use the first or last segment: with 5 points and x past the end, 5 - 1 = 4 becomes 3. The
  // arithmetic is signed so that 0 - 1 stays below zero, and n must be at least 2.
  const std::size_t k =
      static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(at_or_below - 1, 0, n - 2));
  const double x0 = xs[k], x1 = xs[k + 1];
  // Two points at the same x would divide by zero, so the segment's first value stands.
  if (std::abs(x1 - x0) < kSameX) return ys[k];
  return ys[k] + (ys[k + 1] - ys[k]) * (x - x0) / (x1 - x0);
}

}  // namespace

double interpolate_at(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  return interpolate_after(xs, ys, x, std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
}

double interpolate_at(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                      std::size_t guess) {
  const auto at_or_below =
      util::upper_bound_from(xs.begin(), xs.end(), static_cast<std::ptrdiff_t>(guess), x) -
      xs.begin();
  return interpolate_after(xs, ys, x, at_or_below);
}

DeltaReading finish_delta_reading(LiveDelta& delta, double raw_ms, std::optional<double> progress,
                                  std::optional<double> distance_m, double engine_ms,
                                  double alpha) {
  // The first delta of a lap is taken as it is. After that, with alpha 0.35, a smoothed 100 and a
  // raw 200 give 135. The raw value must be finite, because a NaN would stay in `smoothed` for
  // every later frame; both callers check it.
  const double d = delta.smoothed ? (raw_ms - *delta.smoothed) * alpha + *delta.smoothed : raw_ms;
  delta.smoothed = d;
  delta.history.emplace_back(engine_ms, d);
  // The newest entry always stays, so front() below is valid. After a long gap it is the only one,
  // its span is 0 and no trend is given.
  while (delta.history.size() > 1 && engine_ms - delta.history.front().first > kHistoryMs)
    delta.history.pop_front();
  std::optional<double> trend;
  const auto [t0, d0] = delta.history.front();
  // Dividing by seconds gives ms per s: a delta falling from 300 to 250 over 500 ms is a trend of
  // -100.
  if (engine_ms - t0 > kTrendMinSpanMs) trend = (d - d0) / ((engine_ms - t0) / 1000);
  return {finite_or_none(d), progress, distance_m, trend ? finite_or_none(*trend) : std::nullopt};
}

std::optional<DeltaReading> delta_by_lap_fraction(LiveDelta& delta, const ReferenceLap& reference,
                                                  double fraction, double elapsed_ms,
                                                  double engine_ms, double alpha) {
  // Written as a negated range so that a NaN fraction is refused too.
  if (!(fraction >= 0 && fraction <= 1) || !reference.curve) return std::nullopt;
  const ReferenceCurve& c = *reference.curve;
  if (c.fractions.size() < 2 || c.fractions.size() != c.times.size()) return std::nullopt;
  // interpolate_at would extend the end segments, so a fraction the curve does not cover is
  // refused here.
  if (!(fraction >= c.fractions.front() && fraction <= c.fractions.back())) return std::nullopt;
  const double raw = elapsed_ms - interpolate_at(c.fractions, c.times, fraction);
  if (!std::isfinite(raw)) return std::nullopt;
  return finish_delta_reading(delta, raw, fraction, reference.path.total_length() * fraction,
                              engine_ms, alpha);
}

std::optional<DeltaReading> delta_by_position(LiveDelta& delta, const ReferenceLap& reference,
                                              Point position, double elapsed_ms, double engine_ms,
                                              double alpha) {
  const track::geometry::TrackLine& path = reference.path;
  const double length = path.total_length();
  const Window w = search_window(delta.path_anchor, length);
  const auto hit = track::geometry::project_on_track_line_near(
      path, position, w.from, w.to, near(delta.path_anchor), delta.path_hint);
  // A refused projection leaves the anchor alone, so the next frame searches the same window
  // again. The negation also refuses a NaN lateral distance.
  if (!hit || !(hit->lateral <= kMaxLateralM)) return std::nullopt;
  const double d = hit->along;
  // Stored before the timing checks, so the search keeps following the car where no delta can be
  // given.
  delta.path_anchor = d;
  const std::optional<double> progress = finite_or_none(clamp_progress(d, length));
  const std::vector<double>& lengths = path.cumulative;
  // Times pair with path points by index, so the counts must match. These early returns leave the
  // smoothed delta and the history untouched.
  if (lengths.size() < 2 || reference.times.size() != lengths.size() || d < lengths.front() ||
      d > lengths.back())
    return DeltaReading{std::nullopt, progress, d, std::nullopt};
  // d lies on the projection's segment: the first length past it is mostly the next one.
  const double raw = elapsed_ms - interpolate_at(lengths, reference.times, d, hit->segment + 1);
  if (!std::isfinite(raw)) return DeltaReading{std::nullopt, progress, d, std::nullopt};
  return finish_delta_reading(delta, raw, progress, d, engine_ms, alpha);
}

std::optional<DeltaReading> live_delta_step(LiveSession& s, const model::SessionInput& in,
                                            bool lap_running, double engine_ms) {
  if (!lap_running) return std::nullopt;
  const double elapsed = s.lap.elapsed_ms;
  const std::optional<ReferenceLap>& reference = s.reference.lap;
  if (in.prefer_lap_fraction && reference && reference->curve) {
    // With a usable preference for the fraction, a frame without one gives no reading, even when
    // it has a position.
    if (!in.lap_fraction) return std::nullopt;
    return delta_by_lap_fraction(s.live_delta, *reference, *in.lap_fraction, elapsed, engine_ms,
                                 kDeltaSmoothing);
  }
  if (!in.position) return std::nullopt;
  const Point p{(*in.position)[0], (*in.position)[2]};
  if (reference)
    return delta_by_position(s.live_delta, *reference, p, elapsed, engine_ms, kDeltaSmoothing);
  if (!s.track_line) return std::nullopt;
  const track::geometry::TrackLine& line = *s.track_line;
  const double length = line.total_length();
  // This line keeps its own anchor and hint in the session, because distances along it and along
  // the reference path are not interchangeable.
  const Window w = search_window(s.last_line_distance, length);
  const auto hit = track::geometry::project_on_track_line_near(
      line, p, w.from, w.to, near(s.last_line_distance), s.line_hint);
  if (!hit || !(hit->lateral <= kMaxLateralM)) return std::nullopt;
  s.last_line_distance = hit->along;
  return DeltaReading{std::nullopt, finite_or_none(clamp_progress(hit->along, length)),
                      std::nullopt, std::nullopt};
}

}  // namespace varnell_core::session::live

/*
 * Turns one lap's samples into the reference that the live delta and the sector reference times
 * are measured against. The lap comes either from the session's own records, through set_reference
 * and select_reference, or from a stored lap that must first lie close enough to the session's
 * track line. Both ways end in build_reference_lap, which replaces path, curve, trace and delta
 * state together and then derives the sector times. A build that fails leaves the installed
 * reference as it was.
 */
#include <cmath>
#include <compare>
#include <span>
#include <utility>
#include <vector>

#include "session/live/live_session.h"
#include "track/learning/identification.h"

namespace varnell_core::session::live {

namespace {

using track::geometry::Point;

constexpr double kPathMinStepM = 0.5;
constexpr double kPathMaxStepM = 30;
constexpr std::size_t kMinPathPoints = 20;
constexpr std::size_t kMinCurvePoints = 20;  // before (1, lap time) is appended
constexpr double kTraceStepM = 3;
// Low enough that a first sample at any ordinary distance, even a negative one, passes the step
// test and opens the trace.
constexpr double kNoDistanceYet = -1e9;
constexpr double kOtherTrackM = 12;

// The sign is tested before the cast because -1 would turn into 4294967295 and could equal a
// selected number that large.
bool number_is(std::int32_t number, std::uint32_t selected) {
  return number >= 0 && static_cast<std::uint32_t>(number) == selected;
}

// Floats in total order: -NaN < -inf < ... < +inf < +NaN.
bool faster(double a, double b) { return std::strong_order(a, b) < 0; }

// Returns a pointer into s.laps, good only while that list is unchanged, or null when nothing
// fits. Laps without samples are passed over. Of equal best times the earlier lap stays, as the
// comparison is strict.
const LapRecord* choose_lap(const LiveSession& s, ReferenceMode mode) {
  const LapRecord* chosen = nullptr;
  const ReferenceState& r = s.reference;
  for (const LapRecord& record : s.laps) {
    if (!record.samples) continue;
    const LapSummary& l = record.summary;
    switch (mode) {
      case ReferenceMode::Best:
        if (l.valid && (!chosen || faster(l.timeMs, chosen->summary.timeMs))) chosen = &record;
        break;
      case ReferenceMode::Previous:
        if (l.valid) chosen = &record;
        break;
      case ReferenceMode::Selected:
        // An id, when given, decides alone: if no lap carries it the result is null, even where
        // the number would match. Neither way requires a valid lap.
        if (r.selected_lap_id) {
          if (l.lapId == *r.selected_lap_id) return &record;
        } else if (r.selected_lap && number_is(l.number, r.selected_lap->number) &&
                   (!r.selected_lap->time_ms ||
                    same_lap_time(l.timeMs, *r.selected_lap->time_ms))) {
          // The scan goes on, so the last matching lap wins. With a selected time of 90000 ms, a
          // lap of 90000.4 matches and one of 90000.5 does not.
          chosen = &record;
        }
        break;
    }
  }
  return chosen;
}

// The samples' positions thinned to steps of 0.5 to 30 m, with their lap times.
std::pair<std::vector<Point>, std::vector<double>> reference_path(
    std::span<const model::LapSample> samples) {
  std::vector<Point> points;
  std::vector<double> times;
  for (const model::LapSample& x : samples) {
    if (!std::isfinite(x.x) || !std::isfinite(x.z) || !std::isfinite(x.t)) continue;
    const Point p{x.x, x.z};
    if (!points.empty()) {
      // The step is measured from the last kept point, not the previous sample: with samples 0.2 m
      // apart, those at 0.2 and 0.4 m are dropped and the one at 0.6 m is kept.
      const double step = std::hypot(p.x - points.back().x, p.z - points.back().z);
      if (!(step >= kPathMinStepM && step <= kPathMaxStepM)) continue;
    }
    points.push_back(p);
    // Pushed together with the point, so index i means the same sample in both lists;
    // reference_time_at relies on the equal lengths.
    times.push_back(x.t);
  }
  return {std::move(points), std::move(times)};
}

// Starts from (0, 0) and takes only samples that move forward in fraction without going back in
// time: of 0.10, 0.09, 0.11 the middle one is skipped. Since kept fractions stay below 1 and times
// within time_ms, the closing point (1, time_ms) keeps the order.
std::optional<ReferenceCurve> reference_curve(std::span<const model::LapSample> samples,
                                              double time_ms) {
  ReferenceCurve c;
  c.fractions.push_back(0);
  c.times.push_back(0);
  for (const model::LapSample& x : samples) {
    if (!x.lap_fraction) continue;
    const double f = *x.lap_fraction, t = x.t;
    // A NaN time_ms fails the last test for every sample, so the result is then no curve.
    if (!std::isfinite(f) || !std::isfinite(t) || !(f < 1) || !(f > c.fractions.back()) ||
        !(t >= c.times.back()) || !(t <= time_ms))
      continue;
    c.fractions.push_back(f);
    c.times.push_back(t);
  }
  // The count includes the (0, 0) start, so 19 accepted samples are enough.
  if (c.fractions.size() < kMinCurvePoints) return std::nullopt;
  c.fractions.push_back(1);
  c.times.push_back(time_ms);
  return c;
}

std::vector<ReferenceTracePoint> reference_trace(std::span<const model::LapSample> samples) {
  std::vector<ReferenceTracePoint> trace;
  double last = kNoDistanceYet;
  for (const model::LapSample& x : samples) {
    // Written as a negated comparison so that a NaN distance is skipped too. Distances 0, 2, 3.5,
    // 6, 6.5 keep 0, 3.5 and 6.5.
    if (!(x.dist - last >= kTraceStepM)) continue;
    last = x.dist;
    trace.push_back({x.x, x.z, x.speed, x.t, x.throttle, x.brake, x.gear});
  }
  return trace;
}

// The reference lap's elapsed time at lap fraction `b`: on its curve when that covers b,
// else on its path at b of the path's length; none when neither does.
std::optional<double> reference_time_at(const ReferenceLap& r, double b) {
  // Interpolation needs two points and lists of equal length. A NaN b fails the range tests here
  // and below and yields no time.
  if (r.curve && r.curve->fractions.size() >= 2 &&
      r.curve->fractions.size() == r.curve->times.size() && b >= r.curve->fractions.front() &&
      b <= r.curve->fractions.back())
    return interpolate_at(r.curve->fractions, r.curve->times, b);
  const std::vector<double>& lengths = r.path.cumulative;
  // On a 5000 m path, b = 0.25 looks up the time at 1250 m.
  const double d = b * r.path.total_length();
  if (lengths.size() >= 2 && r.times.size() == lengths.size() && d >= lengths.front() &&
      d <= lengths.back())
    return interpolate_at(lengths, r.times, d);
  return std::nullopt;
}

}  // namespace

// Takes the reference time at each border, lap start and end included, and subtracts neighbours:
// borders at 0, 30000, 70000 and 100000 ms give sectors of 30000, 40000 and 30000 ms. Needed again
// whenever the lap or the boundaries change.
void compute_reference_sector_times(LiveSession& s) {
  SectorTracker& tracker = s.sector_tracker;
  if (!s.reference.lap) {
    // An empty list never matches the sector count, which is at least 1, so the tracker clears its
    // reference times.
    tracker.set_reference_sector_times({});
    return;
  }
  const ReferenceLap& r = *s.reference.lap;
  std::vector<std::optional<double>> borders{0.0};
  for (double b : tracker.boundaries()) borders.push_back(reference_time_at(r, b));
  borders.emplace_back(r.time_ms);
  std::vector<std::optional<double>> times;
  for (std::size_t k = 0; k + 1 < borders.size(); ++k) {
    const auto &a = borders[k], &b = borders[k + 1];
    // A missing border blanks only the two sectors that touch it; borders with equal times, as
    // from duplicate boundaries, give no time either.
    times.push_back(a && b && *a < *b ? std::optional<double>(*b - *a) : std::nullopt);
  }
  tracker.set_reference_sector_times(std::move(times));
}

std::optional<SessionNotice> build_reference_lap(LiveSession& s, std::int32_t lap, double time_ms,
                                                 std::span<const model::LapSample> samples) {
  auto [points, times] = reference_path(samples);
  // Nothing in the session has been changed up to here, so callers can treat an empty result as
  // "old reference still installed".
  if (points.size() < kMinPathPoints) return std::nullopt;
  ReferenceLap r;
  r.path = track::geometry::track_line_lengths(std::move(points));
  r.times = std::move(times);
  r.curve = reference_curve(samples, time_ms);
  r.time_ms = time_ms;
  r.lap = lap;
  s.reference.trace = reference_trace(samples);

  // The old delta state refers to the old path. The new anchor is a distance along the new path:
  // progress 0.4 on 5000 m puts it at 2000 m.
  s.live_delta = LiveDelta{};
  if (s.last_progress && *s.last_progress >= 0 && *s.last_progress <= 1)
    s.live_delta.path_anchor = r.path.total_length() * *s.last_progress;
  s.last_timing_sample.reset();
  // The move empties r, so the anchor above has to be worked out first; the sector times read
  // s.reference.lap and have to follow.
  s.reference.lap = std::move(r);
  compute_reference_sector_times(s);
  ++s.change_counter;
  return ReferenceUpdated{time_ms, lap};
}

std::optional<SessionNotice> select_reference(LiveSession& s, ReferenceMode mode) {
  ReferenceState& r = s.reference;
  // A stored reference blocks selection, mode change included, until set_reference clears the
  // flag.
  if (r.stored) return std::nullopt;
  if (s.reference_mode != mode) {
    s.reference_mode = mode;
    ++s.change_counter;
  }
  const LapRecord* chosen = choose_lap(s, mode);
  if (!chosen) return std::nullopt;
  const LapSummary& l = chosen->summary;
  // Rebuilding the lap already installed would reset the live delta for nothing. A changed number
  // or time under the same id still leads to a rebuild.
  if (r.lap && r.lap_id == l.lapId && r.lap->lap == l.number &&
      same_lap_time(r.lap->time_ms, l.timeMs))
    return std::nullopt;
  // A lap whose samples made no path is not rebuilt at every later selection; the reference
  // and its lap id stay those of the lap actually installed.
  if (r.failed_lap_id == l.lapId) return std::nullopt;
  const std::string lap_id = l.lapId;
  auto notice = build_reference_lap(s, l.number, l.timeMs, *chosen->samples);
  if (notice) {
    r.lap_id = lap_id;
    r.failed_lap_id.reset();
  } else {
    r.failed_lap_id = lap_id;
  }
  return notice;
}

// Both the stored flag and the failed id are cleared before selecting, as either could make
// select_reference return early. An installed lap stays in use until another one is built. A time
// without a lap number is ignored.
std::optional<SessionNotice> set_reference(LiveSession& s, ReferenceMode mode,
                                           std::optional<std::uint32_t> lap,
                                           std::optional<std::string> lap_id,
                                           std::optional<double> time_ms) {
  ReferenceState& r = s.reference;
  r.selected_lap.reset();
  if (lap) r.selected_lap = SelectedLap{*lap, time_ms};
  r.selected_lap_id = std::move(lap_id);
  r.stored = false;
  r.failed_lap_id.reset();
  return select_reference(s, mode);
}

Result<SessionNotice> set_stored_reference(LiveSession& s, std::int32_t lap, double time_ms,
                                           std::span<const model::LapSample> samples) {
  if (!s.track_line) return fail("reference.needTrack");
  std::vector<Point> positions;
  positions.reserve(samples.size());
  for (const model::LapSample& x : samples) positions.push_back({x.x, x.z});
  namespace learning = track::learning;
  // The smoothed line serves only the comparison with the track; the reference itself is built
  // from the unsmoothed samples.
  std::vector<Point> cleaned = track::geometry::smooth_track_line(
      positions, learning::kLapMinSpacingM, learning::kLapMaxJumpM, learning::kLapToleranceM);
  if (cleaned.size() < learning::kMinLapLinePoints) return fail("reference.otherTrack");
  const track::geometry::TrackLine line = track::geometry::track_line_lengths(std::move(cleaned));
  // The negated comparison also rejects a NaN distance; a mean of exactly 12 m is rejected too.
  if (!(track::geometry::mean_line_distance(line, *s.track_line, learning::kLineSamples) <
        kOtherTrackM))
    return fail("reference.otherTrack");
  auto notice = build_reference_lap(s, lap, time_ms, samples);
  if (!notice) return fail("reference.invalid");
  // Changed only after the build succeeded, so a refused lap leaves the earlier selection and mode
  // in force.
  ReferenceState& r = s.reference;
  r.stored = true;
  r.selected_lap.reset();
  r.selected_lap_id.reset();
  r.lap_id.reset();
  r.failed_lap_id.reset();
  s.reference_mode = ReferenceMode::Selected;
  return std::move(*notice);
}

}  // namespace varnell_core::session::live

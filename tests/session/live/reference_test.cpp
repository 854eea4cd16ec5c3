/*
 * Drives whole laps through a LiveSession and checks which lap becomes the reference, how it is
 * built and what delta the next lap gets against it. drive_lap ends a lap with an official time in
 * the frame that opens the next one, and that frame's notices and channel values show the choice.
 * Lap order matters within a test, because one session carries its laps, learned track line and
 * reference along. Other tests call the delta, path and interpolation functions directly on
 * hand-made data, where the results can be worked out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "live_session_harness.h"
#include "session/live/snapshot.h"

namespace model = varnell_core::model;

namespace varnell_test {
namespace {

using model::ReferenceMode;
using session::live::DeltaReading;
using session::live::LapSample;
using session::live::LiveDelta;
using session::live::ReferenceLap;
using session::records::ReferenceUpdated;

constexpr double kLapMs = 6'000;

// One lap `n` round the circle; the game then reports `official_ms` for it at once.
// `still`: the car stands at the start line the whole lap (no usable path).
void drive_lap(Harness& h, int n, double official_ms, bool invalid = false, bool still = false,
               double radius = kCircleRadiusM) {
  h.in.lap_count = n;
  h.in.lap_invalid = invalid;
  for (double t = 0; t < kLapMs; t += kFrameMs) {
    h.in.current_lap_ms = t;
    // Samples get a lap fraction from here only if the preference was on before the lap; a
    // reference built from such a lap also has a curve.
    if (h.in.prefer_lap_fraction) h.in.lap_fraction = t / kLapMs;
    h.place(still ? 0 : t / kLapMs, radius);
    h.frame();
  }
  // Cleared before the crossing frame, so the flag covers lap n's own frames and the next lap
  // starts valid.
  h.in.lap_invalid = false;
  h.in.lap_count = n + 1;
  h.in.current_lap_ms = 0;
  // The result names lap n while lap_count already says n + 1. It is present for this one frame
  // and reset afterwards.
  h.in.official_last_lap = model::OfficialLap{n, official_ms};
  h.place(0, radius);
  h.frame();
  h.in.official_last_lap.reset();
}

std::vector<int> reference_laps(const Harness& h) {
  // Reads the notices gathered by frame(), in order. A notice returned by a direct set_reference
  // or set_stored_reference call is not among them.
  std::vector<int> out;
  for (const auto& n : h.all<ReferenceUpdated>()) out.push_back(n.lap);
  return out;
}

std::string snapshot_text(const Harness& h) {
  // The serialized snapshot is one comparable value: equal text before and after a refused call
  // means that nothing it shows has changed.
  return session::records::session_snapshot_json(session::live::live_session_snapshot(h.s));
}

// Samples round a circle of `radius` over `lap_ms`, one per frame.
std::vector<LapSample> circle_samples(double radius, double lap_ms = kLapMs) {
  std::vector<LapSample> out;
  for (double t = 0; t < lap_ms; t += kFrameMs) {
    const double a = 2 * std::numbers::pi * t / lap_ms;
    LapSample x;
    x.t = static_cast<float>(t);
    x.x = static_cast<float>(radius * std::cos(a));
    x.z = static_cast<float>(radius * std::sin(a));
    // Arc length from the start: at 200 m radius, neighbours lie 1'256.6 / 360 = 3.49 m apart.
    // lap_fraction keeps its default.
    x.dist = static_cast<float>(radius * a);
    x.speed = 40;
    out.push_back(x);
  }
  return out;
}

TEST(LiveDelta, SmoothingAndTrend) {
  struct Case {
    double raw, at_ms;
    double delta;
    std::optional<double> trend;
    const char* why;
  } cases[] = {
      {200, 250, 135.0, 140.0, "(200 - 100) x 0.35 + 100 over 0.25 s"},
      {232.5, 250, 146.375, 185.5, "(232.5 - 100) x 0.35 + 100 over 0.25 s"},
      {200, 200, 135.0, std::nullopt, "200 ms of history is not more than 200 ms"},
  };
  for (const Case& c : cases) {
    LiveDelta d;
    // A fresh LiveDelta has nothing to blend with, so the first reading passes through as 100 and
    // has no trend.
    const DeltaReading first = session::live::finish_delta_reading(d, 100, 0.1, 10.0, 1'000,
                                                                   session::live::kDeltaSmoothing);
    EXPECT_EQ(first.delta_ms, 100.0);
    EXPECT_FALSE(first.trend);
    // The trend is the slope of the smoothed values: 100 to 135 in 0.25 s is 140 per second, where
    // the raw step would give 400.
    const DeltaReading r = session::live::finish_delta_reading(d, c.raw, 0.2, 20.0, 1'000 + c.at_ms,
                                                               session::live::kDeltaSmoothing);
    EXPECT_DOUBLE_EQ(*r.delta_ms, c.delta) << c.why;
    ASSERT_EQ(r.trend.has_value(), c.trend.has_value()) << c.why;
    if (c.trend) {
      EXPECT_DOUBLE_EQ(*r.trend, *c.trend) << c.why;
    }
    EXPECT_EQ(r.progress, 0.2);
    EXPECT_EQ(r.distance_m, 20.0);
  }
  // The history spans at most one second: the trend is taken over the last second only.
  LiveDelta d;
  // Smoothing 1.0 lets the raw values through. The 31 readings cover 3'000 ms, so an untrimmed
  // history would exceed the limit checked below.
  for (int k = 0; k <= 30; ++k)
    session::live::finish_delta_reading(d, k < 20 ? 0 : 500, 0, 0, k * 100.0, 1.0);
  EXPECT_LE(d.history.back().first - d.history.front().first, 1'000);
}

TEST(ReferenceSelection, BestIgnoresAFasterInvalidLapAndKeepsTheEarlierOnATie) {
  Harness h;
  drive_lap(h, 1, 6'010);
  drive_lap(h, 2, 5'900, /*invalid=*/true);
  drive_lap(h, 3, 6'010);  // equal to lap 1
  drive_lap(h, 4, 6'005);
  // Laps 2 and 3 raise no notice: an invalid lap is passed over, and an equal time does not
  // displace the holder. Lap 4 takes over because 6'005 beats 6'010.
  EXPECT_EQ(reference_laps(h), (std::vector<int>{1, 4}));
  EXPECT_EQ(h.s.reference.lap->lap, 4);
  EXPECT_EQ(h.s.reference.lap_id, h.s.laps[3].summary.lapId);
  // The lap timer ran to about 6'000, so this value shows that the official time is the one kept.
  EXPECT_EQ(h.value("timing.referenceLap"), 6'005);
}

TEST(ReferenceSelection, PreviousSkipsAnInvalidLap) {
  Harness h;
  h.settings.referenceMode = ReferenceMode::Previous;
  drive_lap(h, 1, 6'010);
  drive_lap(h, 2, 6'020, /*invalid=*/true);
  EXPECT_EQ(reference_laps(h), (std::vector<int>{1}));
  // Slower than lap 1, yet it takes over: under Previous the newest valid lap counts, not the
  // fastest.
  drive_lap(h, 3, 6'030);
  EXPECT_EQ(reference_laps(h), (std::vector<int>{1, 3}));
  EXPECT_EQ(h.s.reference_mode, ReferenceMode::Previous);
}

TEST(ReferenceSelection, SelectedByIdOrByNumberAndTime) {
  Harness h;
  drive_lap(h, 1, 6'010);
  drive_lap(h, 2, 6'020, /*invalid=*/true);
  drive_lap(h, 3, 6'030);
  const std::string id3 = h.s.laps[2].summary.lapId;
  ASSERT_EQ(h.s.reference.lap->lap, 1);

  struct Case {
    std::optional<std::uint32_t> lap;
    std::optional<std::string> id;
    std::optional<double> time;
    std::optional<int> updated;  // the new reference's lap, none: no notice
    const char* why;
  } cases[] = {
      {2, std::nullopt, 6'020.4, 2, "by number within 0.5 ms, invalid allowed"},
      {3, std::nullopt, 6'030.5, std::nullopt, "0.5 ms off is not the same lap"},
      {std::nullopt, id3, std::nullopt, 3, "by id with a null lap"},
      {3, std::nullopt, std::nullopt, std::nullopt, "already the reference"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "no selection keeps it"},
      {1, "no such id", std::nullopt, std::nullopt, "the id is looked at first"},
  };
  // The cases share one session and must keep this order, as each starts from the reference the
  // one before left. It moves from lap 1 to 2, stays there on the refused time, then moves to 3,
  // which is why the fourth case finds lap 3 already in place.
  for (const Case& c : cases) {
    const auto notice =
        session::live::set_reference(h.s, ReferenceMode::Selected, c.lap, c.id, c.time);
    ASSERT_EQ(notice.has_value(), c.updated.has_value()) << c.why;
    if (c.updated) {
      EXPECT_EQ(std::get<ReferenceUpdated>(*notice).lap, *c.updated) << c.why;
    }
  }
  // Had the unknown id fallen back to the lap number, the last case would have switched to lap 1.
  EXPECT_EQ(h.s.reference.lap->lap, 3);
  EXPECT_EQ(h.s.reference.lap_id, id3);
  EXPECT_EQ(h.s.reference_mode, ReferenceMode::Selected);
  // Later laps keep a selected reference.
  h.settings.referenceMode = ReferenceMode::Selected;
  // 5'900 is the fastest time of the session, so a switch to the best lap would show up here.
  drive_lap(h, 4, 5'000 + 900);
  EXPECT_EQ(h.s.reference.lap->lap, 3);
}

TEST(ReferenceSelection, LapWithoutAPathKeepsTheReferenceAndIsNotRebuilt) {
  Harness h;
  h.settings.referenceMode = ReferenceMode::Previous;
  drive_lap(h, 1, 6'010);
  drive_lap(h, 2, 6'020, false, /*still=*/true);
  // The lap was recorded and is a candidate; what fails is building a path from samples that all
  // lie on one point.
  ASSERT_TRUE(h.s.laps[1].samples);
  EXPECT_EQ(reference_laps(h), (std::vector<int>{1}));
  // Reference and its lap id stay lap 1's; the snapshot shows them together.
  EXPECT_EQ(h.s.reference.lap->lap, 1);
  EXPECT_EQ(h.s.reference.lap_id, h.s.laps[0].summary.lapId);
  const auto snap = session::live::live_session_snapshot(h.s);
  EXPECT_EQ(snap.reference->lapId, h.s.laps[0].summary.lapId);
  EXPECT_EQ(snap.reference->lap, 1);
  // Choosing lap 2 again builds nothing.
  const std::uint64_t counter = h.s.change_counter;
  // Previous picks lap 2 again, but failed_lap_id already names it, so no build is tried and
  // change_counter stays put.
  EXPECT_FALSE(session::live::select_reference(h.s, ReferenceMode::Previous));
  EXPECT_EQ(h.s.reference.failed_lap_id, h.s.laps[1].summary.lapId);
  EXPECT_EQ(h.s.change_counter, counter);
  drive_lap(h, 3, 6'030);
  EXPECT_EQ(reference_laps(h), (std::vector<int>{1, 3}));
  EXPECT_FALSE(h.s.reference.failed_lap_id);
}

TEST(ReferenceSelection, SamplesReleasedExceptTheReferenceOnLapTwo) {
  Harness h;
  h.settings.referenceMode = ReferenceMode::Selected;
  drive_lap(h, 1, 6'050);
  drive_lap(h, 2, 6'020);
  // Lap 2 has to be picked while it still has its samples. After 15 laps the newest 12 are laps 4
  // to 15, so being the reference is what keeps lap 2's samples, while laps 1 and 3 lose theirs.
  ASSERT_TRUE(session::live::set_reference(h.s, ReferenceMode::Selected, 2, std::nullopt, 6'020));
  drive_lap(h, 3, 6'040);
  for (int n = 4; n <= 15; ++n) drive_lap(h, n, 5'900 + n);  // the best is among the newest 12
  ASSERT_EQ(h.s.laps.size(), 15u);
  EXPECT_EQ(h.s.reference.lap->lap, 2);
  for (const auto& r : h.s.laps) {
    const int n = r.summary.number;
    EXPECT_EQ(r.samples.has_value(), n == 2 || n >= 4) << n;
  }
}

TEST(StoredReference, FailuresInOrderLeaveTheSessionUnchanged) {
  Harness h;
  const std::vector<LapSample> same = circle_samples(kCircleRadiusM);
  auto expect_failure = [&h](const std::vector<LapSample>& samples, const char* key) {
    const std::string before = snapshot_text(h);
    const auto result = session::live::set_stored_reference(h.s, 7, 6'100, samples);
    ASSERT_FALSE(result.ok()) << key;
    EXPECT_EQ(result.error(), key);
    EXPECT_EQ(snapshot_text(h), before) << key;
  };
  // No lap has been driven, so there is no track line to compare with, and even matching samples
  // are refused.
  expect_failure(same, "reference.needTrack");
  drive_lap(h, 1, 6'010);  // learns the circle and becomes the reference
  ASSERT_TRUE(h.s.track_line);
  expect_failure(circle_samples(400), "reference.otherTrack");
  // Ten samples on the right circle span just 9 x 3.49 = 31 m of its 1'256.6 m, too little to
  // count as the same track.
  expect_failure(std::vector<LapSample>(same.begin(), same.begin() + 10), "reference.otherTrack");
  std::vector<LapSample> untimed = same;
  // Positions stay as they were, so the track comparison passes and the missing times are what
  // gets refused.
  for (LapSample& x : untimed) x.t = std::nanf("");
  expect_failure(untimed, "reference.invalid");
  EXPECT_EQ(h.s.reference.lap->lap, 1);
}

TEST(StoredReference, SurvivesCompletedLapsUntilSetReference) {
  Harness h;
  drive_lap(h, 1, 6'010);
  ASSERT_TRUE(session::live::set_reference(h.s, ReferenceMode::Selected, 1, std::nullopt,
                                           std::nullopt) == std::nullopt);
  // At 201 m radius each sample lies 1 m from the learned circle, near enough to be accepted. Lap
  // 7 was not driven in this session.
  const auto result = session::live::set_stored_reference(h.s, 7, 5'500, circle_samples(201));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(std::get<ReferenceUpdated>(*result), (ReferenceUpdated{5'500, 7}));
  // Set by hand as a marker, so that a later lap overwriting the id would be noticed.
  h.s.reference.lap_id = "stored-lap";
  EXPECT_TRUE(h.s.reference.stored);
  EXPECT_EQ(h.s.reference_mode, ReferenceMode::Selected);
  EXPECT_FALSE(h.s.reference.selected_lap);
  drive_lap(h, 2, 5'000 + 100);  // faster, but the stored lap stays
  drive_lap(h, 3, 5'000 + 50);
  EXPECT_EQ(h.s.reference.lap->lap, 7);
  EXPECT_EQ(h.s.reference.lap_id, "stored-lap");
  // An explicit choice ends the hold. The best is then lap 3 with 5'050, ahead of lap 2's 5'100
  // and the stored 5'500.
  const auto notice = session::live::set_reference(h.s, ReferenceMode::Best, std::nullopt,
                                                   std::nullopt, std::nullopt);
  ASSERT_TRUE(notice);
  EXPECT_EQ(std::get<ReferenceUpdated>(*notice).lap, 3);
  EXPECT_FALSE(h.s.reference.stored);
}

TEST(ReferenceBuild, PathCurveAndTrace) {
  Harness h;
  std::vector<LapSample> samples = circle_samples(kCircleRadiusM);
  samples[5].x = std::nanf("");  // skipped
  samples[9].x += 100;           // a jump beyond 30 m: skipped
  ASSERT_TRUE(session::live::build_reference_lap(h.s, 3, 6'000, samples));
  const ReferenceLap& r = *h.s.reference.lap;
  // Just two points are missing, so sample 10 was kept: a jump is measured from the last point
  // kept (sample 8, about 7 m away), not from the skipped sample 9.
  EXPECT_EQ(r.path.points.size(), samples.size() - 2);
  EXPECT_EQ(r.times.size(), r.path.points.size());
  EXPECT_FALSE(r.curve);  // no sample carried a lap fraction
  // One trace point every 3 m of lap distance (3.49 m per frame here).
  EXPECT_EQ(h.s.reference.trace.size(), samples.size());

  for (std::size_t k = 0; k < samples.size(); ++k)
    samples[k].lap_fraction = static_cast<float>(k / static_cast<double>(samples.size()));
  // The curve needs fraction and time, not position: samples 5 and 9 still have bad coordinates,
  // yet they count here. The last sample stops just short of fraction 1, so an end point with the
  // lap time closes the curve.
  ASSERT_TRUE(session::live::build_reference_lap(h.s, 3, 6'000, samples));
  const auto& curve = h.s.reference.lap->curve;
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->fractions.front(), 0);
  EXPECT_EQ(curve->fractions.back(), 1);
  EXPECT_EQ(curve->times.back(), 6'000);
  EXPECT_EQ(curve->fractions.size(), samples.size() + 1);  // the first sample is (0, 0) again

  // Nineteen usable positions are not enough; the reference stays.
  EXPECT_FALSE(session::live::build_reference_lap(h.s, 4, 1'000,
                                                  std::span<const LapSample>(samples.data(), 19)));
  EXPECT_EQ(h.s.reference.lap->lap, 3);
}

// Lap 2 up to `to_ms` with the car `behind_ms` behind the first lap's pace, `off_m` outside
// the circle.
void drive_behind(Harness& h, double to_ms, double behind_ms, double off_m = 0) {
  h.in.lap_count = 2;
  for (double t = 0; t < to_ms; t += kFrameMs) {
    // The car is where lap 1 was behind_ms earlier: 100 behind at 3'100 ms gives 3'000 / 6'000 =
    // 0.5. Until behind_ms has passed it waits at the start, as a negative fraction is cut to 0.
    const double fraction = std::max(t - behind_ms, 0.0) / kLapMs;
    h.in.current_lap_ms = t;
    h.in.lap_fraction = fraction;
    h.place(fraction, kCircleRadiusM + off_m);
    h.frame();
  }
}

TEST(ReferenceDelta, CurveOnlyWhenTheGamePrefersItsLapFraction) {
  for (bool prefer : {true, false}) {
    Harness h;
    // On for lap 1 in both rounds, so a curve exists either way and the later switch is the one
    // difference.
    h.in.prefer_lap_fraction = true;
    drive_lap(h, 1, 6'000);
    ASSERT_TRUE(h.s.reference.lap && h.s.reference.lap->curve);
    EXPECT_EQ(session::live::live_session_snapshot(h.s).reference->gameDistance, true);
    // Lap 2, 100 m off the path: only the curve can give a delta.
    h.in.prefer_lap_fraction = prefer;
    drive_behind(h, 3'100, 100, 100);
    if (prefer) {
      EXPECT_NEAR(h.value("delta.live"), 100, 15);
      EXPECT_NEAR(h.value("delta.trend"), 0, 10);
    } else {
      EXPECT_TRUE(std::isnan(h.value("delta.live")));
      EXPECT_TRUE(std::isnan(h.value("delta.trend")));
    }
    // Progress is expected in both rounds: losing the delta does not take it away.
    EXPECT_NEAR(h.value("timing.lapProgress"), 0.5, 0.01);
  }
}

TEST(ReferenceDelta, ByPositionAndNoReadingBeyondThirtyFiveMetres) {
  Harness h;
  drive_lap(h, 1, 6'000);
  ASSERT_TRUE(h.s.reference.lap);
  drive_behind(h, 1'600, 100);
  EXPECT_NEAR(h.value("delta.live"), 100, 15);
  EXPECT_NEAR(h.value("timing.lapProgress"), 0.25, 0.01);
  // The prediction adds the smoothed delta, as shown in the channel, to the reference's 6'000.
  EXPECT_DOUBLE_EQ(h.value("timing.predictedLap"), h.value("delta.live") + 6'000);
  EXPECT_FALSE(std::isnan(h.value("delta.trend")));
  // 35 m outside the circle is farther than 35 m from its chords: no delta of its own; the
  // game's delta stands in.
  h.in.current_lap_ms = 1'620;
  h.in.game_delta_ms = -350;
  h.place(0.26, kCircleRadiusM + 35);
  h.frame();
  // The game's value is shown unblended. Mixed at 0.35 with the earlier reading of about 100, it
  // would be near -57.
  EXPECT_EQ(h.value("delta.live"), -350);
  EXPECT_EQ(h.value("timing.predictedLap"), 6'000 - 350);
  EXPECT_TRUE(std::isnan(h.value("delta.trend")));
}

TEST(ReferenceDelta, ByLapFractionOnAHandMadeCurve) {
  ReferenceLap r;
  // Times are interpolated linearly, so 0.25 gives 20'000. The step at 0.5, from 40'000 to 41'000,
  // forces a choice between two segments.
  r.curve = session::live::ReferenceCurve{{0, 0.5, 0.5, 1}, {0, 40'000, 41'000, 90'000}};
  r.path = track::geometry::track_line_lengths({{0, 0}, {1'000, 0}});
  struct Case {
    double fraction;
    std::optional<double> delta;
    const char* why;
  } cases[] = {
      {0.25, 30'000 - 20'000, "halfway up the first segment"},
      {0.5, 30'000 - 41'000, "a repeated fraction takes the later segment"},
      {1.2, std::nullopt, "outside 0..1"},
      {-0.1, std::nullopt, "outside 0..1"},
  };
  for (const Case& c : cases) {
    // A new LiveDelta per case keeps the smoothing from carrying one case into the next.
    LiveDelta d;
    const auto reading = session::live::delta_by_lap_fraction(d, r, c.fraction, 30'000, 0, 0.35);
    ASSERT_EQ(reading.has_value(), c.delta.has_value()) << c.why;
    if (!c.delta) continue;
    EXPECT_DOUBLE_EQ(*reading->delta_ms, *c.delta) << c.why;
    // Distance is the fraction of the path's 1'000 m, so 250 m for 0.25. Nothing is projected onto
    // the path, so path_anchor stays empty.
    EXPECT_DOUBLE_EQ(*reading->distance_m, 1'000 * c.fraction) << c.why;
    EXPECT_FALSE(d.path_anchor);
  }
}

// The interpolation that searches from a guess (the live delta's, from the projection's
// segment) gives the plain one's value bit for bit for every guess: over lengths with
// repeated points, x on a point, between points and beyond both ends.
TEST(InterpolateAt, FromAGuessAsWithoutOne) {
  const std::vector<double> xs = {0, 0.5, 0.5, 1.25, 3, 3, 3, 4.75, 8, 8.5};
  const std::vector<double> ys = {0, 40, 41, 95, 210, 212, 213, 330, 560, 598};
  const auto n = static_cast<std::ptrdiff_t>(xs.size());
  // Steps of 0.125 are exact in binary, so x lands on each listed point, repeated ones included.
  // Guesses run up to n + 2, so a start beyond the last index must work too.
  for (double x = -1.5; x < 10; x += 0.125)
    for (std::ptrdiff_t guess = 0; guess <= n + 2; ++guess) {
      const double want = session::live::interpolate_at(xs, ys, x);
      const double got = session::live::interpolate_at(xs, ys, x, static_cast<std::size_t>(guess));
      // Comparing bytes also tells 0 from -0, which == would not.
      ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << x << " from " << guess;
    }
}

}  // namespace
}  // namespace varnell_test
